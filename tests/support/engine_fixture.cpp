/*
 * Prepares data folders for tests and opens readers on them. copySample takes the bundled sample,
 * while makeCollection writes a small SQLite collection from the sample's settings and the test's
 * own inserts; either folder can go to openReader. SampleReader joins these steps, and its fill
 * loads the written start page into a new document and lets the reader fill it.
 */
#include "tests/support/engine_fixture.h"

#include "app/db/sqlite_handle.h"
#include "page/page_files.h"

namespace zarvel::testing {

namespace fs = std::filesystem;

fs::path copySample(const fs::path& into) {
    const fs::path data = into / "data";
    fs::create_directories(data);
    fs::copy(testData() / "sample", data, fs::copy_options::recursive);
    // A menu page that a run on the source folder left there is not part of the sample.
    fs::remove(data / "Tirmand.html");
    return data;
}

fs::path makeCollection(const fs::path& into, std::string_view inserts) {
    const fs::path data = into / "data";
    fs::create_directories(data);
    std::string settings = readFile(testData() / "sample" / "settings.ini");
    const std::string from = "db_name=sample.mdb";
    // replace throws std::out_of_range when the sample's settings lack this line, so a changed
    // sample cannot go unnoticed.
    settings.replace(settings.find(from), from.size(), "db_name=collection.sqlite");
    writeFile(data / "settings.ini", settings);

    db::SqliteHandle db = db::openSqlite((data / "collection.sqlite").string(),
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db::execute(db.get(),
                "CREATE TABLE groups (gid INTEGER, parent, gtitle TEXT, sort_order INTEGER,"
                " totalSubMenus INTEGER, totalQuestions INTEGER);"
                "CREATE TABLE qa (qid INTEGER, gid INTEGER, qtitle TEXT, qtext TEXT,"
                " qanswer TEXT);");
    db::execute(db.get(), inserts);
    return data;
}

std::unique_ptr<engine::Reader> openReader(const fs::path& dataFolder, const fs::path& work) {
    engine::Reader::Options options;
    options.dataFolder = dataFolder;
    options.cacheFolder = work / "cache";
    options.startPageFolder = work / "pages";
    return std::make_unique<engine::Reader>(options);
}

browser::MemoryDocument shownPage(engine::Reader& reader, std::string_view parameters) {
    // The file is read at the moment of the call, so the start page must have been written by
    // then.
    return browser::MemoryDocument(page::LoadFromFile(reader.state().indexFile),
                                   reader.startPageAddress() + std::string(parameters));
}

// tmp_ is declared before reader_, so the folder is there when the copy is made and is removed
// only after the reader is gone.
SampleReader::SampleReader() : reader_(openReader(copySample(tmp_.path()), tmp_.path())) {
    reader_->activate();
    reader_->showBaseContent();
}

browser::MemoryDocument SampleReader::fill(std::string_view parameters,
                                           const content::SearchBox& box) {
    browser::MemoryDocument page = shownPage(*reader_, parameters);
    reader_->fillAfterLoad(page, box);
    return page;
}

}  // namespace zarvel::testing
