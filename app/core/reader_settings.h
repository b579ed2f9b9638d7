#pragma once

#include <string>

namespace zarvel {

class IniFile;

// The [Reader] section of settings.ini: what the reader itself needs beyond the schema.
struct ReaderSettings {
    // Addresses of the source site that answers link to; removed so the links stay local.
    std::string sourcePrefix1 = "http://www.qa-archive.example/persian/squestions/";
    std::string sourcePrefix2 = "http://qa-archive.example/persian/squestions/";

    // The author credits shown below a search for the trigger word.
    std::string creditText =
        "این نرم‌افزار را گروه زارول ساخته است";
    std::string creditEmail = "team@zarvel.example";
    std::string creditSite = "https://zarvel.example/";

    // The collection's name in the titles of the web edition's pages; empty, the title of
    // its menu page.
    std::string title;

    // The code page of the text of an Access 97 (Jet 3) file, for files whose text was written
    // in another one than their header declares; 0 reads each file in the one it declares.
    int jet3CodePage = 0;
};

// Keys that are absent keep their defaults; a key given empty is taken as empty, except
// jet3_code_page, which is then 0. A jet3_code_page that is no Windows code page fails.
ReaderSettings readReaderSettings(const IniFile& settings);

}  // namespace zarvel
