/*
 * Helpers shared by the instance tests: setup installs the program in portable mode with the Null
 * output and writes one short FLAC tone, which TrackFiles hands out under many names;
 * WaitForAllButOne and ExitInstance check how started processes end; SavedPaths reads back what a
 * saved playlist holds.
 */
#include "instance_world.h"

#include <QElapsedTimer>
#include <fstream>

#include "audio_fixtures.h"
#include "text_files.h"

namespace instance_test {

void InstanceWorld::SetUp() {
    EndToEndTest::SetUp();
    // A fatal failure in the base setup leaves nothing to install into.
    if (HasFatalFailure()) return;
    InstallPortableProgram("[preferences]\naudio_system_name=Null\n");
    track_ = (root_ / "track.flac").string();
    ASSERT_TRUE(
        quorvel::fixtures::WriteFlacTone(track_, quorvel::fixtures::Tone(44100, 2, 440, 0.05)));
}

std::vector<std::string> InstanceWorld::TrackFiles(const std::string& stem, int count) {
    fs::path folder = root_ / "tracks";
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        fs::path path = folder / (stem + "_" + std::to_string(i) + ".flac");
        // Every path shares the one tone's data; create_hard_link throws if the path exists, so a
        // stem can be used only once per test.
        fs::create_hard_link(track_, path);
        paths.push_back(path.string());
    }
    return paths;
}

QProcess* InstanceWorld::WaitForAllButOne(const std::vector<QProcess*>& processes) {
    QElapsedTimer clock;
    clock.start();
    // At the guard time the loop gives up with several still running; the checks below then record
    // the failures.
    while (clock.elapsed() < kGuardMs) {
        size_t running = 0;
        // Waiting briefly on each is what lets QProcess notice that it ended.
        for (QProcess* p : processes)
            running += p->state() != QProcess::NotRunning && !p->waitForFinished(5);
        if (running <= 1) break;
    }
    QProcess* instance = nullptr;
    for (QProcess* p : processes) {
        if (p->state() != QProcess::NotRunning) {
            EXPECT_EQ(instance, nullptr) << "more than one start is still running";
            instance = p;
            continue;
        }
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "a forwarding start crashed";
        EXPECT_EQ(p->exitCode(), 0) << "a forwarding start failed";
    }
    EXPECT_NE(instance, nullptr) << "no start became the running instance";
    return instance;
}

void InstanceWorld::ExitInstance(QProcess* instance) {
    EXPECT_EQ(Finish(Start({"--exit"})), 0);
    EXPECT_EQ(Finish(instance), 0);
}

std::vector<std::string> SavedPaths(const fs::path& playlist) {
    std::vector<std::string> paths;
    std::ifstream in(playlist, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 9, "FILEPATH ") != 0) continue;
        std::string value = line.substr(start + 9);
        // Playlists end lines with "\r\n", and getline keeps the '\r'.
        if (!value.empty() && value.back() == '\r') value.pop_back();
        // The first and last characters are dropped as quotes: "\"/a b.flac\"" gives /a b.flac.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        paths.push_back(value);
    }
    return paths;
}

}  // namespace instance_test
