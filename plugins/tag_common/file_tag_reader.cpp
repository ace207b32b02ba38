/*
 * Holds the tag values and the file's name and extension, derived from the path, and computes the
 * SHA-1 lazily. Plausible screens values before a reader is built.
 */
#include "file_tag_reader.h"

#include <cmath>
#include <utility>

#include "file_hash.h"
#include "media_limits.h"
#include "utf8_text.h"

namespace tags {

FileTagReader::FileTagReader(std::string path, TagValues values, int64_t size)
    : v_(std::move(values)), path_(std::move(path)), size_(size) {
    // Both slash kinds count as separators. For "/m/a.b.wav" the name is "a.b.wav" and the
    // extension ".wav"; a name without a dot has an empty extension.
    const size_t slash = path_.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const size_t dot = name.rfind('.');
    name_ = ValidUtf8(name);
    extension_ = ValidUtf8(dot == std::string::npos ? std::string() : name.substr(dot));
}

FileTagReader::FileTagReader(std::string path, TagValues values, int64_t size, std::string sha1,
                             const FileStamp& stamp)
    : FileTagReader(std::move(path), std::move(values), size) {
    early_ = std::move(sha1);
    stamp_ = stamp;
}

const char* FileTagReader::sha1() {
    if (!hashed_) {
        try {
            // A stamp size of -1 means there was no stamp, so the file is hashed afresh.
            const bool same = !early_.empty() && stamp_.size >= 0 && StampOf(path_) == stamp_;
            sha1_ = same ? std::move(early_) : Sha1OfFile(path_);
            early_.clear();
        } catch (...) {
            sha1_.clear();  // out of memory: no exception leaves the plugin
        }
        // Set even after a failure, so a failed hash stays "" and is not retried.
        hashed_ = true;
    }
    return sha1_.c_str();
}

bool Plausible(TagValues& v, LengthSource lengthSource) {
    if (v.sampleRate != 0 && !media_limits::PlausibleSampleRate(v.sampleRate)) return false;
    if (v.channels != 0 && !media_limits::PlausibleChannels(v.channels)) return false;
    // A NaN length fails isfinite as well; only an estimated length is reset to unknown.
    if (!std::isfinite(v.length) || v.length < 0 || v.length > media_limits::kMaxTrackSeconds) {
        if (lengthSource == LengthSource::kStreamHeader) return false;
        v.length = 0.0;
    }
    if (v.bitrate < 0 || v.bitrate > media_limits::kMaxBitrate) v.bitrate = 0;
    return true;
}

}  // namespace tags
