// Runs the real program: a first instance from a temporary program folder in portable mode,
// and second starts that forward their command lines to it. Every test has its own runtime
// folder (see EndToEndTest), so the instances never meet a real one or each other's.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>
#include <cstring>
#include <filesystem>

#include "end_to_end_test.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;

class AppEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        program_ = root_ / "prog";
        fs::create_directories(program_ / "plugins");
        fs::create_directories(program_ / "portable");
        fs::copy_file(QUORVEL_EXECUTABLE, program_ / "quorvel");
        fs::copy_file(QUORVEL_PLAYER_EXECUTABLE, program_ / "quorvel-player");
        fs::copy_file(EMPTY_PLUGIN_PATH, program_ / "plugins" / "empty.so");

        // A second program folder with the front alone, without the full program, plugins
        // or portable folder: a forwarding start needs none of them and must not create a
        // settings folder.
        forwarder_ = root_ / "fwd";
        fs::create_directories(forwarder_);
        fs::copy_file(QUORVEL_EXECUTABLE, forwarder_ / "quorvel");
    }

    int ConnectRaw() {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, SocketPath().c_str());
        timeval guard{kGuardMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Sends raw bytes, hangs up the sending side when `hangUp`, and returns what the instance
    // answered before it closed the connection or `expect` bytes came.
    std::string Exchange(const std::string& bytes, size_t expect, bool hangUp) {
        int fd = ConnectRaw();
        EXPECT_GE(fd, 0);
        if (fd < 0) return "<no connection>";
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (hangUp) ::shutdown(fd, SHUT_WR);
        std::string reply;
        char c;
        while (reply.size() < expect && ::recv(fd, &c, 1, 0) == 1) reply += c;
        ::close(fd);
        return reply;
    }

    static std::string Frame(uint32_t code, uint32_t count, const std::string& payload) {
        std::string f(8, '\0');
        std::memcpy(&f[0], &code, 4);
        std::memcpy(&f[4], &count, 4);
        return f + payload;
    }

    fs::path program_, forwarder_;
};

TEST_F(AppEndToEnd, SecondStartForwardsHideAndExitAndBothEndWithCodeZero) {
    // A socket left behind by a crashed instance does not count as a running one.
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, SocketPath().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    QProcess* first = Start(program_, {});
    // The stale file is replaced by the new instance's socket once it listens.
    for (int waited = 0; waited < kGuardMs && ConnectRaw() < 0; waited += 20) QThread::msleep(20);
    ASSERT_EQ(first->state(), QProcess::Running);

    QProcess* second = Start(forwarder_, {"--hide", "--exit"});
    EXPECT_EQ(Finish(second), 0);
    EXPECT_EQ(Finish(first), 0);

    // The instance saved its state into the portable folder on the way out.
    std::string ini = ReadText(program_ / "portable" / "quorvel.ini");
    EXPECT_NE(ini.find("[quorvel]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("main_wnd_w="), std::string::npos) << ini;
    EXPECT_NE(ini.find("volume_db=0.00"), std::string::npos) << ini;
    // The forwarding start read and wrote no settings of its own.
    EXPECT_FALSE(fs::exists(root_ / "home" / ".config"));
    EXPECT_FALSE(fs::exists(SocketPath()));
}

TEST_F(AppEndToEnd, MalformedFramesLeaveTheInstanceRunningAndAnswering) {
    QProcess* instance = Start(program_, {});
    ASSERT_TRUE(WaitUntilListening(instance));

    struct Case {
        const char* name;
        std::string bytes;
        bool hangUp;
        std::string reply;
    } cases[] = {
        {"oversize byte count", Frame(1, 0x7FFFFFFF, "x"), false, ""},
        {"path without its NUL", Frame(1, 3, "abc"), false, ""},
        {"short payload, then hang-up", Frame(1, 40, "short"), true, ""},
        {"unknown code is ignored and answered", Frame(77, 2, "zz"), false, "\x06"},
        {"show with a stray payload", Frame(9, 1, "q"), false, "\x06"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exchange(c.bytes, 1, c.hangUp), c.reply) << c.name;
        EXPECT_EQ(instance->state(), QProcess::Running) << c.name;
    }

    // A second start without arguments only brings the instance forward.
    QProcess* bare = Start(forwarder_, {});
    EXPECT_EQ(Finish(bare), 0);
    QProcess* show = Start(forwarder_, {"--show"});
    EXPECT_EQ(Finish(show), 0);
    EXPECT_EQ(instance->state(), QProcess::Running);

    QProcess* exit = Start(forwarder_, {"--exit"});
    EXPECT_EQ(Finish(exit), 0);
    EXPECT_EQ(Finish(instance), 0);
}

TEST_F(AppEndToEnd, FirstStartDeliversItsOwnExitAndEnds) {
    // "--add" of a file no plugin reads adds nothing; the exit still ends the program.
    QProcess* only = Start(program_, {"--add", "/no/such/file.flac", "--exit"});
    EXPECT_EQ(Finish(only), 0);
    EXPECT_TRUE(fs::exists(program_ / "portable" / "quorvel.ini"));
}

// The `quorvel` command is a front without Qt: a start that forwards maps no Qt library,
// and a start that finds no instance becomes the full program in the same process, so whoever
// started it waits for, signals and reads the exit code of the running player itself.
TEST_F(AppEndToEnd, TheFrontForwardsWithoutQtAndBecomesTheFullProgramInItsOwnProcess) {
    QProcess* instance = Start(program_, {});
    ASSERT_TRUE(WaitUntilListening(instance));
    const std::string procDir = "/proc/" + std::to_string(instance->processId());
    EXPECT_EQ(fs::read_symlink(procDir + "/exe"), program_ / "quorvel-player");
    // Its own name stays the command's: the toolkit names the application after it.
    std::string cmdline = ReadText(procDir + "/cmdline");
    EXPECT_EQ(cmdline.substr(0, cmdline.find('\0')), (program_ / "quorvel").string());

    // A "--sleep" token holds the forwarding start for a while before it connects.
    QProcess* show = Start(forwarder_, {"--sleep", "--show"});
    std::string maps = ReadText("/proc/" + std::to_string(show->processId()) + "/maps");
    EXPECT_NE(maps.find((forwarder_ / "quorvel").string()), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt"), std::string::npos) << maps;
    EXPECT_EQ(Finish(show), 0);

    QProcess* exit = Start(forwarder_, {"--exit"});
    EXPECT_EQ(Finish(exit), 0);
    EXPECT_EQ(Finish(instance), 0);

    // With no instance to take the commands and no full program beside it, the front says
    // so and ends; it writes no settings.
    QProcess* alone = Start(forwarder_, {"--show"});
    EXPECT_EQ(Finish(alone), 1);
    EXPECT_FALSE(fs::exists(root_ / "home" / ".config"));
    EXPECT_FALSE(fs::exists(SocketPath()));
}

}  // namespace
