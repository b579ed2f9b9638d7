#include "server/content_policy.h"

#include <openssl/evp.h>
#include <set>

#include "app/core/failure.h"
#include "app/core/text_rules.h"

namespace zarvel::server {

namespace {

std::string sha256Base64(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw Failure("Cannot compute a SHA-256 digest");
    }
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest,
                                  static_cast<int>(length));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::vector<std::string> inlineScripts(std::string_view html) {
    const std::string lowered = text::lowerAscii(html);
    std::vector<std::string> scripts;
    for (std::size_t pos = lowered.find("<script"); pos != std::string::npos;
         pos = lowered.find("<script", pos)) {
        const std::size_t close = lowered.find('>', pos);
        if (close == std::string::npos) break;
        const std::size_t end = lowered.find("</script", close);
        if (end == std::string::npos) break;
        const std::string_view tag = std::string_view(lowered).substr(pos, close - pos);
        if (tag.find(" src=") == std::string_view::npos) {
            // The browser hashes the text as its parser keeps it: line ends become LF.
            std::string script =
                text::replaceAll(html.substr(close + 1, end - close - 1), "\r\n", "\n");
            scripts.push_back(text::replaceAll(script, "\r", "\n"));
        }
        pos = end;
    }
    return scripts;
}

std::string contentSecurityPolicy(const std::vector<std::string_view>& pages) {
    std::set<std::string> hashes;
    for (const std::string_view page : pages) {
        for (const std::string& script : inlineScripts(page)) {
            hashes.insert("'sha256-" + sha256Base64(script) + "'");
        }
    }
    std::string scriptSources = "'self' 'unsafe-eval'";
    for (const std::string& h : hashes) scriptSources += " " + h;
    return "default-src 'none'; script-src " + scriptSources +
           "; style-src 'self' 'unsafe-inline'; img-src 'self'; font-src 'self'; "
           "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
}

}  // namespace zarvel::server
