#include "app/db/jet_text.h"

#include <string_view>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "app/core/code_pages.h"
#include "app/core/cp1256.h"
#include "app/core/failure.h"

namespace zarvel::db {

void Jet3Text::Closer::operator()(UConverter* c) const {
    ucnv_close(c);
}

Jet3Text::Jet3Text(int codePage) : codePage_(codePage) {
    // Windows-1256 keeps the table the page files are written with, so both agree.
    if (codePage == kPersianCodePage) return;
    UErrorCode status = U_ZERO_ERROR;
    converter_.reset(ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &status));
    if (U_FAILURE(status) || !converter_) {
        converter_.reset();
        throw Failure("Cannot read text in the Windows code page " + std::to_string(codePage) +
                      ": " + u_errorName(status));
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
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter_.get());
    const int32_t units = ucnv_toUChars(converter_.get(), units_.data(), int32_t(units_.size()),
                                        bytes.data(), int32_t(n), &status);
    out.resize(3 * std::size_t(units) + 1);
    int32_t written = 0;
    if (U_SUCCESS(status)) {
        u_strToUTF8(out.data(), int32_t(out.size()), &written, units_.data(), units, &status);
    }
    if (U_FAILURE(status)) {
        throw Failure("Cannot read text in the Windows code page " + std::to_string(codePage_) +
                      ": " + u_errorName(status));
    }
    out.resize(std::size_t(written));
}

}  // namespace zarvel::db
