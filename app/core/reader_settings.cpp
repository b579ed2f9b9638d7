#include "app/core/reader_settings.h"

#include "app/core/ini_file.h"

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
    return r;
}

}  // namespace zarvel
