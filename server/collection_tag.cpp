#include "server/collection_tag.h"

#include <array>
#include <fstream>
#include <memory>

#include "app/core/build_info.h"
#include "app/core/failure.h"
#include "app/db/search_index/index_tables.h"
#include "server/crypto_library.h"

namespace zarvel::server {

namespace fs = std::filesystem;

namespace {

class Digest {
public:
    Digest() : f_(crypto::functions()), ctx_(f_.contextNew(), f_.contextFree) {
        if (!ctx_ || f_.digestInit(ctx_.get(), f_.sha256(), nullptr) != 1) {
            throw Failure("Cannot start a SHA-256 digest");
        }
    }

    // Each part with its length first, so that no two lists of parts read alike.
    void add(std::string_view bytes) {
        const std::string length = std::to_string(bytes.size()) + ":";
        update(length);
        update(bytes);
    }

    // A file's bytes, read in pieces; a missing file adds nothing but its mark.
    void addFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            add("no file");
            return;
        }
        std::array<char, 1 << 16> buffer{};
        std::string bytes;
        while (in) {
            in.read(buffer.data(), buffer.size());
            update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
        if (in.bad()) throw Failure("Cannot read " + file.string() + " for the pages' tag");
        add("end of file");
    }

    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
        unsigned int size = 0;
        if (f_.digestFinal(ctx_.get(), out.data(), &size) != 1) {
            throw Failure("Cannot end a SHA-256 digest");
        }
        static constexpr char kHex[] = "0123456789abcdef";
        std::string s;
        // Half the digest is more than a tag needs.
        for (unsigned int i = 0; i < size / 2; ++i) {
            s += kHex[out[i] >> 4];
            s += kHex[out[i] & 15];
        }
        return s;
    }

private:
    void update(std::string_view bytes) {
        if (f_.digestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) {
            throw Failure("Cannot add to a SHA-256 digest");
        }
    }

    const crypto::Functions& f_;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

}  // namespace

std::string collectionTag(const fs::path& collection, const fs::path& settings,
                          std::string_view startPage) {
    Digest d;
    d.add(build::kVersion);
    d.add(std::to_string(db::kIndexFormatVersion));
    d.addFile(collection);
    d.addFile(collection.string() + "-wal");
    d.addFile(settings);
    d.add(startPage);
    return "\"p" + d.hex() + "\"";
}

}  // namespace zarvel::server
