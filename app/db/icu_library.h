#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace zarvel::db::icu {

// The ICU functions the reader uses. ICU's libraries are loaded when a page or an import first
// needs them (a title that persian_order.h cannot place, an Access 97 code page), not at every
// start: they are the largest part of the program's start-up otherwise.
struct Functions {
    decltype(&::u_errorName) errorName;
    decltype(&::u_strToUTF8) strToUtf8;
    decltype(&::ucnv_open) converterOpen;
    decltype(&::ucnv_close) converterClose;
    decltype(&::ucnv_resetToUnicode) converterReset;
    decltype(&::ucnv_toUChars) converterToUChars;
    decltype(&::ucol_open) collatorOpen;
    decltype(&::ucol_close) collatorClose;
    decltype(&::ucol_strcollUTF8) collatorCompareUtf8;
};

// Loads them once; fails, naming the library or function, when they cannot be had.
const Functions& functions();

}  // namespace zarvel::db::icu
