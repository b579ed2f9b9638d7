#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct UConverter;

namespace zarvel::db {

// Text of a Jet 3 file (Access 97 and before), kept in the Windows code page of the machine
// that wrote it, as UTF-8.
class Jet3Text {
public:
    // `codePage` is a Windows code page (see isWindowsCodePage); fails when ICU lacks it.
    explicit Jet3Text(int codePage);
    ~Jet3Text();
    Jet3Text(const Jet3Text&) = delete;
    Jet3Text& operator=(const Jet3Text&) = delete;

    int codePage() const { return codePage_; }

    void decode(const unsigned char* p, std::size_t n, std::string& out);

private:
    struct Closer {
        void operator()(UConverter* c) const;
    };

    int codePage_;
    // Null for Windows-1256, which the reader's own table decodes.
    std::unique_ptr<UConverter, Closer> converter_;
    std::u16string units_;
};

}  // namespace zarvel::db
