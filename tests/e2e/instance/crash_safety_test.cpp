// The program killed (SIGKILL) at random moments while it saves a large autosaved playlist
// and its settings, fifty times: each file afterwards holds either its old or its new
// content, whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <random>
#include <set>

#include "instance_world.h"
#include "text_files.h"

namespace instance_test {
namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::WriteText;

// A playlist of `rows` rows as a hand-written file would have it.
std::string OldPlaylist(int rows) {
    std::string text = "<QUORVEL_PLAYLIST 0.3\r\n";
    for (int i = 0; i < rows; ++i) {
        std::string n = std::to_string(i);
        text += "  <PLAYLIST_ITEM " + n + "\r\n    TYPE FLAC\r\n    TITLE \"Song " + n +
                "\"\r\n    ARTIST \"Some Artist\"\r\n    FILEPATH /music/old/" + n +
                ".flac\r\n  >\r\n";
    }
    return text + ">\r\n";
}

class CrashSafety : public InstanceWorld {
  protected:
    void SetUp() override {
        InstanceWorld::SetUp();
        if (HasFatalFailure()) return;
        // QUORVEL_CRASH_ROWS raises the size (100000 is what a large library holds).
        const char* rows = std::getenv("QUORVEL_CRASH_ROWS");
        oldPlaylist_ = OldPlaylist(rows && std::atoi(rows) > 0 ? std::atoi(rows) : 20000);
        oldSettings_ = "[preferences]\naudio_system_name=Null\n[quorvel]\nvolume_db=-3.00\n";
        track_ = TrackFiles("added", 1)[0];
    }

    // Puts the old files back (and clears what a killed write left beside them), starts
    // the program with one more file to add, and returns once it is up.
    QProcess* StartWithOldFiles() {
        for (const auto& entry : fs::directory_iterator(portable_)) fs::remove(entry.path());
        WriteText(autosave().string(), oldPlaylist_);
        WriteText(settings().string(), oldSettings_);
        QProcess* instance = Start({"--add", QString::fromStdString(track_)});
        // Only then a second start, so that it cannot become the instance itself; it is
        // answered once the instance's own commands have been carried out.
        EXPECT_TRUE(WaitUntilListening(instance));
        EXPECT_EQ(Finish(Start({"--show"})), 0);
        return instance;
    }

    void Kill(QProcess* instance) {
        ::kill(static_cast<pid_t>(instance->processId()), SIGKILL);
        instance->waitForFinished(kGuardMs);
    }

    std::string oldPlaylist_, oldSettings_, track_;
};

TEST_F(CrashSafety, KillsDuringLargeSavesLeaveEachFileOldOrNewAndWhole) {
    // A run that is not killed shows what the new contents are and how long saving takes
    // (the kills below are spread over that time; nothing here judges a duration).
    QProcess* calm = StartWithOldFiles();
    std::set<std::string> settingsStates{oldSettings_, ReadText(settings().string())};
    QElapsedTimer clock;
    clock.start();
    std::string newPlaylist;
    while (clock.elapsed() < kGuardMs) {
        newPlaylist = ReadText(autosave().string());
        if (newPlaylist.find(track_) != std::string::npos) break;
        QThread::msleep(5);
    }
    const qint64 autosaveDoneMs = clock.elapsed();
    ASSERT_NE(newPlaylist.find(track_), std::string::npos) << "the autosave never came";
    settingsStates.insert(ReadText(settings().string()));
    clock.restart();
    ::kill(static_cast<pid_t>(calm->processId()), SIGTERM);
    ASSERT_EQ(Finish(calm), 0);
    const qint64 exitMs = clock.elapsed();
    settingsStates.insert(ReadText(settings().string()));
    ASSERT_EQ(ReadText(autosave().string()), newPlaylist);

    std::mt19937 random(20261215);
    int newPlaylists = 0;
    for (int round = 0; round < 50; ++round) {
        QProcess* instance = StartWithOldFiles();
        if (round % 2 == 0) {
            // During the autosave a few seconds after the change.
            std::uniform_int_distribution<qint64> at(std::max<qint64>(0, autosaveDoneMs - exitMs),
                                                     autosaveDoneMs + 50);
            QThread::msleep(static_cast<unsigned long>(at(random)));
        } else {
            // During the save on the way out.
            std::uniform_int_distribution<qint64> at(0, exitMs + 50);
            ::kill(static_cast<pid_t>(instance->processId()), SIGTERM);
            QThread::msleep(static_cast<unsigned long>(at(random)));
        }
        Kill(instance);

        const std::string playlist = ReadText(autosave().string());
        EXPECT_TRUE(playlist == oldPlaylist_ || playlist == newPlaylist)
            << "round " << round << ": a playlist of " << playlist.size() << " bytes";
        newPlaylists += playlist == newPlaylist;
        const std::string ini = ReadText(settings().string());
        EXPECT_EQ(settingsStates.count(ini), 1u) << "round " << round << ":\n" << ini;
    }
    std::printf(
        "50 kills: %d left the new playlist, %d the old one (autosave done after %lld "
        "ms, exit save %lld ms)\n",
        newPlaylists, 50 - newPlaylists, static_cast<long long>(autosaveDoneMs),
        static_cast<long long>(exitMs));
}

}  // namespace
}  // namespace instance_test
