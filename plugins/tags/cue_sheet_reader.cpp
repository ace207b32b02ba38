/*
 * Produces the cue sheet text embedded in a FLAC, WavPack or Monkey's Audio file. ReadCueSheet
 * first takes a note left by the tag reader for the same unchanged file. Otherwise it opens the
 * path, sniffs the format from the content, checks the structure's bounds, and parses through a
 * FileStream with TagLib, without audio properties. FLAC prefers the "CUESHEET" Vorbis comment and
 * falls back to rebuilding the text from the binary CUESHEET block; the APE-tagged formats use a
 * text APE item.
 */
#include "cue_sheet_reader.h"
#include "cue_sheet_memo.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <cstring>
#include <optional>
#include <string>

#include "file_stream.h"
#include "file_window.h"
#include "flac_cue_block.h"
#include "media_format.h"
#include "regular_file.h"
#include "structure_guard.h"

namespace tags {
namespace {

constexpr bool kNoProperties = false;
constexpr const char kCueSheetKey[] = "CUESHEET";

std::string FileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    // Everything after the last slash, or the whole path when it has none; it becomes the name in
    // the FILE line of a sheet rebuilt from the block.
    return slash ? slash + 1 : path;
}

std::string XiphCueSheet(TagLib::FLAC::File& file) {
    if (!file.hasXiphComment()) return {};
    const auto& fields = file.xiphComment()->fieldListMap();
    const auto found = fields.find(kCueSheetKey);
    if (found == fields.end() || found->second.isEmpty()) return {};
    // Only the first value of the field counts; to8Bit(true) gives it as UTF-8.
    return found->second.front().to8Bit(true);
}

template <typename File>
std::string ApeCueSheet(TagLib::IOStream& stream) {
    File file(&stream, kNoProperties);
    if (!file.isValid() || !file.hasAPETag()) return {};
    const auto& items = file.APETag()->itemListMap();
    const auto found = items.find(kCueSheetKey);
    // An item named CUESHEET of any type other than text counts as no sheet.
    if (found == items.end() || found->second.type() != TagLib::APE::Item::Text) return {};
    return found->second.toString().to8Bit(true);
}

// The sheet's text, "" when the file holds none; false when the file cannot be read.
bool CueSheetText(const char* path, std::string& text) {
    using media_format::Format;
    const media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return false;
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    if (sniffed.format != Format::kFlac && sniffed.format != Format::kWavPack &&
        sniffed.format != Format::kApe) {
        return false;
    }
    FileWindow window(file);
    // A file that fails the bounds check counts as unreadable, so ReadCueSheet returns -1 rather
    // than 0.
    if (!StructureWithinBounds(window, sniffed)) return false;
    // StreamStart is 0 for FLAC and APE and is the sniffed offset for WavPack.
    FileStream stream(window, path, StreamStart(sniffed));
    if (sniffed.format == Format::kWavPack) {
        text = ApeCueSheet<TagLib::WavPack::File>(stream);
    } else if (sniffed.format == Format::kApe) {
        text = ApeCueSheet<TagLib::APE::File>(stream);
    } else {
        TagLib::FLAC::File flac(&stream, TagLib::ID3v2::FrameFactory::instance(), kNoProperties);
        if (!flac.isValid()) return false;
        // FindBlocks expects "fLaC" at the offset it is given, while the FLAC stream starts at 0,
        // so the sniffed offset is passed instead.
        text = FlacCueSheet(flac, window, sniffed.offset, path);
    }
    return true;
}

}  // namespace

std::string FlacCueSheet(TagLib::FLAC::File& flac, FileWindow& window, uint64_t streamStart,
                         const char* path) {
    std::string text = XiphCueSheet(flac);
    // Only a missing or empty comment falls back to the metadata block.
    if (text.empty()) text = FlacCueSheetText(window, streamStart, FileNameOf(path));
    return text;
}

int ReadCueSheet(const char* path, char* buffer, int size) noexcept try {
    if (!path) return -1;
    std::string text;
    // A noted sheet is taken before any file is opened, and an empty noted text still counts,
    // giving a size of 0.
    if (std::optional<std::string> noted = TakeNotedCueSheet(path))
        text = std::move(*noted);
    else if (!CueSheetText(path, text))
        return -1;
    // Far larger than any sheet; the host refuses such a size anyway.
    if (text.size() > (1u << 30)) return 0;
    const int needed = static_cast<int>(text.size());
    // A null buffer or a short size only reports the size and copies nothing: a 300-byte sheet
    // with size 100 returns 300. A note has already been taken by then, so a second call parses
    // the file again. No NUL is appended.
    if (!buffer || size < needed) return needed;
    std::memcpy(buffer, text.data(), text.size());
    return needed;
} catch (...) {
    return -1;  // out of memory, or TagLib's own failure: no exception leaves the plugin
}

}  // namespace tags
