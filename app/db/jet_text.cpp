#include "app/db/jet_text.h"

#include <string_view>

#include "app/core/code_pages.h"
#include "app/core/cp1256.h"
#include "app/core/failure.h"
#include "app/db/icu_library.h"

namespace zarvel::db {

void Jet3Text::Closer::operator()(UConverter* c) const {
    icu::functions().converterClose(c);
}

Jet3Text::Jet3Text(int codePage) : codePage_(codePage) {
    // Windows-1256 keeps the table the page files are written with, so both agree.
    if (codePage == kPersianCodePage) return;
    const icu::Functions& icu = icu::functions();
    UErrorCode status = U_ZERO_ERROR;
    converter_.reset(icu.converterOpen(("windows-" + std::to_string(codePage)).c_str(), &status));
    if (U_FAILURE(status) || !converter_) {
        converter_.reset();
        throw Failure("Cannot read text in the Windows code page " + std::to_string(codePage) +
                      ": " + icu.errorName(status));
    }
}

Jet3Text::~Jet3Text() = default;

void Jet3Text::decode(const unsigned char* p, std::size_t n, std::string& out) {
    const std::string_view bytes(reinterpret_cast<const char*>(p), n);
    if (!converter_) {
        out = text::decodeCp1256(bytes);
        return;
    }
    out.clear();
    if (n == 0) return;
    // A byte is at most one UTF-16 unit in every Windows code page, and a unit at most three
    // bytes of UTF-8.
    units_.resize(n);
    const icu::Functions& icu = icu::functions();
    UErrorCode status = U_ZERO_ERROR;
    icu.converterReset(converter_.get());
    const int32_t units = icu.converterToUChars(
        converter_.get(), units_.data(), int32_t(units_.size()), bytes.data(), int32_t(n), &status);
    out.resize(3 * std::size_t(units) + 1);
    int32_t written = 0;
    if (U_SUCCESS(status)) {
        icu.strToUtf8(out.data(), int32_t(out.size()), &written, units_.data(), units, &status);
    }
    if (U_FAILURE(status)) {
        throw Failure("Cannot read text in the Windows code page " + std::to_string(codePage_) +
                      ": " + icu.errorName(status));
    }
    out.resize(std::size_t(written));
}

}  // namespace zarvel::db
