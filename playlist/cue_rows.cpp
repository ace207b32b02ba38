#include "playlist/cue_rows.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "playlist/cell_text.h"
#include "playlist/foreign_playlists.h"

namespace playlist {

namespace {

constexpr int kTitleCell = 2;
constexpr int kArtistCell = 3;
constexpr int kAlbumCell = 4;
constexpr int kLengthCell = 5;
constexpr int kGenreCell = 6;
constexpr int kTrackCell = 7;
constexpr int kYearCell = 8;
constexpr double kNsPerSecond = 1e9;

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    text.remove_prefix(text.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(tail[i])) return false;
    return true;
}

// The year of a REM DATE ("1997", "1997-05-01"); 0 when it does not start with one.
int YearOf(std::string_view date) {
    int year = 0;
    size_t digits = 0;
    while (digits < date.size() && digits < 4 && date[digits] >= '0' && date[digits] <= '9')
        year = year * 10 + (date[digits++] - '0');
    return digits == 4 ? year : 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool NamesImage(const formats::CueSheet& sheet, const std::string& image) {
    for (const formats::CueTrack& track : sheet.tracks)
        if (CleanFilePath(track.file) == image) return true;
    return false;
}

// A sheet beside an image under the image's own stem that names one file which is not
// there was written for the image before it was converted ("disc.wav" for "disc.flac"):
// its tracks are the image's.
bool AdoptSheet(formats::CueSheet& sheet, const std::string& image) {
    if (sheet.tracks.empty()) return false;
    const std::string named = sheet.tracks.front().file;
    for (const formats::CueTrack& track : sheet.tracks)
        if (track.file != named) return false;
    if (IsRegularFile(named)) return false;
    for (formats::CueTrack& track : sheet.tracks) track.file = image;
    return true;
}

// The .cue files of each folder and the images they name, kept while the folder does not
// change: adding a folder of thousands of files looks its sheets up once, not once a file.
class FolderSheets {
  public:
    // The sheets in `folder` that name `image`; `anySheet` tells whether the folder holds a
    // .cue file at all (most hold none, and their files need no look for one).
    std::vector<std::string> SheetsNaming(const std::string& folder, const std::string& image,
                                          bool& anySheet) {
        anySheet = false;
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0) return {};
        std::lock_guard lock(mutex_);
        Entry& entry = folders_[folder];
        if (!entry.read || entry.changed != info.st_mtim.tv_sec ||
            entry.changedNs != info.st_mtim.tv_nsec) {
            entry = Read(folder);
            entry.changed = info.st_mtim.tv_sec;
            entry.changedNs = info.st_mtim.tv_nsec;
        }
        anySheet = entry.anySheet;
        std::vector<std::string> sheets;
        for (const auto& [sheet, images] : entry.sheets)
            for (const std::string& named : images)
                if (named == image) sheets.push_back(sheet);
        return sheets;
    }

  private:
    struct Entry {
        bool read = false;
        bool anySheet = false;  // a .cue file, readable or not, damaged or not
        int64_t changed = 0;
        int64_t changedNs = 0;
        std::vector<std::pair<std::string, std::vector<std::string>>> sheets;
    };

    static Entry Read(const std::string& folder) {
        Entry entry;
        entry.read = true;
        // Name filters match without regard to case: "*.cue" finds "DISC.CUE" as well.
        const QDir dir(QString::fromStdString(folder));
        entry.anySheet = !dir.entryList({"*.cue"}, QDir::Files | QDir::Hidden | QDir::System)
                              .isEmpty();
        if (!entry.anySheet) return entry;
        const QStringList names = dir.entryList({"*.cue"}, QDir::Files | QDir::Hidden | QDir::Readable,
                                                QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            const std::string sheetPath = folder + "/" + name.toStdString();
            std::optional<formats::CueSheet> sheet = formats::ReadCueFile(sheetPath, nullptr);
            if (!sheet) continue;
            std::vector<std::string> images;
            for (const formats::CueTrack& track : sheet->tracks) {
                std::string image = CleanFilePath(track.file);
                if (images.empty() || images.back() != image) images.push_back(std::move(image));
            }
            entry.sheets.emplace_back(sheetPath, std::move(images));
        }
        return entry;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> folders_;
};

FolderSheets& Sheets() {
    static FolderSheets sheets;
    return sheets;
}

bool MayEmbedSheet(std::string_view path) {
    for (std::string_view extension : {".flac", ".wv", ".ape", ".tta"})
        if (EndsWithIgnoringCase(path, extension)) return true;
    return false;
}

// The sheet of an image: one beside it under its stem, then any in its folder that names
// it, then one embedded in it.
std::optional<formats::CueSheet> FindSheet(const std::string& path) {
    const std::string image = CleanFilePath(path);
    const size_t slash = image.rfind('/');
    const std::string folder = slash == 0 ? "/" : image.substr(0, slash);
    const size_t dot = image.rfind('.');
    const std::string stem = dot != std::string::npos && dot > slash ? image.substr(0, dot) : image;
    bool anySheet = false;
    const std::vector<std::string> naming = Sheets().SheetsNaming(folder, image, anySheet);
    // A folder without a .cue file (as listed when it last changed) holds no sheet beside
    // the image: its files are not looked for one by one.
    for (const std::string& candidate : {stem + ".cue", stem + ".CUE", image + ".cue"}) {
        if (!anySheet || !IsRegularFile(candidate)) continue;
        std::optional<formats::CueSheet> sheet = formats::ReadCueFile(candidate, nullptr);
        if (sheet && (NamesImage(*sheet, image) || AdoptSheet(*sheet, image))) return sheet;
    }
    for (const std::string& sheetPath : naming) {
        std::optional<formats::CueSheet> sheet = formats::ReadCueFile(sheetPath, nullptr);
        if (sheet && NamesImage(*sheet, image)) return sheet;
    }
    if (MayEmbedSheet(path)) return formats::ReadEmbeddedCueSheet(path);
    return std::nullopt;
}

struct ImageTags {
    CellTexts cells;
    double seconds = 0.0;
};

std::optional<ImageTags> ReadImageTags(const std::string& path, const TagReaderMaker& create) {
    std::unique_ptr<quorvel::TagReader> tags(create(path.c_str()));
    if (!tags) return std::nullopt;
    ImageTags read;
    read.cells = CellsFromTags(*tags, 0);
    read.seconds = tags->length();
    return read;
}

// A file the sheet names that is not there may have been converted ("disc.wav" to
// "disc.flac") after the sheet was written: the first file under its stem that a tag reader
// takes stands for it. `image` receives the file read.
std::optional<ImageTags> ReadNamedImage(const std::string& named, const TagReaderMaker& create,
                                        std::string& image) {
    image = named;
    if (IsRegularFile(named)) return ReadImageTags(named, create);
    const QFileInfo info(QString::fromStdString(named));
    const QStringList found = info.dir().entryList({info.completeBaseName() + ".*"},
                                                   QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : found) {
        if (name.endsWith(".cue", Qt::CaseInsensitive)) continue;
        image = info.dir().filePath(name).toStdString();
        if (std::optional<ImageTags> tags = ReadImageTags(image, create)) return tags;
    }
    image = named;
    return std::nullopt;
}

FileRows ReadSheetRows(const std::string& cuePath, const TagReaderMaker& create) {
    FileRows result;
    std::string error;
    std::optional<formats::CueSheet> sheet = formats::ReadCueFile(cuePath, &error);
    if (!sheet) {
        result.problem = LoadErrorText(cuePath, error);
        return result;
    }
    // Each file the sheet names is read once, however many tracks lie in it.
    std::string missing;
    std::vector<std::string> done;
    for (const formats::CueTrack& track : sheet->tracks) {
        if (std::find(done.begin(), done.end(), track.file) != done.end()) continue;
        done.push_back(track.file);
        std::string image;
        std::optional<ImageTags> tags = ReadNamedImage(track.file, create, image);
        if (!tags) {
            if (missing.empty()) missing = track.file;
            continue;
        }
        formats::CueSheet own = *sheet;
        for (formats::CueTrack& mine : own.tracks)
            if (mine.file == track.file) mine.file = image;
        std::vector<CellTexts> rows = CueTrackRows(own, image, tags->cells, tags->seconds);
        for (CellTexts& row : rows) result.rows.push_back(std::move(row));
    }
    if (!missing.empty())
        result.problem =
            LoadErrorText(cuePath, "The file it names is missing or unplayable:\n" +
                                       std::string(CutUtf8(missing, kMaxPathCellBytes)));
    return result;
}

}  // namespace

std::string CleanFilePath(const std::string& path) {
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath())
        .toStdString();
}

std::string TrackRowAddress(std::string_view path, playback::TrackRange range) {
    char bounds[48];
    std::snprintf(bounds, sizeof bounds, "%019" PRId64 "-%019" PRId64, range.startNs, range.endNs);
    std::string address(path);
    address += '\0';
    address += bounds;
    return address;
}

std::string_view RowFilePath(std::string_view pathCell) {
    const size_t nul = pathCell.find('\0');
    return nul == std::string_view::npos ? pathCell : pathCell.substr(0, nul);
}

std::optional<playback::TrackRange> RowTrackRange(std::string_view pathCell) {
    if (pathCell.find('\0') == std::string_view::npos) return std::nullopt;
    playback::TrackRange range;
    if (!playback::SplitTrackAddress(std::string(pathCell), nullptr, &range)) return std::nullopt;
    return range;
}

bool HasCueExtension(std::string_view path) {
    return EndsWithIgnoringCase(path, ".cue");
}

std::vector<ImageTrack> ImageTracksOf(const formats::CueSheet& sheet, const std::string& image,
                                      double imageSeconds) {
    std::vector<ImageTrack> tracks;
    const std::string wanted = CleanFilePath(image);
    for (const formats::CueTrack& track : sheet.tracks) {
        if (track.file != image && CleanFilePath(track.file) != wanted) continue;
        ImageTrack shown;
        // A sheet without titles (an embedded CUESHEET block holds none) still names its
        // tracks, so that no row reads empty.
        char number[32];
        std::snprintf(number, sizeof number, "Track %02d", track.number);
        shown.title = track.title.empty() ? std::string(number) : track.title;
        shown.artist = track.performer.empty() ? sheet.performer : track.performer;
        shown.album = sheet.title;
        shown.genre = track.genre.empty() ? sheet.genre : track.genre;
        shown.number = track.number;
        shown.year = YearOf(track.date.empty() ? sheet.date : track.date);
        const double end =
            track.endNs > 0 ? static_cast<double>(track.endNs) / kNsPerSecond : imageSeconds;
        shown.seconds = end - static_cast<double>(track.startNs) / kNsPerSecond;
        shown.range = {track.startNs, track.endNs};
        tracks.push_back(std::move(shown));
    }
    return tracks;
}

std::vector<ImageTrack> FindImageTracks(const std::string& path, double imageSeconds) {
    std::optional<formats::CueSheet> sheet = FindSheet(path);
    if (!sheet) return {};
    return ImageTracksOf(*sheet, path, imageSeconds);
}

std::vector<CellTexts> CueTrackRows(const formats::CueSheet& sheet, const std::string& image,
                                    const CellTexts& imageCells, double imageSeconds) {
    std::vector<CellTexts> rows;
    const std::string& path = imageCells[kPathCell].empty() ? image : imageCells[kPathCell];
    for (ImageTrack& track : ImageTracksOf(sheet, image, imageSeconds)) {
        CellTexts cells = imageCells;
        cells[kTitleCell] = std::move(track.title);
        cells[kArtistCell] = std::move(track.artist);
        cells[kAlbumCell] = std::move(track.album);
        cells[kTrackCell] = FormatOptionalNumber(track.number);
        cells[kYearCell] = FormatOptionalNumber(track.year);
        cells[kGenreCell] = std::move(track.genre);
        cells[kLengthCell] = FormatLength(track.seconds);
        cells[kPathCell] = TrackRowAddress(RowFilePath(path), track.range);
        rows.push_back(std::move(cells));
    }
    return rows;
}

FileRows ReadFileRows(const std::string& path, const TagReaderMaker& createTagger) {
    if (HasCueExtension(path)) return ReadSheetRows(path, createTagger);
    FileRows result;
    std::optional<ImageTags> tags = ReadImageTags(path, createTagger);
    if (!tags) return result;
    if (std::optional<formats::CueSheet> sheet = FindSheet(path))
        result.rows = CueTrackRows(*sheet, path, tags->cells, tags->seconds);
    if (result.rows.empty()) result.rows.push_back(std::move(tags->cells));
    return result;
}

std::string CueImagePath(const std::string& cuePath) {
    std::optional<formats::CueSheet> sheet = formats::ReadCueFile(cuePath, nullptr);
    if (!sheet || sheet->tracks.empty()) return {};
    return CleanFilePath(sheet->tracks.front().file);
}

}  // namespace playlist
