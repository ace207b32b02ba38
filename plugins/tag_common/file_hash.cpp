#include "file_hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "regular_file.h"

namespace tags {
namespace {

constexpr size_t kBlockBytes = 1 << 20;

struct DigestFreer {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string ToHex(const unsigned char* bytes, unsigned length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

}  // namespace

std::string Sha1OfFile(const std::string& path) {
    const media_file::RegularFile file = media_file::RegularFile::Open(path.c_str());
    std::unique_ptr<EVP_MD_CTX, DigestFreer> ctx(EVP_MD_CTX_new());
    if (!file.isOpen() || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1) {
        return "";
    }
    // No bigger than the file and not cleared first: adding a folder hashes thousands of
    // short files, and a fresh megabyte for each cost more than the hashing itself.
    const size_t blockBytes = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, file.size()));
    std::unique_ptr<unsigned char[]> block =
        std::make_unique_for_overwrite<unsigned char[]>(std::max<size_t>(blockBytes, 1));
    // The size the file had when it was opened: a file that grows meanwhile is hashed as it
    // was, and one that shrinks cannot be read to its end.
    uint64_t done = 0;
    while (done < file.size()) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(blockBytes, file.size() - done));
        const size_t got = file.readInto(done, block.get(), want);
        if (got != want || EVP_DigestUpdate(ctx.get(), block.get(), got) != 1) return "";
        done += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return "";
    return ToHex(digest, length);
}

}  // namespace tags
