/*
 * Holds the About window's credits text and works out, frame by frame, where each line is drawn.
 * CreditsText copies the compiled-in lines and fills the three build lines. CreditsScroll takes
 * one gap flag per line. Each frame, Layout places the visible lines for the current scroll
 * offset. Animate then either moves the offset one pixel or, once past the end fixed by the first
 * Layout after a reset, lowers the alpha until the list restarts.
 */
#include "windows/credits.h"

namespace windows {

namespace {

// The lines as compiled in; the three build lines are filled in by CreditsText.
constexpr std::array<std::string_view, kCreditsLineCount> kCredits = {
    "Quorvel",
    "",  // version, filled in below
    "",  // build timestamp, filled in below
    "",  // source revision, filled in below
    "",
    "Developed by:",
    "The Quorvel developers",
    "",
    "Graphical interface:",
    "Qt 6 by The Qt Company",
    "and the Qt Project",
    "",
    "Decoding:",
    "libFLAC, libvorbis, opusfile by Xiph.Org",
    "mpg123 by Michael Hipp and Thomas Orgis",
    "",
    "More audio formats:",
    "libsndfile by Erik de Castro Lopo",
    "WavPack by David Bryant, and FFmpeg",
    "",
    "Tags and embedded pictures:",
    "TagLib by Scott Wheeler",
    "and the TagLib contributors",
    "",
    "File checksums:",
    "OpenSSL by the OpenSSL Project",
    "for the SHA-1 of each track",
    "",
    "Sample-rate conversion:",
    "libsoxr by Rob Sykes",
    "based on the SoX resampler",
    "",
    "ALSA output:",
    "alsa-lib by the ALSA project",
    "Jaroslav Kysela and contributors",
    "",
    "PulseAudio output:",
    "libpulse by the PulseAudio developers",
    "which also reaches PipeWire",
    "",
    "Compression:",
    "zlib by Jean-loup Gailly and Mark Adler",
    "",
    "Theme archives:",
    "minizip by Gilles Vollant",
    "and Mathias Svensson",
    "",
    "PNG images:",
    "libpng by the PNG Development Group",
    "Glenn Randers-Pehrson and contributors",
    "",
    "JPEG cover art:",
    "libjpeg-turbo by the libjpeg-turbo Project",
    "based on the work of the Independent JPEG Group",
    "",
    "Desktop media controls:",
    "D-Bus by freedesktop.org",
    "and the MPRIS media player interface",
    "",
    "Fonts:",
    "Liberation fonts by Red Hat",
    "DejaVu fonts by the DejaVu team",
    "",
    "Build system:",
    "CMake by Kitware",
    "Ninja by Evan Martin and contributors",
    "",
    "Compilers:",
    "GCC by the GNU Project",
    "Clang and libFuzzer by the LLVM Project",
    "",
    "Tests and benchmarks:",
    "GoogleTest by Google",
    "Google Benchmark by Google",
    "AddressSanitizer and ThreadSanitizer",
    "",
    "Test tones:",
    "LAME, the FLAC encoder of libFLAC",
    "and the ffmpeg and wavpack tools",
    "",
    "Operating system:",
    "Debian GNU/Linux",
    "and the Linux kernel",
    "",
    "Thanks to:",
    "the authors of every library above",
    "the people who keep Debian running",
    "everyone who tried the early versions",
    "everyone who reported a bug",
    "everyone who suggested a feature",
    "and you, for listening",
    "",
    "Contact:",
    "https://quorvel.example.org/",
    "Send bug reports through the website",
    "",
    "Quorvel",
    "Copyright (c) 2026 The Quorvel developers",
};

// This runs at compile time, so adding or removing an empty line without changing the assertion
// below stops the build.
constexpr int CountGaps() {
    int gaps = 0;
    for (std::string_view line : kCredits) gaps += line.empty() ? 1 : 0;
    return gaps;
}
// Three build lines are empty here; the gaps are the other 23.
static_assert(CountGaps() == 23 + 3, "the credits hold 23 gaps");

constexpr std::string_view kProductLine = "Quorvel";
constexpr std::string_view kDeveloperLine = "The Quorvel developers";

// Where the first line starts, below the visible area, and how far each kind of line
// moves the next one down.
constexpr int kStartTop = 178;
constexpr int kGapAdvance = 32;
constexpr int kLastGapAdvance = 150;
constexpr int kLineAdvance = 16;
constexpr int kClosingLineAdvance = 32;
// The fade starts once the last line is this far above the top of the image.
constexpr int kEndMargin = 105;
constexpr int kEndBase = 388;
constexpr int kRestartOffset = -32;
constexpr int kSlowFadeFloor = 221;
constexpr int kFastFadeStep = 20;

}  // namespace

std::array<std::string, kCreditsLineCount> CreditsText(const BuildInfo& build) {
    std::array<std::string, kCreditsLineCount> lines;
    for (int i = 0; i < kCreditsLineCount; ++i) lines[i] = std::string(kCredits[i]);
    lines[1] = "Version: " + build.version;
    lines[2] = "Build timestamp: " + build.timestamp;
    lines[3] = "Source revision: " + build.revision;
    return lines;
}

std::string_view AlternativeCreditsLine(std::string_view line) {
    if (line == kProductLine) return "Quorvel: every track in its place";
    if (line == kDeveloperLine) return "A few people who like their music in order";
    return line;
}

CreditsScroll::CreditsScroll(std::vector<bool> gapAt) : gapAt_(std::move(gapAt)) {
    // With no gap at all, lastGap_ stays -1 and every line then takes the closing advance.
    for (int i = 0; i < static_cast<int>(gapAt_.size()); ++i)
        if (gapAt_[i]) lastGap_ = i;
}

std::vector<CreditsScroll::PlacedLine> CreditsScroll::Layout() {
    std::vector<PlacedLine> placed;
    int32_t top = kStartTop - offset_;
    int32_t advances = 0;
    for (int i = 0; i < static_cast<int>(gapAt_.size()); ++i) {
        int advance;
        if (gapAt_[i])
            advance = i == lastGap_ ? kLastGapAdvance : kGapAdvance;
        else
            advance = i < lastGap_ ? kLineAdvance : kClosingLineAdvance;
        top += advance;
        advances += advance;
        if (gapAt_[i]) continue;
        // Lines outside the drawable band are skipped, but their advances still count, so end_
        // covers the whole list.
        if (top >= -kLineHeight && top <= kVisibleHeight) placed.push_back({i, top});
    }
    if (firstFrame_) {
        // At offset 0 the end is the sum of all advances plus 388 - 105 = 283.
        end_ = kEndBase - offset_ + advances - kEndMargin;
        firstFrame_ = false;
    }
    return placed;
}

void CreditsScroll::Animate() {
    // While the list fades, the offset does not change, so the list stands still. From 255 the
    // alpha drops by 1 down to 220, then by 20 through 200, 180 and so on to 20 and 0. Below 1,
    // the list restarts.
    if (end_ < offset_) {
        alpha_ -= alpha_ >= kSlowFadeFloor ? 1 : kFastFadeStep;
        if (alpha_ < 1) {
            alpha_ = 255;
            // Restarting does not set firstFrame_, so end_ stays as it was fixed. Because the list
            // starts 32 pixels lower, the second pass scrolls 32 pixels further before it fades.
            offset_ = kRestartOffset;
        }
        return;
    }
    ++offset_;
}

void CreditsScroll::Reset() {
    alpha_ = 255;
    offset_ = 0;
    end_ = 0;
    firstFrame_ = true;
}

}  // namespace windows
