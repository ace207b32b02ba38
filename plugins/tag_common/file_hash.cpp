#include "file_hash.h"

#include <nettle/sha1.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "regular_file.h"

namespace tags {
namespace {

constexpr size_t kBlockBytes = 1 << 20;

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

FileStamp StampFrom(int status, const struct stat& info) {
    FileStamp stamp;
    if (status != 0 || !S_ISREG(info.st_mode)) return stamp;
    constexpr int64_t kNs = 1000000000;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<int64_t>(info.st_size);
    stamp.modifiedNs = info.st_mtim.tv_sec * kNs + info.st_mtim.tv_nsec;
    stamp.changedNs = info.st_ctim.tv_sec * kNs + info.st_ctim.tv_nsec;
    return stamp;
}

}  // namespace

FileStamp StampOf(int descriptor) {
    struct stat info {};
    return StampFrom(::fstat(descriptor, &info), info);
}

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    return StampFrom(::stat(path.c_str(), &info), info);
}

namespace {

// Nettle rather than OpenSSL's EVP: as fast (both use the processor's SHA instructions),
// without a provider to look the digest up in each time, and it leaves about 2 MB less of
// library resident once a folder has been added.
std::string DigestOf(sha1_ctx& ctx) {
    unsigned char digest[SHA1_DIGEST_SIZE];
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, digest);
    return ToHex(digest, SHA1_DIGEST_SIZE);
}

}  // namespace

std::string Sha1OfBytes(const void* bytes, std::size_t size) {
    if (!bytes || size == 0) return "";
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, size, static_cast<const uint8_t*>(bytes));
    return DigestOf(ctx);
}

std::string Sha1OfFile(const std::string& path) {
    const media_file::RegularFile file = media_file::RegularFile::Open(path.c_str());
    if (!file.isOpen()) return "";
    sha1_ctx ctx;
    sha1_init(&ctx);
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
        if (got != want) return "";
        sha1_update(&ctx, got, block.get());
        done += got;
    }
    return DigestOf(ctx);
}

}  // namespace tags
