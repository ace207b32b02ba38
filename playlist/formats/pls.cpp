/*
 * Reads and writes PLS playlists. ReadPls walks the nonblank lines, notes whether it is inside a
 * "[playlist]" section, and hands each trimmed key and value there to ReadKey, which files them
 * under their entry number in an ordered map. Numbers that got a FileN are then returned in
 * ascending order. PlsWriter is driven through Begin, one Entry per row, then End: the header,
 * three keys per entry, then the count and version.
 */
#include "playlist/formats/pls.h"

#include <map>

#include "playlist/formats/locations.h"
#include "playlist/formats/text_lines.h"

namespace playlist::formats {

namespace {

// The prefix must be lowercase, because only the letters of `text` are folded: "[playlist]"
// matches "[PlayList]" and also "[playlist]x".
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

struct Numbered {
    PlaylistEntry entry;
    // Set only by a FileN key; a number seen only in TitleN or LengthN keeps a slot that ReadPls
    // drops.
    bool hasFile = false;
};

// Files one key of the section into `entries`; keys are "FileN", "TitleN", "LengthN" in
// any case.
void ReadKey(std::string_view key, std::string_view value, std::map<int, Numbered>& entries) {
    for (std::string_view name : {"file", "title", "length"}) {
        if (!StartsWithIgnoringCase(key, name)) continue;
        // The rest of the key must be a whole decimal number: "File3" gives 3, while "File",
        // "FileX" or "File-1" give 0 or less and the key is dropped. A repeated key overwrites the
        // earlier value.
        const int number = ParseInt(key.substr(name.size()), 0);
        if (number <= 0) return;
        Numbered& slot = entries[number];
        if (name == "file") {
            slot.entry.location = std::string(value);
            slot.hasFile = true;
        } else if (name == "title") {
            slot.entry.title = std::string(value);
        } else {
            // Any negative or unparsable length becomes -1, e.g. "-5" and "abc" both give -1.
            slot.entry.seconds = std::max(ParseInt(value, -1), -1);
        }
        return;
    }
}

class PlsWriter : public FormatWriter {
  public:
    explicit PlsWriter(std::string folder) : folder_(std::move(folder)) {}
    void Begin(std::string& out, size_t) override { out += "[playlist]\n"; }
    void Entry(std::string& out, size_t number, const EntryView& entry) override {
        const std::string n = std::to_string(number);
        out += "File" + n + "=" + LineLocation(entry.path, folder_) + "\n";
        out += "Title" + n + "=" + OneLine(DisplayTitle(entry)) + "\n";
        out += "Length" + n + "=" + std::to_string(entry.seconds) + "\n";
    }
    void End(std::string& out, size_t count) override {
        out += "NumberOfEntries=" + std::to_string(count) + "\nVersion=2\n";
    }

  private:
    std::string folder_;
};

}  // namespace

ReadResult ReadPls(std::string_view text) {
    ReadResult result;
    std::map<int, Numbered> entries;
    bool seen = false, inside = false;
    for (std::string_view line : NonBlankLines(text)) {
        if (line.front() == '[') {
            // Any other section header ends the playlist section, so keys under it are ignored
            // until a "[playlist]" header comes again.
            inside = StartsWithIgnoringCase(line, "[playlist]");
            seen = seen || inside;
            continue;
        }
        if (!inside || line.front() == ';' || line.front() == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        ReadKey(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)), entries);
    }
    if (!seen) {
        result.error = "It has no [playlist] section.";
        return result;
    }
    // The map orders by number, so File3 written before File1 still reads 1 then 3.
    for (auto& [number, slot] : entries)
        if (slot.hasFile) result.entries.push_back(std::move(slot.entry));
    return result;
}

std::unique_ptr<FormatWriter> MakePlsWriter(std::string folder) {
    return std::make_unique<PlsWriter>(std::move(folder));
}

}  // namespace playlist::formats
