#include "app/cli/render_command.h"

#include <iostream>
#include <memory>
#include <optional>

#include "app/core/json_text.h"
#include "app/core/messages.h"
#include "browser/memory_document.h"
#include "search/search_command.h"

namespace zarvel::cli {

namespace {

struct RenderOptions {
    std::string data;
    std::optional<std::string> search;
    bool exact = false;
    std::int32_t scope = -1;
    std::string address;
};

int render(const RenderOptions& a) {
    engine::Reader reader(readerOptions(dataFolderOf(a.data)));
    reader.activate();
    const std::string start = reader.showBaseContent();

    // Only the parameter part counts; the path before it is the start page's own.
    const std::size_t q = a.address.find('?');
    const std::string address = start + (q == std::string::npos ? "" : a.address.substr(q));
    // The elements of the start page as it was made, not read back from its file.
    browser::MemoryDocument document(reader.state().startPageElements, address);

    const content::SearchBox box{a.search.value_or(""), a.exact};
    reader.fillAfterLoad(document, box);
    if (a.search && !reader.search(document, box, a.scope)) {
        messages::error(search::kShortPhraseMessage);
        return 1;
    }

    const ViewerState& s = reader.state();
    std::cout << "{\"address\":" << text::jsonString(document.address())
              << ",\"dataDir\":" << text::jsonString(s.dataDir)
              << ",\"indexPath\":" << text::jsonString(s.indexPath)
              << ",\"page_content\":" << text::jsonString(document.innerHtml("page_content"))
              << ",\"google\":" << text::jsonString(document.innerHtml("google")) << "}\n";
    return 0;
}

}  // namespace

Command addRenderCommand(CLI::App& program) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App* command = program.add_subcommand(
        "render", "print one page as JSON: its address, dataDir, indexPath and its two cells");
    addDataOption(*command, options->data);
    CLI::Option* search =
        command->add_option("--search", options->search, "run a search for TEXT on the page")
            ->type_name("TEXT");
    command->add_flag("--exact", options->exact, "search for the exact phrase")->needs(search);
    command->add_option("--scope", options->scope, "search the subtree of subject ID only")
        ->type_name("ID")
        ->needs(search);
    command->add_option("address", options->address,
                        "the parameter part of a page address, such as ?id=17?page=2");
    return {command, "render [--data DIR|FILE] [--search TEXT [--exact] [--scope ID]] [ADDRESS]",
            [options] { return render(*options); }};
}

}  // namespace zarvel::cli
