/*
 * Turns the locations written in other programs' playlists into absolute local file paths, and
 * file paths back into the locations a written playlist holds. ResolveLocation uses SchemeLength
 * to spot a URI. It keeps only "file:" URIs for this computer (FileUriPath) and percent-decodes
 * them, puts the playlist's folder in front of relative paths, tidies the result with Normal, and
 * asks Examine, through stat, what is at the path. LineLocation goes the other way: it writes a
 * path relative to the folder when it can, and falls back to FileUri when the plain text would be
 * read back as something else. No state is kept between calls.
 */
#include "playlist/formats/locations.h"

#include <sys/stat.h>

#include <filesystem>

namespace playlist::formats {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of a URI scheme at the start of `text` (before its ':'), or 0. One letter
// before a colon is a drive ("C:\Music"), not a scheme.
size_t SchemeLength(std::string_view text) {
    auto schemeChar = [](char c) {
        return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    if (text.empty() || !IsAsciiLetter(text.front())) return 0;
    size_t i = 1;
    while (i < text.size() && schemeChar(text[i])) ++i;
    return i >= 2 && i < text.size() && text[i] == ':' ? i : 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsUnreserved(unsigned char c) {
    return IsAsciiLetter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// The path of a "file:" URI ("file:///a", "file://localhost/a", "file:/a"), still encoded;
// false for a file on another computer.
bool FileUriPath(std::string_view rest, std::string_view& path) {
    // Without "//" there is no host part ("file:/a"): the rest is the path, accepted only when it
    // starts with '/', so "file:a" is refused.
    if (rest.substr(0, 2) != "//") {
        path = rest;
        return !rest.empty() && rest.front() == '/';
    }
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) return false;
    if (slash == std::string_view::npos) return false;
    path = rest.substr(slash);
    return true;
}

std::string Normal(const std::string& path) {
    // Most entries hold no "." or ".." part and no doubled separator: they are taken as they
    // are, without the cost of taking them apart.
    if (path.find("/.") == std::string::npos && path.find("//") == std::string::npos &&
        (path.size() < 2 || path.back() != '/'))
        return path;
    // The slow path: "/a/./b/" becomes "/a/b/" here and loses its final separator below. The size
    // check keeps the root "/" as it is.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

Skip Examine(const std::string& path) {
    struct stat info {};
    // Any stat failure counts as Missing. stat follows symbolic links, so a link to a file is a
    // file.
    if (::stat(path.c_str(), &info) != 0) return Skip::Missing;
    if (S_ISDIR(info.st_mode)) return Skip::Folder;
    return S_ISREG(info.st_mode) ? Skip::None : Skip::NotAFile;
}

}  // namespace

std::string PlaylistFolder(const std::string& playlistPath) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(playlistPath, error);
    // When the absolute path cannot be made, the path is used as it was given.
    if (error) absolute = playlistPath;
    return Normal(absolute.lexically_normal().parent_path().string());
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two characters after it. One in the last two places of the text is copied as
        // it is, and so is a '%' followed by non-hex characters ("%zz").
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string FileUri(std::string_view path) {
    std::string uri = "file://";
    uri.reserve(uri.size() + path.size() + path.size() / 4);
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            uri.push_back(ch);
        } else {
            uri.push_back('%');
            // The high and low halves of the byte index kHex: byte 0xE9 becomes "%E9" and a space
            // becomes "%20".
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

Resolved ResolveLocation(std::string_view location, const std::string& folder, bool isUri) {
    Resolved result;
    std::string path;
    // A URI is judged by its scheme before the disk is touched: any scheme other than "file", or a
    // file on another computer, is a WebAddress.
    if (const size_t scheme = SchemeLength(location)) {
        std::string_view encoded;
        if (!EqualsIgnoringCase(location.substr(0, scheme), "file") ||
            !FileUriPath(location.substr(scheme + 1), encoded)) {
            result.skip = Skip::WebAddress;
            return result;
        }
        path = PercentDecode(encoded);
    } else {
        // M3U and PLS locations are taken literally, so a file whose real name contains "%20" is
        // still found; only XSPF references are decoded.
        path = isUri ? PercentDecode(location) : std::string(location);
    }
    // An empty location becomes the folder plus "/", which Normal trims to the folder itself, and
    // Examine then reports it as Folder.
    if (path.empty() || path.front() != '/') path = folder + "/" + path;
    path = Normal(path);
    // A playlist written on Windows separates folders with backslashes.
    if (Examine(path) == Skip::Missing && path.find('\\') != std::string::npos) {
        std::string slashed = path;
        for (char& c : slashed)
            if (c == '\\') c = '/';
        slashed = Normal(slashed);
        if (Examine(slashed) != Skip::Missing) path = slashed;
    }
    result.skip = Examine(path);
    // The path is returned only for a regular file; every other outcome leaves it empty and names
    // the reason in skip.
    if (result.skip == Skip::None) result.path = std::move(path);
    return result;
}

std::string LineLocation(std::string_view path, std::string_view folder) {
    std::string_view written = path;
    // The folder must be followed by '/' in the path, so "/music2/a" is not taken as lying inside
    // "/music". For the root folder only the leading '/' is cut. Example: folder "/music" and path
    // "/music/a/b.mp3" give "a/b.mp3".
    if (folder.size() > 0 && path.size() > folder.size() + 1 &&
        path.substr(0, folder.size()) == folder && (path[folder.size()] == '/' || folder == "/"))
        written = path.substr(folder == "/" ? 1 : folder.size() + 1);
    bool plain = !written.empty() && written.front() != '#' && written.front() != ' ' &&
                 written.front() != '\t' && written.back() != ' ' && written.back() != '\t';
    // Any control byte, a line break among them, would split or damage the line, so the location
    // is written as a URI.
    for (char c : written)
        if (static_cast<unsigned char>(c) < 0x20) plain = false;
    // A relative name that looks like a URI ("http:x.mp3") would be read as one.
    if (plain && SchemeLength(written) == 0) return std::string(written);
    // The URI always holds the full absolute path, not the shortened relative one.
    return FileUri(path);
}

}  // namespace playlist::formats
