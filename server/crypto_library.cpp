#include "server/crypto_library.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>
#include <string>

#include "app/core/failure.h"

namespace zarvel::server::crypto {

namespace {

#define ZARVEL_CRYPTO_TEXT_(x) #x
#define ZARVEL_CRYPTO_TEXT(x) ZARVEL_CRYPTO_TEXT_(x)

// The soname the linker would have recorded.
constexpr const char* kLibrary = "libcrypto.so." ZARVEL_CRYPTO_TEXT(OPENSSL_SHLIB_VERSION);

template <class F>
void resolve(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(library, name));
    if (f == nullptr) throw Failure(std::string("Cannot find ") + name + " in " + kLibrary);
}

Functions load() {
    // Kept for the rest of the run, like a library linked at start.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        throw Failure(std::string("Cannot load ") + kLibrary + ": " + (why ? why : "not found"));
    }
    Functions f{};
    resolve(library, "EVP_MD_CTX_new", f.contextNew);
    resolve(library, "EVP_MD_CTX_free", f.contextFree);
    resolve(library, "EVP_sha256", f.sha256);
    resolve(library, "EVP_DigestInit_ex", f.digestInit);
    resolve(library, "EVP_DigestUpdate", f.digestUpdate);
    resolve(library, "EVP_DigestFinal_ex", f.digestFinal);
    return f;
}

}  // namespace

const Functions& functions() {
    // Loaded once; after a failure the next call tries again.
    static const Functions loaded = load();
    return loaded;
}

}  // namespace zarvel::server::crypto
