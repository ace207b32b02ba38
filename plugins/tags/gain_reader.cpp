/*
 * Reads only the ReplayGain values of a file, for the formats that have a dedicated tag reader.
 * ReadGainTags opens the path, sniffs its format, checks the file's structure against bounds and
 * then wraps the window in a TagLib stream that starts where the audio stream does. ReadByFormat
 * builds the matching TagLib file class without audio properties. Its lambda then hands each tag
 * that file holds to the gain_sources functions, which feed a GainFields. Every failure along the
 * way returns 0 rather than a partly filled result.
 */
#include "gain_reader.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include "file_stream.h"
#include "file_window.h"
#include "gain_fields.h"
#include "gain_sources.h"
#include "media_format.h"
#include "regular_file.h"
#include "structure_guard.h"

namespace tags {
namespace {

// Tags only: TagLib's audio properties would cost a scan of some files.
constexpr bool kNoProperties = false;

// TagLib's shared ID3v2 frame factory, passed to every file class whose constructor takes one.
TagLib::ID3v2::FrameFactory* Frames() {
    return TagLib::ID3v2::FrameFactory::instance();
}

// Reads the tags of one TagLib file class that takes just the stream.
template <typename File, typename Offer>
bool ReadPlain(TagLib::IOStream& stream, GainFields& fields, Offer offer) {
    // An invalid file means TagLib could not parse the stream as this class, and ReadGainTags then
    // returns 0 without writing `out`.
    File file(&stream, kNoProperties);
    if (!file.isValid()) return false;
    offer(file, fields);
    return true;
}

// Reads the tags of one TagLib file class that also takes an ID3v2 frame factory.
template <typename File, typename Offer>
bool ReadWithFrames(TagLib::IOStream& stream, GainFields& fields, Offer offer) {
    File file(&stream, Frames(), kNoProperties);
    if (!file.isValid()) return false;
    offer(file, fields);
    return true;
}

// The APE tag (when the file has one) of a WavPack, Monkey's Audio or Musepack file.
template <typename File>
void OfferApeOf(File& file, GainFields& fields) {
    // Files without an APE tag offer nothing, so a valid file with no tags still succeeds with
    // empty fields.
    if (file.hasAPETag()) OfferApe(file.APETag(), fields);
}

bool ReadByFormat(media_format::Format format, TagLib::IOStream& stream, GainFields& fields) {
    using media_format::Format;
    namespace T = TagLib;
    // Formats without a case of their own reach the default and fail. The guard in ReadGainTags
    // should already have turned them away.
    switch (format) {
        case Format::kFlac:
            // The Xiph comment is offered before any ID3v2 tag, so both reach the same GainFields
            // in that order.
            return ReadWithFrames<T::FLAC::File>(stream, fields, [](auto& f, GainFields& g) {
                if (f.hasXiphComment()) OfferXiph(f.xiphComment(), g);
                if (f.hasID3v2Tag()) OfferId3v2(f.ID3v2Tag(), g);
            });
        case Format::kMp3:
            return ReadWithFrames<T::MPEG::File>(stream, fields, [](auto& f, GainFields& g) {
                if (f.hasID3v2Tag()) OfferId3v2(f.ID3v2Tag(), g);
                if (f.hasAPETag()) OfferApe(f.APETag(), g);
            });
        case Format::kTrueAudio:
            return ReadWithFrames<T::TrueAudio::File>(stream, fields, [](auto& f, GainFields& g) {
                if (f.hasID3v2Tag()) OfferId3v2(f.ID3v2Tag(), g);
            });
        case Format::kOggVorbis:
            return ReadPlain<T::Ogg::Vorbis::File>(
                stream, fields, [](auto& f, GainFields& g) { OfferXiph(f.tag(), g); });
        case Format::kOggOpus:
            return ReadPlain<T::Ogg::Opus::File>(
                stream, fields, [](auto& f, GainFields& g) { OfferXiph(f.tag(), g); });
        case Format::kOggFlac:
            return ReadPlain<T::Ogg::FLAC::File>(
                stream, fields, [](auto& f, GainFields& g) { OfferXiph(f.tag(), g); });
        case Format::kOggSpeex:
            return ReadPlain<T::Ogg::Speex::File>(
                stream, fields, [](auto& f, GainFields& g) { OfferXiph(f.tag(), g); });
        case Format::kMp4:
            return ReadPlain<T::MP4::File>(stream, fields,
                                           [](auto& f, GainFields& g) { OfferMp4(f.tag(), g); });
        case Format::kAsf:
            return ReadPlain<T::ASF::File>(stream, fields,
                                           [](auto& f, GainFields& g) { OfferAsf(f.tag(), g); });
        case Format::kWavPack:
            // The offer function here is a plain instantiation of OfferApeOf for this class
            // instead of a lambda.
            return ReadPlain<T::WavPack::File>(stream, fields, OfferApeOf<T::WavPack::File>);
        case Format::kApe:
            return ReadPlain<T::APE::File>(stream, fields, OfferApeOf<T::APE::File>);
        case Format::kMusepack:
            return ReadPlain<T::MPC::File>(stream, fields, OfferApeOf<T::MPC::File>);
        case Format::kWav:
            return ReadPlain<T::RIFF::WAV::File>(stream, fields, [](auto& f, GainFields& g) {
                if (f.hasID3v2Tag()) OfferId3v2(f.ID3v2Tag(), g);
            });
        case Format::kAiff:
            return ReadPlain<T::RIFF::AIFF::File>(stream, fields, [](auto& f, GainFields& g) {
                // For AIFF, tag() is the file's ID3v2 chunk. hasID3v2Tag tells whether the file
                // really carried one.
                if (f.hasID3v2Tag()) OfferId3v2(f.tag(), g);
            });
        case Format::kW64:
            // Succeeds with nothing offered, so `out` gets whatever an empty GainFields yields.
            return true;  // Wave64 carries no tags
        default:
            return false;
    }
}

}  // namespace

// A function-try-block, so an exception from any step, including construction, ends in the catch
// below.
int ReadGainTags(const char* path, quorvel::GainTags* out) noexcept try {
    if (!out) return 0;
    const media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return 0;
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    // Only the formats this plugin reads itself are accepted. Anything else returns 0 before the
    // file is mapped.
    if (!media_format::HasDedicatedTagReader(sniffed.format)) return 0;
    FileWindow window(file);
    // The bounds check runs before any TagLib class parses the bytes, so a file that fails it is
    // never handed to TagLib.
    if (!StructureWithinBounds(window, sniffed)) return 0;
    // The stream begins at StreamStart(sniffed), not necessarily at byte 0, so TagLib sees the
    // format's data from its own start.
    FileStream stream(window, path, StreamStart(sniffed));
    GainFields fields;
    if (!ReadByFormat(sniffed.format, stream, fields)) return 0;
    *out = fields.Result(sniffed.format == media_format::Format::kOggOpus);
    return 1;
} catch (...) {
    return 0;  // out of memory, or TagLib's own failure: no exception leaves the plugin
}

}  // namespace tags
