// Cue sheets from files: a .cue beside its image, or the sheet inside the image.
#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "kit/text_file.h"
#include "playlist/formats/cue_parsing.h"
#include "playlist/formats/cue_sheet.h"
#include "plugin_host/plugin_host.h"

namespace playlist::formats {
namespace {

namespace fs = std::filesystem;

// The formats CD images are kept in, for an image re-encoded after its sheet was written.
constexpr std::array<std::string_view, 10> kImageExtensions = {
    ".flac", ".wv", ".ape", ".wav", ".tta", ".m4a", ".ogg", ".opus", ".aiff", ".mp3"};

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string Normal(const fs::path& path) {
    return path.lexically_normal().string();
}

// The image under the name's stem with another extension, when there is one.
std::optional<fs::path> ReEncodedImage(const fs::path& path) {
    for (std::string_view extension : kImageExtensions) {
        fs::path other = path;
        other.replace_extension(extension);
        if (other != path && IsFile(other)) return other;
    }
    return std::nullopt;
}

}  // namespace

std::string ResolveCueFileName(std::string_view name, const std::string& folder) {
    const fs::path base(folder);
    const fs::path plain = base / fs::path(std::string(name));
    if (IsFile(plain)) return Normal(plain);
    std::vector<fs::path> tries;
    if (name.find('\\') != std::string_view::npos) {
        std::string slashed(name);
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const size_t colon = slashed.find(':');
        if (colon == std::string::npos) tries.push_back(base / slashed);
        tries.push_back(base / fs::path(slashed).filename());
    }
    tries.push_back(plain);
    for (const fs::path& path : tries)
        if (IsFile(path)) return Normal(path);
    for (const fs::path& path : tries)
        if (std::optional<fs::path> image = ReEncodedImage(path)) return Normal(*image);
    return Normal(plain);
}

std::optional<CueSheet> ReadCueFile(const std::string& cuePath, std::string* error) {
    auto fail = [error](const char* reason) {
        if (error) *error = reason;
        return std::nullopt;
    };
    std::error_code ec;
    const fs::path path(cuePath);
    if (!fs::is_regular_file(path, ec)) return fail("The cue sheet cannot be read.");
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return fail("The cue sheet cannot be read.");
    if (size > kCueSheetSizeLimit) return fail("The cue sheet is too large.");
    std::string bytes;
    if (!kit::ReadTextFile(cuePath, bytes)) return fail("The cue sheet cannot be read.");
    const std::string folder = fs::absolute(path, ec).parent_path().string();
    return ParseCueText(bytes, folder, false, error);
}

std::optional<CueSheet> ReadEmbeddedCueSheet(const std::string& audioPath) {
    const std::string text = host::ReadEmbeddedCueSheet(audioPath.c_str(), kCueSheetSizeLimit);
    if (text.empty()) return std::nullopt;
    std::optional<CueSheet> sheet = ParseCueText(text, std::string(), true, nullptr);
    if (!sheet) return std::nullopt;
    // The sheet describes this one file: a second FILE line in it names nothing we have.
    const std::string first = sheet->tracks.front().file;
    std::erase_if(sheet->tracks, [&](const CueTrack& t) { return t.file != first; });
    for (CueTrack& track : sheet->tracks) track.file = audioPath;
    return sheet;
}

}  // namespace playlist::formats
