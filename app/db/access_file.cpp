#include "app/db/access_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "app/core/code_pages.h"
#include "app/core/failure.h"
#include "app/core/text_rules.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

bool hasAccessSignature(const fs::path& access) {
    char head[19] = {};
    const int fd = ::open(access.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    const std::string_view s(head, sizeof head);
    return n == ssize_t(sizeof head) &&
           (s.substr(4) == "Standard Jet DB" || s.substr(4) == "Standard ACE DB");
}

[[noreturn]] void damaged(const fs::path& access, const std::string& why) {
    throw Failure("The Access database " + access.string() + " is damaged: " + why,
                  Failure::Kind::Damaged);
}

// A file cut short loses pages, and with them catalog rows, so that whole tables go missing
// without a word from libmdb.
void checkWholePages(MdbHandle* mdb, const fs::path& access) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(access, ec);
    const auto pageSize = static_cast<std::uintmax_t>(mdb->fmt->pg_size);
    if (!ec && size % pageSize != 0) {
        damaged(access,
                "it ends inside a page (" + std::to_string(size) + " bytes), so it was cut short");
    }
}

// The catalog is a table too, with its own row count.
void checkWholeCatalog(MdbHandle* mdb, const fs::path& access) {
    MdbCatalogEntry catalog{};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;  // where every Access file keeps its catalog
    std::snprintf(catalog.object_name, sizeof catalog.object_name, "MSysObjects");
    const AccessTable table(mdb_read_table(&catalog));
    if (table && mdb->num_catalog < table->num_rows) {
        damaged(access, "only " + std::to_string(mdb->num_catalog) + " of the " +
                            std::to_string(table->num_rows) +
                            " entries of its catalog can be read");
    }
}

// libmdb reads the names of a Jet 3 file's tables and columns in Windows-1252 whatever the
// file, and puts "?" for what that code page lacks: Persian names differing only in پ, چ or
// گ would become one. They are read in the code page of the file's text instead.
void readNamesIn(MdbHandle* mdb, int codePage) {
#if MDBTOOLS_H_HAVE_ICONV_H
    const std::string name = "CP" + std::to_string(codePage);
    const auto none = reinterpret_cast<iconv_t>(-1);
    const iconv_t in = iconv_open("UTF-8", name.c_str());
    const iconv_t out = iconv_open(name.c_str(), "UTF-8");
    if (in == none || out == none) {
        // Without a converter libmdb keeps its own reading.
        if (in != none) iconv_close(in);
        if (out != none) iconv_close(out);
        return;
    }
    mdb_iconv_close(mdb);
    mdb->iconv_in = in;
    mdb->iconv_out = out;
#else
    (void)mdb;
    (void)codePage;
#endif
}

}  // namespace

AccessFile openAccessFile(const fs::path& access, int jet3CodePage) {
    std::error_code ec;
    const auto status = fs::status(access, ec);
    if (!fs::exists(status)) {
        throw Failure("The Access database " + access.string() + " does not exist",
                      Failure::Kind::Database);
    }
    if (!fs::is_regular_file(status)) {
        throw Failure("The Access database " + access.string() + " is not a file",
                      Failure::Kind::Database);
    }
    // libmdb only says that opening failed; find out first whether the file can be read.
    const int fd = ::open(access.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure(
            "Cannot read the Access database " + access.string() + ": " + std::strerror(errno),
            Failure::Kind::Database);
    }
    ::close(fd);
    AccessFile mdb(mdb_open(access.c_str(), MDB_NOFLAGS));
    if (mdb && hasAccessSignature(access)) checkWholePages(mdb.get(), access);
    if (mdb && mdb->f->jet_version == MDB_VER_JET3) {
        readNamesIn(mdb.get(), zarvel::jet3CodePage(mdb->f->code_page, jet3CodePage));
    }
    if (!mdb || mdb_read_catalog(mdb.get(), MDB_ANY) == nullptr) {
        // A file that starts as an Access file does but cannot be read is a damaged one.
        if (mdb && hasAccessSignature(access)) damaged(access, "its catalog is unreadable");
        throw Failure("The file " + access.string() +
                          " is not an Access database (.mdb or .accdb) that can be read",
                      Failure::Kind::Database);
    }
    checkWholeCatalog(mdb.get(), access);
    return mdb;
}

std::vector<MdbCatalogEntry*> userTables(MdbHandle* mdb) {
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const std::string_view name = entry->object_name;
        if (mdb_is_user_table(entry) == 0 ||
            text::equalsIgnoringAsciiCase(name.substr(0, 4), "MSys"))
            continue;
        tables.push_back(entry);
    }
    return tables;
}

}  // namespace zarvel::db
