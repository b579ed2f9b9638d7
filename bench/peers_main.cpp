// Makes the other tools' copies of the large collection's text, once, for the programs that
// compare against them.
//   zarvel-bench-peers --large=DIR --work=DIR

#include <cstdio>
#include <exception>

#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "bench/support/bench_support.h"
#include "bench/support/peer_files.h"

int main(int argc, char** argv) {
    using namespace zarvel;
    try {
        const bench::Options options(argc, argv);
        bench::setUp(options);
        const std::filesystem::path large = options.path("large");
        const Schema schema = readSchema(IniFile::load(large / "settings.ini"));
        bench::preparePeers(large / schema.dbName, schema, options.path("work") / "peers", true);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-peers: %s\n", e.what());
        return 2;
    }
}
