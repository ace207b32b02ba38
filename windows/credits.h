// The credits of the About window and how they scroll: the lines move up one pixel per
// frame from just below the visible area, gaps between blocks, a long gap before the
// closing lines; once the last line is well above the top the list fades out and starts
// again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace windows {

inline constexpr int kCreditsLineCount = 98;

// What the first lines say about this build.
struct BuildInfo {
    std::string version;    // "0.2.0 (x86_64)", as the version box shows it
    std::string timestamp;  // "Dec 15 2026 17:00:00"
    std::string revision;   // the 40-digit source commit
};

// The credits, one entry per line; an empty line is a gap.
std::array<std::string, kCreditsLineCount> CreditsText(const BuildInfo& build);

// The text drawn for `line` while the Ctrl key is held: two lines have a second meaning.
std::string_view AlternativeCreditsLine(std::string_view line);

// The animation state of the scrolling credits, one Layout and one Animate per frame.
class CreditsScroll {
  public:
    // Vertical room the lines are drawn in; a line is drawn while its top is within
    // -kLineHeight..kVisibleHeight.
    static constexpr int kLineHeight = 16;
    static constexpr int kVisibleHeight = 210;

    struct PlacedLine {
        int index = 0;  // into the credits
        int top = 0;    // pixels from the top of the image
    };

    // `gapAt[i]` is true for the gaps of the credits.
    explicit CreditsScroll(std::vector<bool> gapAt);

    // The lines to draw this frame with their tops. The first frame after a reset also
    // fixes where the list ends.
    std::vector<PlacedLine> Layout();
    // Moves the list one pixel up, or fades it once it has passed its end.
    void Animate();
    // Back to the state of a fresh opening.
    void Reset();

    int alpha() const { return alpha_; }
    int32_t offset() const { return offset_; }
    int32_t end() const { return end_; }

  private:
    std::vector<bool> gapAt_;
    int lastGap_ = -1;
    int alpha_ = 255;
    int32_t offset_ = 0;  // s: pixels scrolled
    int32_t end_ = 0;     // E: the offset at which the fade starts
    bool firstFrame_ = true;
};

}  // namespace windows
