/*
 * Collects the files an add refused (rows without cells) and turns them into a message box.
 * Note(rows) passes each such row to Note(path), which counts every one but keeps only the first
 * kNamesKept paths; RefusedNoticeText then lists those kept, each cut to kMaxPathBytes without
 * splitting a UTF-8 character, and counts the rest.
 */
#include "playlist/refused_files.h"

#include "kit/ui_services.h"
#include "playlist/row_reader.h"
#include "playlist/row_store.h"

namespace playlist {

namespace {
// A path longer than this is cut in the box, so that a few names always fit on screen.
constexpr size_t kMaxPathBytes = 512;
}  // namespace

int RefusedFiles::Note(const std::vector<ReadRow>& rows) {
    int noted = 0;
    for (const ReadRow& row : rows) {
        if (row.cells) continue;
        Note(row.path);
        ++noted;
    }
    return noted;
}

int CountRefused(const std::vector<ReadRow>& rows) {
    int count = 0;
    for (const ReadRow& row : rows)
        if (!row.cells) ++count;
    return count;
}

void RefusedFiles::Note(const std::string& path) {
    ++count_;
    // With 7 refused files, count_ reaches 7 while firstPaths_ holds the first 5.
    if (firstPaths_.size() < kNamesKept) firstPaths_.push_back(path);
}

void RefusedFiles::Clear() {
    count_ = 0;
    firstPaths_.clear();
}

std::string RefusedTitleText(size_t count) {
    return "| " + std::to_string(count) + (count == 1 ? " file" : " files") +
           " could not be added";
}

std::string RefusedNoticeText(const RefusedFiles& refused) {
    const size_t count = refused.count();
    std::string text = count == 1 ? std::string("1 file could not be added: no plugin reads it, or it "
                                                "cannot be read.\n")
                                  : std::to_string(count) +
                                        " files could not be added: no plugin reads them, or "
                                        "they cannot be read.\n";
    for (const std::string& path : refused.firstPaths())
        text += "\n" + std::string(CutUtf8(path, kMaxPathBytes));
    // Continuing that case: 5 path lines, then "and 2 more"; nothing is added when every path was
    // kept.
    if (count > refused.firstPaths().size())
        text += "\nand " + std::to_string(count - refused.firstPaths().size()) + " more";
    return text;
}

void ShowRefusedNotice(QWidget* owner, const RefusedFiles& refused) {
    // No refused file, no box.
    if (refused.count() == 0) return;
    kit::Ui().MessageBox(owner, "Quorvel", RefusedNoticeText(refused));
}

}  // namespace playlist
