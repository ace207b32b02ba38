/*
 * Answers the plugin's tag, gain and picture queries for files opened through MediaInput, with one
 * purpose for each query. CreateTagReader fills a TagValues from the metadata of the container and
 * then of the audio stream, adds rate, channels, bitrate and length from the stream, and passes
 * them to FileTagReader unless tags::Plausible rejects them. ReadGainTags offers every metadata
 * entry to GainFields. CreatePictureReader copies one attached picture into an AttachedPicture
 * that owns the bytes. Each entry point is noexcept and turns any exception into its failure
 * result.
 */
#include "ffmpeg_tags.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "file_tag_reader.h"
#include "gain_fields.h"
#include "media_input.h"
#include "media_limits.h"
#include "utf8_text.h"

namespace ffmpeg_backend {
namespace {

// The value of the first of `keys` (compared without case) in the container's metadata,
// else in the stream's.
std::string Text(const AVFormatContext& context, const AVStream& stream,
                 std::initializer_list<const char*> keys) {
    // The dictionaries form the outer loop, so for the artist a container "performer" wins over a
    // stream "artist". Empty values are passed over as if absent.
    for (const AVDictionary* metadata : {context.metadata, stream.metadata}) {
        for (const char* key : keys) {
            // With flags 0, av_dict_get matches keys without regard to case and returns null for a
            // null dictionary.
            const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
            if (entry && entry->value && *entry->value) return tags::ValidUtf8(entry->value);
        }
    }
    return {};
}

// The number a text starts with ("3/12" -> 3, "2004-05-01" -> 2004); 0 when none.
int32_t LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    int64_t value = 0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Each step is clamped, so a digit run such as "99999999999" ends at 2147483647 instead of
        // overflowing.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), std::numeric_limits<int32_t>::max());
        any = true;
    }
    // A text whose first non-space character is not a digit, such as "track 3", gives 0.
    return any ? static_cast<int32_t>(value) : 0;
}

// A short upper-case name of the container for the playlist's type column.
std::string TypeName(std::string_view demuxer) {
    struct Known {
        std::string_view demuxer, type;
    };
    // Matched exactly against FFmpeg's demuxer name, which may be a comma-separated list.
    static constexpr Known kKnown[] = {
        {"mov,mp4,m4a,3gp,3g2,mj2", "M4A"}, {"matroska,webm", "MKA"}, {"asf", "WMA"},
        {"ape", "APE"}, {"mpc", "MPC"}, {"mpc8", "MPC"}, {"tta", "TTA"}, {"dsf", "DSF"},
        {"ogg", "OGG"}, {"au", "AU"}, {"caf", "CAF"}, {"shn", "SHN"}, {"tak", "TAK"},
        {"aac", "AAC"}, {"ac3", "AC3"}, {"eac3", "EAC3"}, {"dts", "DTS"}, {"mlp", "MLP"},
        {"truehd", "TRUEHD"}, {"iff", "DSDIFF"}, {"voc", "VOC"}, {"amr", "AMR"},
    };
    for (const Known& known : kKnown) {
        if (known.demuxer == demuxer) return std::string(known.type);
    }
    // Fallback: the first name of the list, letters and digits only, upper-cased and cut to 8
    // characters, so "nistsphere" gives "NISTSPHE".
    std::string type;
    for (char c : demuxer.substr(0, demuxer.find(','))) {
        if (type.size() >= 8) break;
        if (std::isalnum(static_cast<unsigned char>(c))) {
            type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return type;
}

void ReadTexts(const AVFormatContext& context, const AVStream& stream, tags::TagValues& v) {
    v.title = Text(context, stream, {"title"});
    // With no artist the album artist is used, then the performer.
    v.artist = Text(context, stream, {"artist", "album_artist", "performer"});
    v.album = Text(context, stream, {"album"});
    v.albumArtist = Text(context, stream, {"album_artist"});
    v.genre = Text(context, stream, {"genre"});
    v.comment = Text(context, stream, {"comment", "description"});
    // "2004-05-01" gives the year 2004, and "3/12" gives track 3.
    v.year = LeadingNumber(Text(context, stream, {"date", "year"}));
    v.track = LeadingNumber(Text(context, stream, {"track", "tracknumber"}));
}

tags::LengthSource ReadProperties(const AVFormatContext& context, const AVStream& stream,
                                  tags::TagValues& v) {
    const AVCodecParameters& par = *stream.codecpar;
    v.sampleRate = par.sample_rate;
    v.channels = par.ch_layout.nb_channels;
    // The container's overall bitrate is preferred over the codec's. It is rounded to the nearest
    // kbit/s (128499 gives 128) and clamped so that an absurd value becomes kMaxBitrate + 1 and
    // does not wrap int32.
    const int64_t bitrate = context.bit_rate > 0 ? context.bit_rate : par.bit_rate;
    v.bitrate = static_cast<int32_t>(std::clamp<int64_t>((bitrate + 500) / 1000, 0,
                                                         media_limits::kMaxBitrate + 1));
    // The stream's duration is in its own time base: 441000 at 1/44100 gives 10 s.
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0 && stream.time_base.den > 0) {
        v.length = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
        // A duration estimated from the bitrate is still taken but reported as kEstimate.
        if (context.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            return tags::LengthSource::kStreamHeader;
        }
    } else if (context.duration != AV_NOPTS_VALUE && context.duration > 0) {
        // The container's duration is in AV_TIME_BASE units (microseconds).
        v.length = static_cast<double>(context.duration) / AV_TIME_BASE;
    }
    return tags::LengthSource::kEstimate;
}

// Owns its own copy of the bytes, so they outlive the MediaInput that is destroyed when the
// factory returns.
class AttachedPicture final : public quorvel::PictureReader {
  public:
    explicit AttachedPicture(std::vector<char> bytes) : bytes_(std::move(bytes)) {}
    int32_t size() override { return static_cast<int32_t>(bytes_.size()); }
    // An empty reader gives null data together with size 0.
    const void* data() override { return bytes_.empty() ? nullptr : bytes_.data(); }

  private:
    std::vector<char> bytes_;
};

// The attached picture marked as the front cover, else the first one.
const AVPacket* ChoosePicture(const AVFormatContext& context) {
    const AVPacket* first = nullptr;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream* stream = context.streams[i];
        // Only streams marked as attached pictures count, and each one's picture is its
        // attached_pic packet.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        const AVPacket& picture = stream->attached_pic;
        if (!picture.data || picture.size <= 0) continue;
        const AVDictionaryEntry* comment = av_dict_get(stream->metadata, "comment", nullptr, 0);
        // An exact, case-sensitive match on the comment that names the front-cover picture type.
        if (comment && comment->value && std::string_view(comment->value) == "Cover (front)") {
            return &picture;
        }
        // Without a front cover, the first usable picture in stream order is chosen.
        if (!first) first = &picture;
    }
    return first;
}

}  // namespace

quorvel::TagReader* CreateTagReader(const char* path) noexcept try {
    std::unique_ptr<MediaInput> input = MediaInput::Open(path, Purpose::kTags);
    if (!input) return nullptr;
    const AVFormatContext& context = *input->context();
    const AVStream& stream = *input->audioStream();
    tags::TagValues values;
    values.type = TypeName(context.iformat->name);
    ReadTexts(context, stream, values);
    const tags::LengthSource lengthSource = ReadProperties(context, stream, values);
    // A rejection by Plausible gives null, the same result as a file that cannot be read.
    if (!tags::Plausible(values, lengthSource)) return nullptr;
    return new tags::FileTagReader(path, std::move(values),
                                   static_cast<int64_t>(input->fileSize()));
} catch (...) {
    return nullptr;
}

int ReadGainTags(const char* path, quorvel::GainTags* out) noexcept try {
    // A null output gives 0, the same as an unreadable file.
    if (!out) return 0;
    std::unique_ptr<MediaInput> input = MediaInput::Open(path, Purpose::kGains);
    if (!input) return 0;
    const AVStream& stream = *input->audioStream();
    tags::GainFields fields;
    // The container's entries are offered before the stream's. Which one wins for a duplicate key
    // is GainFields' rule.
    for (const AVDictionary* metadata : {input->context()->metadata, stream.metadata}) {
        const AVDictionaryEntry* entry = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous
        // entry continues after it, so the loop walks the whole dictionary.
        while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
            if (entry->key && entry->value) fields.Offer(entry->key, entry->value);
        }
    }
    // Opus's own gain fields win over ReplayGain ones in any container.
    *out = fields.Result(stream.codecpar && stream.codecpar->codec_id == AV_CODEC_ID_OPUS);
    return 1;
} catch (...) {
    return 0;
}

quorvel::PictureReader* CreatePictureReader(const char* path) noexcept try {
    std::unique_ptr<MediaInput> input = MediaInput::Open(path, Purpose::kPicture);
    if (!input) return nullptr;
    const AVPacket* picture = ChoosePicture(*input->context());
    // A missing or oversized picture gives an empty reader and not null, so null stays the answer
    // for files that cannot be read.
    if (!picture || picture->size > media_limits::kMaxPictureBytes) {
        return new AttachedPicture({});
    }
    const auto* bytes = reinterpret_cast<const char*>(picture->data);
    // The bytes are copied because the packet belongs to the format context, which is released
    // when this returns.
    return new AttachedPicture(std::vector<char>(bytes, bytes + picture->size));
} catch (...) {
    return nullptr;
}

}  // namespace ffmpeg_backend
