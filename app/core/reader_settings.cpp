#include "app/core/reader_settings.h"

#include "app/core/code_pages.h"
#include "app/core/failure.h"
#include "app/core/ini_file.h"
#include "app/core/text_rules.h"

namespace zarvel {

ReaderSettings readReaderSettings(const IniFile& settings) {
    ReaderSettings r;
    const auto take = [&](const char* key, std::string& field) {
        if (auto v = settings.find("Reader", key)) field = std::move(*v);
    };
    take("source_prefix_1", r.sourcePrefix1);
    take("source_prefix_2", r.sourcePrefix2);
    take("credit_text", r.creditText);
    take("credit_email", r.creditEmail);
    take("credit_site", r.creditSite);
    take("title", r.title);
    if (auto v = settings.find("Reader", "jet3_code_page")) {
        const std::string_view number = text::trim(*v);
        if (!number.empty() &&
            (!text::tryToInt32(number, r.jet3CodePage) || !isWindowsCodePage(r.jet3CodePage))) {
            throw Failure("settings.ini: [Reader] jet3_code_page = \"" + *v +
                              "\" is not a Windows code page (874, 932, 936, 949, 950 or 1250 to "
                              "1258)",
                          Failure::Kind::Settings);
        }
    }
    if (auto v = settings.find("Reader", "search_folding")) {
        const std::string_view value = text::trim(*v);
        if (text::equalsIgnoringAsciiCase(value, "letters")) {
            r.searchFolding = text::SearchFolding::Letters;
        } else if (!value.empty() && !text::equalsIgnoringAsciiCase(value, "full")) {
            throw Failure("settings.ini: [Reader] search_folding = \"" + *v +
                              "\" is neither letters (the yeh and kaf forms alone) nor full",
                          Failure::Kind::Settings);
        }
    }
    if (auto v = settings.find("Reader", "suggestions")) {
        const std::string_view value = text::trim(*v);
        if (value == "0") {
            r.suggestions = false;
        } else if (!value.empty() && value != "1") {
            throw Failure(
                "settings.ini: [Reader] suggestions = \"" + *v + "\" is neither 0 (off) nor 1 (on)",
                Failure::Kind::Settings);
        }
    }
    return r;
}

SearchChoices searchChoices(const ReaderSettings& collection, const ReaderChoices& reader) {
    return {reader.searchFolding.value_or(collection.searchFolding),
            reader.suggestions.value_or(collection.suggestions)};
}

}  // namespace zarvel
