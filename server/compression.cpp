#include "server/compression.h"

#include <array>
#include <brotli/encode.h>
#include <zlib.h>

#include "app/core/failure.h"
#include "app/core/text_rules.h"

namespace zarvel::server {

namespace {

constexpr std::size_t kSmallFile = std::size_t{64} * 1024;

// A q-value ("1", "0.5", "0.000"), in thousandths; -1 when it is none.
int qValue(std::string_view text) {
    text = text::trim(text);
    if (text.empty() || (text[0] != '0' && text[0] != '1')) return -1;
    int value = (text[0] - '0') * 1000;
    if (text.size() == 1) return value;
    if (text[1] != '.' || text.size() > 5) return -1;
    int scale = 100;
    for (const char c : text.substr(2)) {
        if (c < '0' || c > '9') return -1;
        value += (c - '0') * scale;
        scale /= 10;
    }
    return value > 1000 ? -1 : value;
}

std::string gzip(std::string_view bytes, int level) {
    z_stream z{};
    // 16 + 15: a gzip header around a deflate stream with a 32 KiB window.
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw Failure("Cannot start a gzip stream");
    }
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw Failure("Cannot gzip a response");
    return out;
}

std::string brotli(std::string_view bytes, int quality) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t size = out.size();
    if (out.empty() ||
        !BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw Failure("Cannot compress a response with brotli");
    }
    out.resize(size);
    return out;
}

}  // namespace

Coding chooseCoding(std::string_view header) {
    int gzipQ = -1, brQ = -1, anyQ = -1;
    for (std::size_t pos = 0; pos < header.size();) {
        std::size_t end = header.find(',', pos);
        if (end == std::string_view::npos) end = header.size();
        std::string_view item = header.substr(pos, end - pos);
        pos = end + 1;
        int q = 1000;
        const std::size_t semi = item.find(';');
        if (semi != std::string_view::npos) {
            // Only the weight counts among the parameters.
            std::string_view params = item.substr(semi + 1);
            item = item.substr(0, semi);
            for (std::size_t p = 0; p < params.size();) {
                std::size_t e = params.find(';', p);
                if (e == std::string_view::npos) e = params.size();
                const std::string_view param = text::trim(params.substr(p, e - p));
                p = e + 1;
                if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
                    q = qValue(param.substr(2));
                }
            }
            if (q < 0) continue;  // a weight that cannot be read: the item counts for nothing
        }
        const std::string name = text::lowerAscii(text::trim(item));
        if (name == "gzip" || name == "x-gzip") gzipQ = std::max(gzipQ, q);
        if (name == "br") brQ = std::max(brQ, q);
        if (name == "*") anyQ = std::max(anyQ, q);
    }
    if (gzipQ < 0) gzipQ = anyQ;
    if (brQ < 0) brQ = anyQ;
    if (brQ > 0 && brQ >= gzipQ) return Coding::Brotli;
    if (gzipQ > 0) return Coding::Gzip;
    return Coding::Identity;
}

std::string_view codingName(Coding coding) {
    switch (coding) {
        case Coding::Gzip:
            return "gzip";
        case Coding::Brotli:
            return "br";
        case Coding::Identity:
            break;
    }
    return {};
}

bool isCompressible(std::string_view type) {
    for (const std::string_view prefix :
         {"text/", "application/javascript", "application/json", "application/xml",
          "application/opensearchdescription+xml", "image/svg+xml", "image/x-icon", "font/ttf"}) {
        if (type.starts_with(prefix)) return true;
    }
    return false;
}

std::string compress(std::string_view bytes, Coding coding, bool best) {
    switch (coding) {
        case Coding::Gzip:
            return gzip(bytes, best ? 9 : 6);
        case Coding::Brotli:
            // The top quality costs seconds a megabyte; large files take the one below it.
            return brotli(bytes, !best ? 5 : bytes.size() <= kSmallFile ? BROTLI_MAX_QUALITY : 9);
        case Coding::Identity:
            break;
    }
    return std::string(bytes);
}

}  // namespace zarvel::server
