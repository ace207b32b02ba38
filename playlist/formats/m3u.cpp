/*
 * Reads M3U text into entries and writes the extended form. ReadM3u goes through the non-blank
 * lines: an #EXTINF line fills a pending entry, and the next line that is not a comment gives that
 * entry its location and completes it. The writer puts a header first, then an #EXTINF line and a
 * location line for each row.
 */
#include "playlist/formats/m3u.h"

#include "playlist/formats/locations.h"
#include "playlist/formats/text_lines.h"

namespace playlist::formats {

namespace {

constexpr std::string_view kExtInf = "#EXTINF:";

// "#EXTINF:123,Artist - Title" (attributes some programs put after the seconds are
// skipped with them).
void ReadExtInf(std::string_view line, PlaylistEntry& next) {
    line.remove_prefix(kExtInf.size());
    const size_t comma = line.find(',');
    std::string_view seconds = line.substr(0, comma);
    // Attributes after the seconds end at the first blank, so "123 tvg-id=x,Title" gives the
    // seconds "123".
    seconds = seconds.substr(0, seconds.find_first_of(" \t"));
    next.seconds = ParseInt(seconds, -1);
    // Any negative length, such as the -1 some programs write for a stream, becomes the "not
    // given" value -1.
    if (next.seconds < 0) next.seconds = -1;
    next.title =
        comma == std::string_view::npos ? std::string() : std::string(line.substr(comma + 1));
}

class M3uWriter : public FormatWriter {
  public:
    explicit M3uWriter(std::string folder) : folder_(std::move(folder)) {}
    void Begin(std::string& out, size_t) override { out += "#EXTM3U\n"; }
    void Entry(std::string& out, size_t, const EntryView& entry) override {
        out += kExtInf;
        // An unknown length is written as "#EXTINF:-1,".
        out += std::to_string(entry.seconds);
        out += ',';
        out += OneLine(DisplayTitle(entry));
        out += '\n';
        out += LineLocation(entry.path, folder_);
        out += '\n';
    }
    void End(std::string&, size_t) override {}

  private:
    std::string folder_;
};

}  // namespace

ReadResult ReadM3u(std::string_view text) {
    ReadResult result;
    PlaylistEntry next;
    for (std::string_view line : NonBlankLines(text)) {
        if (line.front() == '#') {
            // Comment lines other than #EXTINF are dropped. A second #EXTINF before a location
            // overwrites the first one's seconds and title.
            if (line.substr(0, kExtInf.size()) == kExtInf) ReadExtInf(line, next);
            continue;
        }
        next.location = std::string(line);
        result.entries.push_back(std::move(next));
        // After the move, the entry is reset, so an #EXTINF describes only the location that
        // follows it.
        next = PlaylistEntry();
    }
    return result;
}

std::unique_ptr<FormatWriter> MakeM3uWriter(std::string folder) {
    return std::make_unique<M3uWriter>(std::move(folder));
}

}  // namespace playlist::formats
