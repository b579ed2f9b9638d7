#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/engine/reader.h"
#include "browser/memory_document.h"
#include "tests/support/test_support.h"

namespace zarvel::testing {

// A copy of tests/data/sample inside `into`, without a menu page; returns the data folder.
std::filesystem::path copySample(const std::filesystem::path& into);

// A data folder inside `into` whose settings name the sample's tables and columns and whose
// database is a SQLite file made by the test: the two tables are created empty (the parent
// column untyped, so that a test can store text in it) and then `inserts` runs.
std::filesystem::path makeCollection(const std::filesystem::path& into, std::string_view inserts);

// The reader on a data folder, its cache and start page folders under `work`.
std::unique_ptr<engine::Reader> openReader(const std::filesystem::path& dataFolder,
                                           const std::filesystem::path& work);

// The start page as the browser shows it after a load with the given parameters ("?id=12").
browser::MemoryDocument shownPage(engine::Reader& reader, std::string_view parameters);

// A reader on its own copy of the sample, activated and with the start page written.
class SampleReader {
public:
    SampleReader();
    engine::Reader& reader() { return *reader_; }
    ViewerState& state() { return reader_->state(); }

    // Loads the start page with these parameters and fills it as the timer would.
    browser::MemoryDocument fill(std::string_view parameters, const content::SearchBox& box = {});

private:
    TempFolder tmp_;
    std::unique_ptr<engine::Reader> reader_;
};

}  // namespace zarvel::testing
