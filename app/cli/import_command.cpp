#include "app/cli/import_command.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/db/damage_report.h"
#include "app/db/query.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::cli {

namespace {

struct ImportOptions {
    std::string data;
    bool quiet = false;
};

int import(const ImportOptions& o) {
    setQuietProgress(o.quiet);
    // What was built, and how long it took; --quiet leaves only the row counts and failures.
    const auto say = [&o](const std::string& line) {
        if (!o.quiet) messages::note(line);
    };
    engine::Reader reader(readerOptions(dataFolderOf(o.data)));
    say((reader.database().snapshotRebuilt() ? "Built " : "Up to date: ") +
        reader.database().engineFile().string());

    const auto start = std::chrono::steady_clock::now();
    try {
        // A damaged copy is read again on the way: the database and the index are others then.
        const bool built = reader.buildSearchIndex(indexProgressOnStderr);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const std::string index = reader.searchIndexFile().file().string();
        if (built) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", took.count());
            say("Built the search index " + index + " in " + seconds + " s");
        } else {
            say("Up to date: " + index);
        }
    } catch (const Failure& e) {
        if (e.kind() == Failure::Kind::Damaged || e.kind() == Failure::Kind::DamagedCache) throw;
        // The import is the snapshot and the index; a snapshot already in place is whole and
        // stays.
        throw Failure("Cannot build the search index " + reader.searchIndexFile().file().string() +
                      ": " + e.what());
    }
    const db::Database& db = reader.database();
    for (const std::string& table :
         {reader.schema().subjectsTable, reader.schema().questionsTable}) {
        db::Query q(db);
        q.setSql("Select count(*) as n from " + table);
        try {
            q.open();
        } catch (const db::DamagedDatabase& e) {
            throw db::reportDamage(db, e.what());
        }
        std::cout << table << "\t" << q.fieldAsInteger("n") << "\n";
    }
    return 0;
}

}  // namespace

Command addImportCommand(CLI::App& program) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = program.add_subcommand(
        "import",
        "read an Access file into its SQLite copy and build the search index now; print each "
        "table's rows");
    addDataOption(*command, options->data);
    command->add_flag("--quiet,-q", options->quiet,
                      "no progress and no account of what was built: the row counts and failures "
                      "alone");
    return {command, "import [--data DIR|FILE] [--quiet]", [options] { return import(*options); }};
}

}  // namespace zarvel::cli
