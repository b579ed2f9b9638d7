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
    return r;
}

}  // namespace zarvel
