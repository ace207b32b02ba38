// One running instance however the program is started, and no forwarded command lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "instance_world.h"
#include "text_files.h"

namespace instance_test {
namespace {

using quorvel::test_support::ReadText;

int EnvCount(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

using InstanceEndToEnd = InstanceWorld;

TEST_F(InstanceEndToEnd, StartsAtTheSameMomentEndAsOneInstanceThatAddedEveryFile) {
    // As a file manager opening several files does: one start per file, all at once.
    std::vector<std::string> expected;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> files = TrackFiles("round" + std::to_string(round), 8);
        std::vector<QProcess*> starts;
        for (const std::string& file : files)
            starts.push_back(Start({"--add", QString::fromStdString(file)}));
        QProcess* instance = WaitForAllButOne(starts);
        ASSERT_NE(instance, nullptr);
        ExitInstance(instance);
        // The second round starts on the first round's autosaved rows.
        expected.insert(expected.end(), files.begin(), files.end());
        EXPECT_EQ(Sorted(SavedPaths(autosave())), Sorted(expected)) << "round " << round;
    }
}

TEST_F(InstanceEndToEnd, ManySendersAtOnceEndWithEveryRowExactlyOnce) {
    // QUORVEL_FORWARD_SENDERS=20 QUORVEL_FORWARD_ADDS=500 is the full-size run.
    const int senders = EnvCount("QUORVEL_FORWARD_SENDERS", 4);
    const int adds = EnvCount("QUORVEL_FORWARD_ADDS", 50);
    QProcess* instance = Start({});
    ASSERT_TRUE(WaitUntilListening(instance));

    std::vector<std::string> expected;
    std::vector<QProcess*> starts;
    for (int s = 0; s < senders; ++s) {
        QStringList args{"--add"};
        for (const std::string& file : TrackFiles("sender" + std::to_string(s), adds)) {
            args << QString::fromStdString(file);
            expected.push_back(file);
        }
        starts.push_back(Start(args));
    }
    for (QProcess* start : starts) EXPECT_EQ(Finish(start), 0);
    EXPECT_EQ(instance->state(), QProcess::Running);
    ExitInstance(instance);

    std::vector<std::string> saved = Sorted(SavedPaths(autosave()));
    EXPECT_EQ(saved.size(), expected.size());
    EXPECT_EQ(saved, Sorted(expected));
    std::printf("%d senders x %d adds: %zu rows saved, %zu expected\n", senders, adds, saved.size(),
                expected.size());
}

TEST_F(InstanceEndToEnd, SessionEndSignalsSaveEverythingAndEndWithCodeZero) {
    struct Case {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        fs::remove(autosave());
        const std::string file = TrackFiles(c.name, 1)[0];
        QProcess* instance = Start({"--add", QString::fromStdString(file)});
        // Once a forwarded command is answered, the instance's own ones have been carried out.
        ASSERT_TRUE(WaitUntilListening(instance));
        ASSERT_EQ(Finish(Start({"--show"})), 0) << c.name;
        // At once: long before the autosave's delay is up.
        ASSERT_EQ(::kill(static_cast<pid_t>(instance->processId()), c.signal), 0);
        EXPECT_EQ(Finish(instance), 0) << c.name;
        EXPECT_EQ(SavedPaths(autosave()), std::vector<std::string>{file}) << c.name;
        EXPECT_NE(ReadText(settings()).find("main_wnd_w="), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(SocketPath())) << c.name;
    }
}

TEST_F(InstanceEndToEnd, ChangesSurviveAKillAFewSecondsLater) {
    QProcess* instance = Start({});
    ASSERT_TRUE(WaitUntilListening(instance));
    const std::string file = TrackFiles("kept", 1)[0];
    ASSERT_EQ(Finish(Start({"--add", QString::fromStdString(file)})), 0);
    std::vector<std::string> saved;
    for (int waited = 0; waited < kGuardMs && saved.empty(); waited += 50) {
        QThread::msleep(50);
        saved = SavedPaths(autosave());
    }
    EXPECT_EQ(saved, std::vector<std::string>{file});
    EXPECT_EQ(instance->state(), QProcess::Running);
    instance->kill();
    instance->waitForFinished(kGuardMs);

    // The next start finds the row.
    QProcess* next = Start({});
    ASSERT_TRUE(WaitUntilListening(next));
    ExitInstance(next);
    EXPECT_EQ(SavedPaths(autosave()), std::vector<std::string>{file});
}

TEST_F(InstanceEndToEnd, TemporaryFilesAKillLeftGoAtTheNextStartOfTheRunningInstanceOnly) {
    const std::vector<std::string> leftovers = {"quorvel.ini.tmp4242_0", "quorvel.qpl.QwErTy",
                                                "quorvel.ini.tmpa9Zk3Q"};
    const std::vector<std::string> usersFiles = {"quorvel.qpl.backup", "notes.txt"};
    for (const std::string& name : leftovers) std::ofstream(portable_ / name) << "partial";
    for (const std::string& name : usersFiles) std::ofstream(portable_ / name) << "mine";

    QProcess* instance = Start({});
    ASSERT_TRUE(WaitUntilListening(instance));
    // The channel listens from the very start; a forwarded command is carried out only once
    // the instance is ready, long after it cleaned up.
    ASSERT_EQ(Finish(Start({"--show"})), 0);
    for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(portable_ / name)) << name;
    for (const std::string& name : usersFiles) EXPECT_TRUE(fs::exists(portable_ / name)) << name;

    // A start that forwards never touches what the running instance may be writing.
    std::ofstream(portable_ / leftovers[0]) << "being written";
    ASSERT_EQ(Finish(Start({"--show"})), 0);
    EXPECT_TRUE(fs::exists(portable_ / leftovers[0]));
    ExitInstance(instance);
}

TEST_F(InstanceEndToEnd, AStartMeetingAnInstanceOnItsWayOutDeliversToTheNextOne) {
    // "--exit" and, right behind it, a start with a file: whether the file's start meets the
    // ending instance or none, the file ends up in the next instance's playlist. "--sleep"
    // makes one start slower than the others, as a loaded machine or a sanitizer does.
    struct Case {
        int exitSleeps, lateSleeps;
    } cases[] = {{0, 0}, {0, 0}, {1, 0}, {0, 3}};
    std::vector<std::string> files = TrackFiles("late", std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& file = files[i];
        QStringList exitArgs, lateArgs;
        for (int n = 0; n < cases[i].exitSleeps; ++n) exitArgs << "--sleep";
        for (int n = 0; n < cases[i].lateSleeps; ++n) lateArgs << "--sleep";
        exitArgs << "--exit";
        lateArgs << "--add" << QString::fromStdString(file);

        QProcess* instance = Start({});
        ASSERT_TRUE(WaitUntilListening(instance));
        QProcess* exit = Start(exitArgs);
        QProcess* late = Start(lateArgs);
        EXPECT_EQ(Finish(exit), 0) << file;
        EXPECT_EQ(Finish(instance), 0) << file;
        // The late start either forwarded its file and ends, or runs as the next instance
        // with it. What it does tells which, not how long it takes: with the first instance
        // gone, whoever listens now is the late start. (A guess by time let this test's own
        // "--exit" below take the lock from a late start that was still on its way.)
        if (WaitUntilListening(late)) {
            ExitInstance(late);
        } else {
            EXPECT_EQ(late->state(), QProcess::NotRunning) << file;
            EXPECT_EQ(late->exitStatus(), QProcess::NormalExit) << file;
            EXPECT_EQ(late->exitCode(), 0) << file;
        }
        std::vector<std::string> saved = SavedPaths(autosave());
        EXPECT_NE(std::find(saved.begin(), saved.end(), file), saved.end()) << file;
    }
}

}  // namespace
}  // namespace instance_test
