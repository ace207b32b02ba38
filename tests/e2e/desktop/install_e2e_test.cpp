// `cmake --install` into a temporary prefix: the tree a desktop expects (a command in bin/,
// the desktop entry, the icons) and an installed player that finds its plugins and theme
// from wherever it was put, opening files as the desktop entry asks it to.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "session_bus.h"
#include "text_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace desktop_test {
namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;

constexpr int kRate = 44100;

class InstallEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        prefix_ = root_ / "prefix";
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Named by its component, the install keeps its list of files apart from the
        // build's install_manifest.txt, which stays the list of the user's own install.
        install.start(QUORVEL_CMAKE_COMMAND,
                      {"--install", QUORVEL_BUILD_DIR, "--component", "Unspecified", "--prefix",
                       QString::fromStdString(prefix_.string())});
        ASSERT_TRUE(install.waitForFinished(kGuardMs));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    // Waits until the output has written at least `frames` frames; returns what it holds.
    WavContent WaitForFrames(const fs::path& wav, size_t frames) {
        WavContent content;
        for (int waited = 0; waited < kGuardMs; waited += 20) {
            content = ReadWav(wav.string(), Trailing::kRead);
            if (content.channels > 0 && content.samples.size() / content.channels >= frames) break;
            QThread::msleep(20);
        }
        return content;
    }

    fs::path prefix_;
};

TEST_F(InstallEndToEnd, InstallsTheDesktopEntryIconsAndACommandThatFindsItsProgramFolder) {
    const fs::path command = prefix_ / "bin" / "quorvel";
    ASSERT_TRUE(fs::is_symlink(command));
    EXPECT_TRUE(fs::path(fs::read_symlink(command)).is_relative());
    const fs::path folder = fs::canonical(command).parent_path();
    for (const char* part :
         {"plugins/flac.so", "plugins/mpeg.so", "plugins/tags.so", "plugins/wavefile.so",
          "themes/mask.quorvel_theme", "license.txt", "changelog.txt", "documentation.txt"})
        EXPECT_TRUE(fs::is_regular_file(folder / part)) << part;

    const fs::path entry = prefix_ / "share/applications/quorvel.desktop";
    const std::string text = ReadText(entry);
    // The entry as the source holds it; its MIME types are checked against the player's
    // format table by the desktop unit tests.
    EXPECT_EQ(text, ReadText(QUORVEL_SOURCE_DIR "/desktop/quorvel.desktop"));
    EXPECT_NE(text.find("\nMimeType=audio/aac;audio/flac;"), std::string::npos);
    EXPECT_NE(text.find("\nExec=quorvel --open %F\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=quorvel\n"), std::string::npos);
    if (Installed("desktop-file-validate")) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {QString::fromStdString(entry.string())});
        ASSERT_TRUE(validate.waitForFinished(kGuardMs));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const fs::path icon = prefix_ / "share/icons/hicolor" /
                              (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                              "quorvel.png";
        QImage image(QString::fromStdString(icon.string()));
        EXPECT_EQ(image.size(), QSize(size, size)) << icon;
    }
}

TEST_F(InstallEndToEnd, TheInstalledPlayerOpensFilesAsTheDesktopEntryAsks) {
    const std::string kept = (root_ / "kept.flac").string();
    const std::string opened = (root_ / "opened.flac").string();
    quorvel::fixtures::ToneSpec tone;
    tone.frequency = 440;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(kept, tone));
    tone.frequency = 880;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(opened, tone));
    // Not portable: the settings live in the private world's home.
    const fs::path settings = root_ / "home/.config/Quorvel";
    fs::create_directories(settings);
    const fs::path wav = root_ / "heard.wav";
    std::ofstream(settings / "quorvel.ini")
        << "[preferences]\naudio_system_name=WaveFile\n"
        << "[wavefile]\npath=" << wav.string() << "\nsample_rate=" << kRate << "\nspeed=20\n";

    // A playlist with a row already in it; the opened file goes after it and plays.
    QProcess* player = Start(prefix_ / "bin", {"--add", QString::fromStdString(kept)});
    ASSERT_TRUE(WaitUntilListening(player));
    EXPECT_EQ(Finish(Start(prefix_ / "bin", {"--open", QString::fromStdString(opened)})), 0);
    WavContent heard = WaitForFrames(wav, kRate / 2);
    ASSERT_EQ(heard.channels, 2);
    size_t start = 0;
    while (start < heard.samples.size() && std::abs(heard.samples[start]) < 1e-3) ++start;
    start -= start % 2;
    std::vector<double> window(
        heard.samples.begin() + static_cast<long>(start),
        heard.samples.begin() +
            static_cast<long>(std::min(heard.samples.size(), start + kRate / 5 * 2)));
    EXPECT_NEAR(quorvel::fixtures::AnalyseChannel(window, 2, 0, kRate).frequency, 880, 5);
    EXPECT_EQ(Finish(Start(prefix_ / "bin", {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
    // Both rows are kept, the opened one last.
    const std::string autosave = ReadText(settings / "quorvel.qpl");
    EXPECT_LT(autosave.find("FILEPATH " + kept), autosave.find("FILEPATH " + opened));
    EXPECT_NE(autosave.find("FILEPATH " + opened), std::string::npos);
}

}  // namespace
}  // namespace desktop_test
