#include "playlist/foreign_playlists.h"

#include <cstdlib>

#include "kit/ui_services.h"
#include "playlist/cue_rows.h"
#include "playlist/formats/text_lines.h"
#include "playlist/playlist_writer.h"

namespace playlist {

namespace {

constexpr int kTitleCell = 2;
constexpr int kArtistCell = 3;
constexpr int kLengthCell = 5;
// Messages hold at most this many bytes of a path or reason.
constexpr size_t kMaxMessageBytes = 2048;

// "m:ss" (minutes uncapped) as seconds; -1 for a cell that holds no length.
int Seconds(std::string_view cell) {
    const size_t colon = cell.find(':');
    if (colon == std::string_view::npos || colon == 0) return -1;
    const int minutes = formats::ParseInt(cell.substr(0, colon), -1);
    const int seconds = formats::ParseInt(cell.substr(colon + 1), -1);
    if (minutes < 0 || seconds < 0 || minutes > 0x7FFFFFFF / 60 - 1) return -1;
    const int total = minutes * 60 + seconds;
    return total > 0 ? total : -1;
}

class RowEntries : public formats::EntrySource {
  public:
    explicit RowEntries(const RowStore& rows) : rows_(rows) {}
    size_t size() const override { return static_cast<size_t>(rows_.size()); }
    formats::EntryView at(size_t index) const override {
        const int row = static_cast<int>(index);
        // Other programs' lists name files: a track of an image stands there as its image.
        return {RowFilePath(rows_.cell(row, kPathCell)), rows_.cell(row, kTitleCell),
                rows_.cell(row, kArtistCell), Seconds(rows_.cell(row, kLengthCell))};
    }

  private:
    const RowStore& rows_;
};

}  // namespace

bool WritePlaylistAs(const std::string& path, const RowStore& rows) {
    const formats::Format format = formats::FormatForSave(path);
    if (format == formats::Format::Qpl) return WritePlaylistFile(path, rows);
    return formats::WriteForeignPlaylist(path, format, RowEntries(rows));
}

void ShowSkipNotice(QWidget* owner, const formats::SkipCounts& skipped) {
    const std::string text = formats::SkipNotice(skipped);
    if (!text.empty()) kit::Ui().MessageBox(owner, "Quorvel", text);
}

std::string LoadErrorText(const std::string& path, const std::string& reason) {
    std::string text(CutUtf8("Quorvel was unable to load:\n" + path, kMaxMessageBytes));
    if (!reason.empty()) text += "\n" + std::string(CutUtf8(reason, kMaxMessageBytes));
    return text;
}

}  // namespace playlist
