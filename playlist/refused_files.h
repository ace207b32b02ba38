// Files an add could not make rows of: no plugin reads them, they cannot be read, or they
// are empty. They are counted where read rows are appended, so that drops, forwarded files
// and the file tasks all tell the user instead of leaving the list short in silence.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace playlist {

struct ReadRow;

// The rows of `rows` without cells: files that will not be added.
int CountRefused(const std::vector<ReadRow>& rows);

// The files of one task that were not added: how many, and the first few paths in order.
class RefusedFiles {
  public:
    // Only this many names are kept; the box lists them and counts the rest.
    static constexpr size_t kNamesKept = 5;

    // Notes the rows of `rows` without cells; returns how many there were.
    int Note(const std::vector<ReadRow>& rows);
    void Note(const std::string& path);
    size_t count() const { return count_; }
    const std::vector<std::string>& firstPaths() const { return firstPaths_; }
    void Clear();

  private:
    size_t count_ = 0;
    std::vector<std::string> firstPaths_;
};

// "| N files could not be added" (one file: "| 1 file could not be added").
std::string RefusedTitleText(size_t count);
// The box's text: the count and the first paths, one a line, "and N more" for the rest.
std::string RefusedNoticeText(const RefusedFiles& refused);
// The box, on the UI thread; nothing when no file was refused.
void ShowRefusedNotice(QWidget* owner, const RefusedFiles& refused);

}  // namespace playlist
