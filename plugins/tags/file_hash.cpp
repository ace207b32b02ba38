/*
 * Computes the lowercase hex SHA-1 of a file's whole contents through OpenSSL's EVP interface,
 * reading the file in 1 MiB blocks. Any failure to open, hash or read gives an empty string. The
 * unique_ptr deleters close the file and free the context on every return path.
 */
#include "file_hash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace tags {
namespace {

constexpr size_t kBlockBytes = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DigestFreer {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string ToHex(const unsigned char* bytes, unsigned length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        // The high nibble comes first: byte 0x3a becomes "3a".
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

}  // namespace

std::string Sha1OfFile(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    std::unique_ptr<EVP_MD_CTX, DigestFreer> ctx(EVP_MD_CTX_new());
    if (!file || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1) return "";
    std::vector<unsigned char> block(kBlockBytes);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), file.get());
        if (got > 0 && EVP_DigestUpdate(ctx.get(), block.data(), got) != 1) return "";
        // A short read means end of file or an error, and ferror below tells them apart, so a read
        // error returns "" rather than the hash of a prefix.
        if (got < block.size()) break;
    }
    if (std::ferror(file.get())) return "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return "";
    return ToHex(digest, length);
}

}  // namespace tags
