#pragma once

#include <openssl/evp.h>

namespace zarvel::server::crypto {

// The libcrypto functions of the pages' tag (SHA-256). The library is loaded when the web
// edition first makes a tag, not at every start of zarvel-cli, whose other commands never
// need it: loading it took a good part of a page's rendering otherwise.
struct Functions {
    decltype(&::EVP_MD_CTX_new) contextNew;
    decltype(&::EVP_MD_CTX_free) contextFree;
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_DigestInit_ex) digestInit;
    decltype(&::EVP_DigestUpdate) digestUpdate;
    decltype(&::EVP_DigestFinal_ex) digestFinal;
};

// Loads them once; fails, naming the library or function, when they cannot be had.
const Functions& functions();

}  // namespace zarvel::server::crypto
