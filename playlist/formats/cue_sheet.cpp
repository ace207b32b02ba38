// Parsing cue text. A sheet is read line by line; each line is a keyword and its values.
// Lines that make no sense where they stand are ignored, so a damaged sheet gives what can
// be read of it.
#include "playlist/formats/cue_sheet.h"

#include <QString>
#include <cctype>
#include <charconv>
#include <vector>

#include "playlist/formats/cue_parsing.h"
#include "playlist/formats/text_lines.h"

namespace playlist::formats {
namespace {

constexpr int64_t kFramesPerSecond = 75;
constexpr int64_t kNsPerSecond = 1'000'000'000;
// A CD holds at most 99 tracks; a sheet of a long recording may have a few hundred.
constexpr size_t kMaxTracks = 10'000;
constexpr int64_t kMaxMinutes = 100'000;

// A track being read: it counts once it has an INDEX 01.
struct PendingTrack {
    CueTrack track;
    bool audio = false;
    bool hasStart = false;
    bool hasFile = false;
    int64_t exactStartNs = -1;  // "REM QUORVEL_INDEX01" of an embedded FLAC sheet
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void TrimBlanks(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
}

// The next word of `rest`, which loses it.
std::string_view NextWord(std::string_view& rest) {
    TrimBlanks(rest);
    size_t end = rest.find_first_of(" \t");
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    TrimBlanks(rest);
    return word;
}

// A value that may be quoted: up to the closing quote (or the line's end when it is
// missing); unquoted, the whole rest, since writers that leave out quotes also leave in
// the spaces.
std::string Value(std::string_view rest) {
    TrimBlanks(rest);
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        const size_t end = rest.find('"');
        if (end != std::string_view::npos) rest = rest.substr(0, end);
    }
    return std::string(OneLine(rest));
}

// FILE "name" TYPE; the type may be missing, and so may the quotes.
std::string FileName(std::string_view rest) {
    TrimBlanks(rest);
    if (!rest.empty() && rest.front() == '"') return Value(rest);
    const size_t lastBlank = rest.find_last_of(" \t");
    if (lastBlank != std::string_view::npos) {
        const std::string_view type = rest.substr(lastBlank + 1);
        for (std::string_view known : {"WAVE", "MP3", "AIFF", "BINARY", "MOTOROLA", "FLAC"})
            if (EqualsNoCase(type, known)) return Value(rest.substr(0, lastBlank));
    }
    return Value(rest);
}

bool ParseNumber(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// MM:SS:FF as nanoseconds, rounded to the nearest; -1 when malformed.
int64_t ParseTime(std::string_view text) {
    int64_t parts[3];
    for (int i = 0; i < 3; ++i) {
        const size_t colon = i < 2 ? text.find(':') : text.size();
        if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), parts[i]))
            return -1;
        text.remove_prefix(i < 2 ? colon + 1 : colon);
    }
    if (parts[0] > kMaxMinutes || parts[1] >= 60 || parts[2] >= kFramesPerSecond) return -1;
    const int64_t frames = (parts[0] * 60 + parts[1]) * kFramesPerSecond + parts[2];
    return (frames * kNsPerSecond + kFramesPerSecond / 2) / kFramesPerSecond;
}

// "REM QUORVEL_INDEX01 <sample> <rate>": an exact start, written by the tags plugin for an
// embedded FLAC sheet whose INDEX 01 falls between two frames.
int64_t ParseExactStart(std::string_view rest) {
    int64_t sample = 0, rate = 0;
    if (!ParseNumber(NextWord(rest), sample) || !ParseNumber(NextWord(rest), rate)) return -1;
    if (rate <= 0 || rate > 10'000'000 || sample / rate > kMaxMinutes * 60) return -1;
    return sample / rate * kNsPerSecond + (sample % rate * kNsPerSecond + rate / 2) / rate;
}

class Parser {
  public:
    Parser(const std::string& folder, bool embedded) : folder_(folder), embedded_(embedded) {}

    void Line(std::string_view line);
    CueSheet Finish();

  private:
    void Rem(std::string_view rest);
    void Index(std::string_view rest);
    void StartTrack(std::string_view rest);
    void CommitTrack();
    const std::string& Resolved(const std::string& name);

    const std::string& folder_;
    const bool embedded_;
    CueSheet sheet_;
    std::string file_;
    bool hasFile_ = false;
    std::optional<PendingTrack> track_;
    // The last FILE name resolved: each costs a few looks at the disk, and tracks come in
    // runs of one file.
    std::string lastName_, lastResolved_;
};

void Parser::Line(std::string_view line) {
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    auto is = [&](std::string_view name) { return EqualsNoCase(keyword, name); };
    if (is("REM")) return Rem(rest);
    if (is("FILE")) {
        const std::string name = FileName(rest);
        file_ = name;
        hasFile_ = !name.empty();
        return;
    }
    if (is("TRACK")) return StartTrack(rest);
    if (is("INDEX")) return Index(rest);
    CueTrack* track = track_ ? &track_->track : nullptr;
    if (is("TITLE"))
        (track ? track->title : sheet_.title) = Value(rest);
    else if (is("PERFORMER"))
        (track ? track->performer : sheet_.performer) = Value(rest);
    else if (is("SONGWRITER") && track)
        track->songwriter = Value(rest);
    else if (is("ISRC") && track)
        track->isrc = Value(rest);
}

void Parser::Rem(std::string_view rest) {
    const std::string_view key = NextWord(rest);
    CueTrack* track = track_ ? &track_->track : nullptr;
    if (EqualsNoCase(key, "DATE"))
        (track ? track->date : sheet_.date) = Value(rest);
    else if (EqualsNoCase(key, "GENRE"))
        (track ? track->genre : sheet_.genre) = Value(rest);
    else if (EqualsNoCase(key, "QUORVEL_INDEX01") && track_)
        track_->exactStartNs = ParseExactStart(rest);
}

void Parser::Index(std::string_view rest) {
    int64_t number = 0;
    if (!track_ || !ParseNumber(NextWord(rest), number) || number != 1) return;
    const int64_t start = ParseTime(NextWord(rest));
    if (start < 0) return;
    // A track's INDEX 00 may stand in the file before its own: the track plays from the
    // file its INDEX 01 is in.
    track_->track.startNs = start;
    track_->track.file = file_;
    track_->hasFile = hasFile_;
    track_->hasStart = true;
}

void Parser::StartTrack(std::string_view rest) {
    CommitTrack();
    track_.emplace();
    int64_t number = 0;
    if (ParseNumber(NextWord(rest), number) && number <= 999)
        track_->track.number = static_cast<int>(number);
    track_->audio = EqualsNoCase(NextWord(rest), "AUDIO");
}

void Parser::CommitTrack() {
    if (!track_) return;
    PendingTrack pending = std::move(*track_);
    track_.reset();
    if (!pending.audio || !pending.hasStart || sheet_.tracks.size() >= kMaxTracks) return;
    if (!pending.hasFile && !embedded_) return;
    CueTrack& track = pending.track;
    if (pending.exactStartNs >= 0) track.startNs = pending.exactStartNs;
    if (!embedded_) track.file = Resolved(track.file);
    // A track that starts before the one ahead of it in the same file overlaps it: the
    // sheet is damaged there, and the earlier track keeps its stretch.
    if (!sheet_.tracks.empty()) {
        const CueTrack& previous = sheet_.tracks.back();
        if (previous.file == track.file && track.startNs <= previous.startNs) return;
    }
    sheet_.tracks.push_back(std::move(track));
}

const std::string& Parser::Resolved(const std::string& name) {
    if (lastResolved_.empty() || name != lastName_) {
        lastName_ = name;
        lastResolved_ = ResolveCueFileName(name, folder_);
    }
    return lastResolved_;
}

CueSheet Parser::Finish() {
    CommitTrack();
    for (size_t i = 0; i < sheet_.tracks.size(); ++i) {
        CueTrack& track = sheet_.tracks[i];
        if (i + 1 < sheet_.tracks.size() && sheet_.tracks[i + 1].file == track.file)
            track.endNs = sheet_.tracks[i + 1].startNs;
        if (track.performer.empty()) track.performer = sheet_.performer;
        if (track.date.empty()) track.date = sheet_.date;
        if (track.genre.empty()) track.genre = sheet_.genre;
    }
    return std::move(sheet_);
}

// UTF-16 sheets (with their byte-order mark) are written by some Windows rippers.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes) {
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) return std::nullopt;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b)));
    }
    return QString::fromStdU16String(units).toStdString();
}

}  // namespace

std::optional<CueSheet> ParseCueText(std::string_view bytes, const std::string& sheetFolder,
                                     bool embedded, std::string* error) {
    auto fail = [error](const char* reason) {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (bytes.size() > kCueSheetSizeLimit) return fail("The cue sheet is too large.");
    const std::optional<std::string> wide = Utf16ToUtf8(bytes);
    const std::string text = wide ? *wide : DecodePlaylistText(bytes, true);
    Parser parser(sheetFolder, embedded);
    for (std::string_view line : NonBlankLines(text)) parser.Line(line);
    CueSheet sheet = parser.Finish();
    if (sheet.tracks.empty()) return fail("The cue sheet has no audio track.");
    return sheet;
}

std::optional<CueSheet> ParseCueSheet(std::string_view bytes, const std::string& sheetFolder,
                                      std::string* error) {
    return ParseCueText(bytes, sheetFolder, false, error);
}

}  // namespace playlist::formats
