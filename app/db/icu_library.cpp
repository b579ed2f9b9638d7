#include "app/db/icu_library.h"

#include <dlfcn.h>
#include <string>

#include <unicode/uvernum.h>

#include "app/core/failure.h"

namespace zarvel::db::icu {

namespace {

#define ZARVEL_ICU_TEXT_(x) #x
#define ZARVEL_ICU_TEXT(x) ZARVEL_ICU_TEXT_(x)

// The sonames the linker would have recorded; ICU's symbols carry its major version too, which
// its headers add to every name (ucol_open is ucol_open_72).
constexpr const char* kCommonLibrary = "libicuuc.so." ZARVEL_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);
constexpr const char* kI18nLibrary = "libicui18n.so." ZARVEL_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);

void* open(const char* name) {
    // Kept for the rest of the run, like a library linked at start.
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        throw Failure(std::string("Cannot load ICU (") + name + "): " + (why ? why : "not found"));
    }
    return library;
}

template <class F>
void resolve(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(library, name));
    if (f == nullptr) throw Failure(std::string("Cannot find ") + name + " in ICU");
}

Functions load() {
    void* common = open(kCommonLibrary);
    void* i18n = open(kI18nLibrary);
    Functions f{};
    resolve(common, ZARVEL_ICU_TEXT(u_errorName), f.errorName);
    resolve(common, ZARVEL_ICU_TEXT(u_strToUTF8), f.strToUtf8);
    resolve(common, ZARVEL_ICU_TEXT(ucnv_open), f.converterOpen);
    resolve(common, ZARVEL_ICU_TEXT(ucnv_close), f.converterClose);
    resolve(common, ZARVEL_ICU_TEXT(ucnv_resetToUnicode), f.converterReset);
    resolve(common, ZARVEL_ICU_TEXT(ucnv_toUChars), f.converterToUChars);
    resolve(i18n, ZARVEL_ICU_TEXT(ucol_open), f.collatorOpen);
    resolve(i18n, ZARVEL_ICU_TEXT(ucol_close), f.collatorClose);
    resolve(i18n, ZARVEL_ICU_TEXT(ucol_strcollUTF8), f.collatorCompareUtf8);
    return f;
}

}  // namespace

const Functions& functions() {
    // Loaded once; after a failure the next call tries again.
    static const Functions loaded = load();
    return loaded;
}

}  // namespace zarvel::db::icu
