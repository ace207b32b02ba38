/*
 * Chooses a playlist's format and moves its entries between files and rows. Loading goes through
 * LoadPlaylistFile: ReadHead takes the first bytes, FormatForLoad decides the format,
 * LoadForeignPlaylist reads the whole file, and ReadEntries decodes it and passes it to that
 * format's reader. ResolveLocation then turns each entry into a path or a counted Skip, which
 * SkipNotice can turn into a message. Saving goes through WriteForeignPlaylist, which drives a
 * FormatWriter's Begin, Entry and End into a buffer that is written in chunks to a QSaveFile. A
 * Qpl playlist is not read or written here.
 */
#include "playlist/formats/playlist_formats.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <memory>

#include "kit/file_check.h"
#include "kit/text_file.h"
#include "playlist/formats/m3u.h"
#include "playlist/formats/pls.h"
#include "playlist/formats/text_lines.h"
#include "playlist/formats/xspf.h"

namespace playlist::formats {

namespace {

// The buffer is written out once it reaches this size. The extra room reserved beside it covers
// the entry that pushes it past the limit.
constexpr size_t kFlushBytes = 256 * 1024;

std::string LowerExtension(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "/a.b/c" has no extension, while
    // "x.M3U" gives "m3u".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool ByExtension(std::string_view path, Format& format) {
    const std::string extension = LowerExtension(path);
    if (extension == "m3u")
        format = Format::M3u;
    else if (extension == "m3u8")
        format = Format::M3u8;
    else if (extension == "pls")
        format = Format::Pls;
    else if (extension == "xspf")
        format = Format::Xspf;
    else if (extension == "qpl")
        format = Format::Qpl;
    else
        return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Only the text is folded to lower case, so every prefix passed in must already be lower
        // case.
        if (c != prefix[i]) return false;
    }
    return true;
}

std::unique_ptr<FormatWriter> MakeWriter(Format format, const std::string& path) {
    switch (format) {
        case Format::M3u:
        case Format::M3u8:
            // M3U and PLS writers need the playlist's folder so they can write relative locations;
            // XSPF writes without it.
            return MakeM3uWriter(PlaylistFolder(path));
        case Format::Pls:
            return MakePlsWriter(PlaylistFolder(path));
        case Format::Xspf:
            return MakeXspfWriter();
        case Format::Qpl:
            break;
    }
    // There is no writer for Qpl, so WriteForeignPlaylist returns false for it.
    return nullptr;
}

// The first bytes of a regular file; empty when it cannot be read.
std::string ReadHead(const std::string& path) {
    constexpr qint64 kHeadBytes = 64;
    if (!kit::CanOpenForReading(path)) return {};
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kHeadBytes).toStdString();
}

void AppendCount(std::string& text, size_t count, const char* one, const char* many) {
    if (count == 0) return;
    if (text.back() != ':') text += ',';
    text += ' ' + std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

Format FormatForSave(std::string_view path) {
    Format format = Format::Qpl;
    // An unknown extension or no extension saves as Qpl.
    return ByExtension(path, format) ? format : Format::Qpl;
}

bool HasForeignPlaylistExtension(std::string_view path) {
    Format format = Format::Qpl;
    return ByExtension(path, format) && format != Format::Qpl;
}

Format FormatForLoad(std::string_view path, std::string_view head) {
    // A UTF-8 byte-order mark and any leading blank lines or spaces are skipped before the
    // signatures are compared.
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                             head.front() == '\n'))
        head.remove_prefix(1);
    if (StartsWithIgnoringCase(head, "<quorvel_playlist")) return Format::Qpl;
    if (StartsWithIgnoringCase(head, "#extm3u"))
        return LowerExtension(path) == "m3u" ? Format::M3u : Format::M3u8;
    if (StartsWithIgnoringCase(head, "[playlist]")) return Format::Pls;
    // Any XML prolog is taken as XSPF, whatever the file's extension.
    if (StartsWithIgnoringCase(head, "<?xml") || StartsWithIgnoringCase(head, "<playlist"))
        return Format::Xspf;
    Format format = Format::Qpl;
    // With no known signature, the extension decides, as when saving.
    return ByExtension(path, format) ? format : Format::Qpl;
}

void SkipCounts::Count(Skip skip) {
    switch (skip) {
        case Skip::WebAddress:
            ++webAddresses;
            break;
        case Skip::Missing:
            ++missing;
            break;
        case Skip::Folder:
            ++folders;
            break;
        case Skip::NotAFile:
            ++notFiles;
            break;
        case Skip::None:
            break;
    }
}

void SkipCounts::Add(const SkipCounts& other) {
    webAddresses += other.webAddresses;
    missing += other.missing;
    folders += other.folders;
    notFiles += other.notFiles;
}

ReadResult ReadEntries(std::string_view text, Format format) {
    switch (format) {
        case Format::M3u:
            // M3U and PLS pass true to DecodePlaylistText and M3U8 passes false. XSPF bytes go to
            // ReadXspf undecoded.
            return ReadM3u(DecodePlaylistText(text, true));
        case Format::M3u8:
            return ReadM3u(DecodePlaylistText(text, false));
        case Format::Pls:
            return ReadPls(DecodePlaylistText(text, true));
        case Format::Xspf:
            return ReadXspf(text);
        case Format::Qpl:
            break;
    }
    ReadResult result;
    result.error = "It is a Quorvel playlist.";
    return result;
}

LoadedPlaylist LoadForeignPlaylist(const std::string& path, Format format) {
    LoadedPlaylist loaded;
    std::string text;
    if (!kit::ReadTextFile(path, text)) {
        loaded.error = "The file cannot be read.";
        return loaded;
    }
    ReadResult read = ReadEntries(text, format);
    if (!read.ok()) {
        loaded.error = std::move(read.error);
        return loaded;
    }
    const std::string folder = PlaylistFolder(path);
    // Only XSPF locations are URI references that need percent-decoding.
    const bool uris = format == Format::Xspf;
    loaded.files.reserve(read.entries.size());
    for (const PlaylistEntry& entry : read.entries) {
        Resolved resolved = ResolveLocation(entry.location, folder, uris);
        if (resolved.skip == Skip::None)
            loaded.files.push_back(std::move(resolved.path));
        else
            loaded.skipped.Count(resolved.skip);
    }
    return loaded;
}

LoadedPlaylist LoadPlaylistFile(const std::string& path, Format& format) {
    // Only the first bytes tell the format; a .qpl is read by its own reader.
    format = FormatForLoad(path, ReadHead(path));
    // For a Qpl, the result is empty with no error; the format value returned tells the caller to
    // read the file itself.
    if (format == Format::Qpl) return {};
    return LoadForeignPlaylist(path, format);
}

bool WriteForeignPlaylist(const std::string& path, Format format, const EntrySource& rows) {
    std::unique_ptr<FormatWriter> writer = MakeWriter(format, path);
    if (!writer) return false;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    std::string text;
    text.reserve(kFlushBytes + 64 * 1024);
    bool ok = true;
    // Once a write fails, ok stays false, and each later flush only empties the buffer.
    auto flush = [&] {
        if (ok && !text.empty())
            ok = file.write(text.data(), static_cast<qint64>(text.size())) ==
                 static_cast<qint64>(text.size());
        text.clear();
    };
    const size_t count = rows.size();
    writer->Begin(text, count);
    // The loop stops at the first failed write rather than building the rest of the text.
    for (size_t i = 0; ok && i < count; ++i) {
        writer->Entry(text, i + 1, rows.at(i));
        if (text.size() >= kFlushBytes) flush();
    }
    writer->End(text, count);
    flush();
    if (!ok) {
        // Cancelling before the commit discards the new text, so the file at path is left as it
        // was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    // The commit puts the new file in place; its success is the result.
    return file.commit();
}

std::string SkipNotice(const SkipCounts& skipped) {
    const size_t total = skipped.total();
    if (total == 0) return {};
    // For three skipped entries the text reads "3 entries of the playlist were not added: 2
    // missing files, 1 folder.". AppendCount leaves out zero counts and puts commas between the
    // ones that remain.
    std::string text = std::to_string(total) + (total == 1 ? " entry" : " entries") +
                       " of the playlist " + (total == 1 ? "was" : "were") + " not added:";
    AppendCount(text, skipped.webAddresses, "web address (only files on this computer are played)",
                "web addresses (only files on this computer are played)");
    AppendCount(text, skipped.missing, "missing file", "missing files");
    AppendCount(text, skipped.folders, "folder", "folders");
    AppendCount(text, skipped.notFiles, "device or pipe", "devices or pipes");
    return text + ".";
}

std::string DisplayTitle(const EntryView& entry) {
    // With neither an artist nor a title, the result is empty.
    if (entry.artist.empty()) return std::string(entry.title);
    if (entry.title.empty()) return std::string(entry.artist);
    std::string title(entry.artist);
    title += " - ";
    title += entry.title;
    return title;
}

}  // namespace playlist::formats
