#include "app/cli/import_command.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/core/failure.h"
#include "app/db/damage_report.h"
#include "app/db/query.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::cli {

namespace {

int import(const std::string& data) {
    engine::Reader reader(readerOptions(dataFolderOf(data)));
    const db::Database& db = reader.database();
    std::cerr << (db.snapshotRebuilt() ? "Built " : "Up to date: ") << db.engineFile().string()
              << "\n";

    const db::SearchIndexFile& index = reader.searchIndexFile();
    const auto start = std::chrono::steady_clock::now();
    try {
        const bool built = index.build(indexProgressOnStderr);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (built) {
            std::fprintf(stderr, "Built the search index %s in %.1f s\n", index.file().c_str(),
                         took.count());
        } else {
            std::cerr << "Up to date: " << index.file().string() << "\n";
        }
    } catch (const db::DamagedDatabase& e) {
        throw Failure(db::reportDamage(db, e.what()));
    } catch (const Failure& e) {
        // The import is the snapshot and the index; a snapshot already in place is whole and
        // stays.
        throw Failure("Cannot build the search index " + index.file().string() + ": " + e.what());
    }
    for (const std::string& table :
         {reader.schema().subjectsTable, reader.schema().questionsTable}) {
        db::Query q(db);
        q.setSql("Select count(*) as n from " + table);
        try {
            q.open();
        } catch (const db::DamagedDatabase& e) {
            throw Failure(db::reportDamage(db, e.what()));
        }
        std::cout << table << "\t" << q.fieldAsInteger("n") << "\n";
    }
    return 0;
}

}  // namespace

Command addImportCommand(CLI::App& program) {
    return addDataCommand(program, "import",
                          "read an Access file into its SQLite copy and build the search index "
                          "now; print each table's rows",
                          import);
}

}  // namespace zarvel::cli
