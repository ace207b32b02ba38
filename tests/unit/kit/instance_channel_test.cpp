/*
 * Tests the local channel through which one running instance of the program receives coded
 * messages from another, and the lock file that decides which instance runs. Each test points
 * XDG_RUNTIME_DIR at a fresh temporary folder, so the channel socket and the lock file are created
 * there and removed in TearDown. Senders block until their frame is acknowledged, so they run on
 * worker threads while the test thread serves Qt events for the receiver. Raw frames built by
 * Frame carry a code, a claimed payload length and the payload, and each handled frame is answered
 * with one byte.
 */
#include "kit/instance_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "kit/instance_lock.h"
#include "qt_app.h"

namespace fs = std::filesystem;

namespace {

// One message as the receiver's handler saw it, kept in arrival order so tests can compare codes
// and payloads afterwards.
struct Received {
    uint32_t code;
    std::string payload;
};

class InstanceChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A QApplication must exist before any receiver is made, since the receiver is served by
        // Qt's event loop.
        EnsureQtApp();
        char tmpl[] = "/tmp/qch_XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so tmpl then holds the path of the folder it
        // created.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        runtime_ = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) oldRuntime_ = old;
        // Kept apart from oldRuntime_ so TearDown can tell an unset variable from an empty one and
        // unset it rather than set it to "".
        hadRuntime_ = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // Runs after the variable is restored and deletes every socket and lock file a test left
        // in the folder.
        fs::remove_all(runtime_);
    }

    // Runs `body` on a thread (senders block) while this thread serves the receiver.
    void WithSenderThread(const std::function<void()>& body) {
        // Atomic because the sender thread writes it while this thread polls it between event
        // batches.
        std::atomic<bool> done{false};
        std::thread t([&] {
            body();
            done = true;
        });
        // Serving events here is what lets the receiver handle frames and answer; joining first
        // would leave a blocked sender waiting for an acknowledgement that never comes.
        // ServeEventsUntil gives up after its limit and returns false.
        bool finished = ServeEventsUntil([&] { return done.load(); });
        // Joined before the assertion so the thread never outlives the locals it captured by
        // reference.
        t.join();
        ASSERT_TRUE(finished);
    }

    // Sends raw bytes on a fresh connection, then hangs up its sending side when `hangUp`;
    // returns what came back before the receiver closed it or `expectBytes` arrived.
    std::string SendRaw(const std::string& bytes, size_t expectBytes, bool hangUp) {
        // Filled on the sender thread and read only after WithSenderThread has joined it.
        std::string reply;
        WithSenderThread([&] {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::string path = kit::InstanceChannelPath("quorvel_superhost");
            std::strcpy(addr.sun_path, path.c_str());
            timeval guard{10, 0};  // never let a broken receiver hang the test run
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
                ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                // Ending the write side gives the receiver end-of-file, so a frame that claims
                // more bytes than were sent cannot keep the connection waiting forever.
                if (hangUp) ::shutdown(fd, SHUT_WR);
                // Reads one byte at a time until expectBytes have arrived, the receiver closes, an
                // error occurs, or the 10 s receive timeout expires.
                char c;
                while (reply.size() < expectBytes && ::recv(fd, &c, 1, 0) == 1) reply += c;
            }
            ::close(fd);
        });
        return reply;
    }

    std::string runtime_;
    std::string oldRuntime_;
    bool hadRuntime_ = false;
};

// Builds an 8-byte header, the code in bytes 0 to 3 and the claimed count in bytes 4 to 7,
// followed by the payload. The count is not derived from the payload, so malformed frames can be
// made: Frame(1, 100, "only a few bytes") claims 100 bytes but carries 16.
std::string Frame(uint32_t code, uint32_t count, const std::string& payload) {
    std::string f(8, '\0');
    std::memcpy(&f[0], &code, 4);  // the test machine is little-endian like the wire
    std::memcpy(&f[4], &count, 4);
    return f + payload;
}

TEST_F(InstanceChannelTest, SendReturnsOnlyAfterReceiverHandledEachMessageInOrder) {
    std::vector<Received> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string& payload) {
        got.push_back({code, payload});
        return true;
    });
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));
    // The socket lives directly in the runtime folder under the channel name.
    EXPECT_EQ(receiver.path(), runtime_ + "/quorvel_superhost");

    std::vector<size_t> seenAtReturn;
    WithSenderThread([&] {
        kit::InstanceSender sender;
        ASSERT_TRUE(sender.Connect("quorvel_superhost"));
        std::string path = "/m\xC3\xBCsic/a b.flac";
        // The length includes the terminating NUL, and the payload arrives byte for byte with that
        // NUL, as checked below.
        ASSERT_TRUE(sender.Send(1, path.c_str(), static_cast<uint32_t>(path.size() + 1)));
        // got is read from the sender thread; since Send returns only after the acknowledgement,
        // the handler has already run, which seenAtReturn of 1, 2, 3 confirms.
        seenAtReturn.push_back(got.size());
        ASSERT_TRUE(sender.Send(6, nullptr, 0));
        seenAtReturn.push_back(got.size());
        ASSERT_TRUE(sender.Send(4242, nullptr, 0));  // the receiver decides what codes mean
        seenAtReturn.push_back(got.size());
    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].code, 1u);
    EXPECT_EQ(got[0].payload, std::string("/m\xC3\xBCsic/a b.flac") + '\0');
    EXPECT_EQ(got[1].code, 6u);
    EXPECT_EQ(got[1].payload, "");
    EXPECT_EQ(got[2].code, 4242u);
    EXPECT_EQ(seenAtReturn, (std::vector<size_t>{1, 2, 3}));
}

TEST_F(InstanceChannelTest, HeldReceiverAcceptsSendersButHandlesTheirFramesOnlyAfterRelease) {
    std::vector<uint32_t> got;
    std::atomic<int> connected{0};
    kit::InstanceReceiver receiver(
        [&](uint32_t code, const std::string&) {
            got.push_back(code);
            return true;
        },
        [&] { ++connected; });
    // Called before Listen, so no frame can be handled between listening and holding.
    receiver.Hold();
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));

    std::atomic<bool> sent{false};
    std::thread sender([&] {
        kit::InstanceSender s;
        bool ok = s.Connect("quorvel_superhost") && s.Send(6, nullptr, 0) && s.Send(7, nullptr, 0);
        sent = ok;
    });
    // The sender finds the instance, but waits for its acknowledgement.
    ASSERT_TRUE(ServeEventsUntil([&] { return connected.load() == 1; }));
    // Serves about 20 rounds of up to 5 ms, long enough for a held receiver to reveal any frame it
    // handles too early.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(got.empty());
    // Send is still blocked, since no acknowledgement is sent while held.
    EXPECT_FALSE(sent.load());

    receiver.Release();
    ASSERT_TRUE(ServeEventsUntil([&] { return got.size() == 2; }));
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(got, (std::vector<uint32_t>{6, 7}));
}

TEST_F(InstanceChannelTest, HeldReceiverHandlesThePassingCodeAtOnceAndHoldsWhatFollowsIt) {
    std::vector<uint32_t> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string&) {
        got.push_back(code);
        return true;
    });
    receiver.Hold();
    // Code 8 is handled even while held; other codes, including a later frame on the same
    // connection, wait for Release.
    receiver.PassWhileHeld(8);
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));

    std::atomic<int> heldSent{0};
    std::thread held([&] {
        kit::InstanceSender s;
        if (s.Connect("quorvel_superhost") && s.Send(6, nullptr, 0)) ++heldSent;
    });
    std::atomic<int> passingSent{0};
    std::thread passing([&] {
        kit::InstanceSender s;
        if (!s.Connect("quorvel_superhost") || !s.Send(8, nullptr, 0)) return;
        ++passingSent;  // acknowledged while the receiver is still held
        if (s.Send(7, nullptr, 0)) ++passingSent;
    });
    // passingSent reaching 1 shows code 8 was acknowledged while held; its following Send of 7
    // blocks.
    ASSERT_TRUE(ServeEventsUntil([&] { return passingSent.load() == 1; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(got, (std::vector<uint32_t>{8}));
    EXPECT_EQ(heldSent.load(), 0);

    receiver.Release();
    ASSERT_TRUE(ServeEventsUntil([&] { return got.size() == 3; }));
    held.join();
    passing.join();
    EXPECT_EQ(heldSent.load(), 1);
    EXPECT_EQ(passingSent.load(), 2);
    // The order in which the two senders' held frames are handled after Release is not fixed, so
    // only their counts are checked.
    EXPECT_EQ(std::count(got.begin(), got.end(), 6u), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 7u), 1);
}

TEST_F(InstanceChannelTest, NoInstanceLiveInstanceAndStaleSocketAreTellApart) {
    kit::InstanceSender sender;
    EXPECT_FALSE(sender.Connect("quorvel_superhost"));  // nothing there

    // A socket file left by a crashed instance: bound, never unlinked, nobody listening.
    std::string path = kit::InstanceChannelPath("quorvel_superhost");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // bind creates the socket file; closing without listen leaves a file that refuses every
    // connection, as after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
    // A refused connection makes Connect return false at once rather than wait.
    EXPECT_FALSE(sender.Connect("quorvel_superhost"));

    kit::InstanceReceiver first([](uint32_t, const std::string&) { return true; });
    ASSERT_TRUE(first.Listen("quorvel_superhost"));  // the stale socket was replaced
    kit::InstanceReceiver second([](uint32_t, const std::string&) { return true; });
    EXPECT_FALSE(second.Listen("quorvel_superhost"));  // a live instance keeps its socket
    EXPECT_TRUE(first.IsListening());
}

TEST_F(InstanceChannelTest, SendersOfASocketListeningBeforeTheReceiverAreServedWhenItTakesOver) {
    const std::string path = kit::InstanceChannelPath("quorvel_superhost");
    const int listening = kit::ListenOnChannel(path);
    ASSERT_GE(listening, 0);
    // The descriptor returned by ListenOnChannel is marked close-on-exec.
    EXPECT_EQ(::fcntl(listening, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // The socket is taken: no second listener, live or not yet served.
    EXPECT_EQ(kit::ListenOnChannel(path), -1);

    std::vector<Received> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string& payload) {
        got.push_back({code, payload});
        return true;
    });
    std::atomic<bool> connected{false}, sent{false};
    std::thread early([&] {
        kit::InstanceSender sender;
        connected = sender.Connect("quorvel_superhost");
        sent = connected && sender.Send(4, "early", 5);
    });
    // The sender connects while nothing serves the socket yet, and waits there.
    QElapsedTimer clock;
    clock.start();
    // Plain sleeping, not serving events: the kernel queues the connection in the listen backlog,
    // so connect succeeds with nothing serving it.
    while (!connected && clock.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(connected);
    // Send still waits for an acknowledgement nobody can give yet.
    EXPECT_FALSE(sent);
    // Passing the descriptor makes the receiver adopt that socket, so the connection queued in its
    // backlog is served.
    ASSERT_TRUE(receiver.Listen("quorvel_superhost", listening));
    EXPECT_TRUE(ServeEventsUntil([&] { return sent.load(); }));
    early.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 4u);
    EXPECT_EQ(got[0].payload, "early");
}

TEST_F(InstanceChannelTest, TheLockPassesOverAnExecOnlyAsTheHeldDescriptor) {
    using Result = kit::InstanceLock::Result;
    kit::InstanceLock front, player, other;
    ASSERT_EQ(front.TryAcquire("quorvel_superhost"), Result::Acquired);
    // The returned descriptor has close-on-exec cleared and front no longer counts as holding, yet
    // the lock stays taken while the descriptor is open.
    const int fd = front.HandOverForExec();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(front.held());
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(other.TryAcquire("quorvel_superhost"), Result::Busy);
    // TakeOver adopts the descriptor and sets close-on-exec again.
    ASSERT_TRUE(player.TakeOver(fd));
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(other.TryAcquire("quorvel_superhost"), Result::Busy);
    // Neither a descriptor that is no lock file nor one whose lock another holds is taken.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_FALSE(kit::InstanceLock().TakeOver(pipeFds[0]));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // A second open of the lock file has its own open file description, whose lock the player's
    // descriptor already holds, so TakeOver refuses it.
    const int second = ::open((runtime_ + "/quorvel_superhost.lock").c_str(), O_RDWR);
    ASSERT_GE(second, 0);
    EXPECT_FALSE(kit::InstanceLock().TakeOver(second));
    ::close(second);
    player.Release();
    // Once the player releases, the lock is free for anyone.
    EXPECT_EQ(other.TryAcquire("quorvel_superhost"), Result::Acquired);
}

TEST_F(InstanceChannelTest, NonSocketFileAtThePathIsNeverRemoved) {
    std::string path = kit::InstanceChannelPath("quorvel_superhost");
    { std::ofstream(path) << "user data"; }
    kit::InstanceReceiver receiver([](uint32_t, const std::string&) { return true; });
    // Listen fails rather than delete a regular file it did not create.
    EXPECT_FALSE(receiver.Listen("quorvel_superhost"));
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(InstanceChannelTest, MalformedFramesDropOnlyTheirConnection) {
    std::vector<Received> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string& payload) {
        got.push_back({code, payload});
        // A handler returning false makes the receiver drop the connection, so frames behind the
        // refused one on that connection are never handled.
        return code != 99;  // the handler refuses code 99 as malformed
    });
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));

    struct Case {
        const char* name;
        std::string bytes;
        // How many handler calls the bytes cause: 1 for the refused frame, 0 where the receiver
        // rejects the header or never gets the full payload.
        size_t handled;
    } cases[] = {
        {"oversize count", Frame(1, kit::kMaxChannelPayload + 1, "abc"), 0},
        {"huge count", Frame(1, 0xFFFFFFFFu, ""), 0},
        {"short payload then hang-up", Frame(1, 100, "only a few bytes"), 0},
        {"half a header", std::string("\x01\x00\x00", 3), 0},
        {"refused by handler", Frame(99, 3, "xyz") + Frame(6, 0, ""), 1},
    };
    for (const Case& c : cases) {
        got.clear();
        // No acknowledgement ever comes back for a malformed frame; the receiver closes or
        // (for an incomplete frame) waits until the sender hangs up.
        EXPECT_EQ(SendRaw(c.bytes, 1, true), "") << c.name;
        // The refused case counts one call, for code 99; the Frame(6) behind it on the same
        // connection is dropped with the connection.
        EXPECT_EQ(got.size(), c.handled) << c.name;
    }

    // A sender that stalls mid-frame holds only its own connection.
    std::string half = Frame(1, 50, "abc");
    // This connection claims 50 payload bytes but sends 3 and stays open during the send below.
    int raw = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, receiver.path().c_str());
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::send(raw, half.data(), half.size(), MSG_NOSIGNAL);

    // The receiver still serves well-formed senders.
    got.clear();
    // Two frames on one connection, each answered with byte 0x06; without a hang-up the read ends
    // once two bytes arrived.
    EXPECT_EQ(SendRaw(Frame(6, 0, "") + Frame(7, 0, ""), 2, false), "\x06\x06");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].code, 7u);
    ::close(raw);
}

TEST_F(InstanceChannelTest, WithoutRuntimeFolderUsesPrivatePerUserFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // With no runtime folder the path falls back to a folder in /tmp named after the effective
    // user id, created by the call.
    std::string path = kit::InstanceChannelPath("quorvel_superhost");
    std::string folder = "/tmp/quorvel-" + std::to_string(::geteuid());
    EXPECT_EQ(path, folder + "/quorvel_superhost");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No group or other permission bits may be set on the fallback folder.
    EXPECT_EQ(st.st_mode & 077, 0u);

    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);  // not absolute: not trusted
    EXPECT_EQ(kit::InstanceChannelPath("x"), folder + "/x");
}

// Connects a raw socket to the channel; -1 when nobody listens.
int ConnectRawTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // On failure the socket is closed so callers only hold descriptors for live connections.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(InstanceChannelTest, BadConnectionsLeftOpenNeitherBlockOtherSendersNorTheEventLoop) {
    std::vector<uint32_t> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string&) {
        got.push_back(code);
        return true;
    });
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));
    int ticks = 0;
    QTimer timer;
    // A 1 ms timer whose ticks show the event loop kept turning while the bad connections stay
    // open.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);

    // Each stays open without ever completing a frame.
    const std::string bad[] = {
        "",                                                     // connects, sends nothing
        Frame(1, 60000, "a path that never ends"),              // half a frame
        std::string("\x13\x37\xfe\xed\x10\x00\x00\x00zz", 10),  // garbage, small count
    };
    std::vector<int> open;
    for (const std::string& bytes : bad) {
        int fd = ConnectRawTo(receiver.path());
        ASSERT_GE(fd, 0);
        // The empty entry connects without writing anything.
        if (!bytes.empty()) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        open.push_back(fd);
    }
    // Well-formed senders, several at once, are all served meanwhile.
    std::atomic<int> delivered{0};
    // Four threads of 25 sends each give the 100 deliveries expected below.
    WithSenderThread([&] {
        std::vector<std::thread> senders;
        for (int s = 0; s < 4; ++s)
            senders.emplace_back([&] {
                kit::InstanceSender sender;
                if (!sender.Connect("quorvel_superhost")) return;
                for (int i = 0; i < 25; ++i)
                    if (sender.Send(6, nullptr, 0)) ++delivered;
            });
        for (std::thread& t : senders) t.join();
    });
    EXPECT_EQ(delivered.load(), 100);
    EXPECT_EQ(got.size(), 100u);
    // At least one tick shows the receiver never blocked the loop while waiting on an incomplete
    // frame.
    EXPECT_GT(ticks, 0);
    for (int fd : open) ::close(fd);
}

// True once the receiver has closed `fd`; false while it keeps it open.
bool ClosedByReceiver(int fd) {
    char c;
    // MSG_DONTWAIT makes the check non-blocking: 0 means end-of-file, EAGAIN or EWOULDBLOCK means
    // still open with nothing to read, any other error means the connection was reset.
    ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Unlike ServeEventsUntil there is no condition: events are served for the whole span, which the
// handler below uses as a nested event loop.
void ServeEventsFor(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST_F(InstanceChannelTest, SilentConnectionsAreClosedButSendersWaitingForTheReceiverAreNot) {
    constexpr std::chrono::milliseconds kIdle(50);
    std::vector<uint32_t> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string&) {
        got.push_back(code);
        // A command that takes long and runs an event loop of its own (a message box).
        if (code == 5) ServeEventsFor(10 * kIdle);
        return true;
    });
    // Connections that send nothing for this long are closed, except the cases shown below.
    receiver.SetIdleTimeout(kIdle);
    receiver.Hold();
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));

    std::atomic<bool> sent{false};
    std::thread sender([&] {
        kit::InstanceSender s;
        sent = s.Connect("quorvel_superhost") && s.Send(5, nullptr, 0) && s.Send(6, nullptr, 0);
    });
    int silent = ConnectRawTo(receiver.path());
    EXPECT_GE(silent, 0);
    // The silent connection is closed after the idle timeout even while the receiver is held.
    EXPECT_TRUE(ServeEventsUntil([&] { return ClosedByReceiver(silent); }));
    // Frames held until the receiver is ready wait as long as that takes.
    ServeEventsFor(10 * kIdle);
    // Held frames were not handled, and their sender was not closed, although the wait far
    // exceeded kIdle.
    EXPECT_TRUE(got.empty());

    // Half a frame and then silence, once frames are read.
    receiver.Release();
    const std::string half = Frame(1, 50, "abc");
    int stalled = ConnectRawTo(receiver.path());
    EXPECT_GE(stalled, 0);
    ::send(stalled, half.data(), half.size(), MSG_NOSIGNAL);
    // Once frames are read, a connection stalled mid-frame is closed after the idle timeout.
    EXPECT_TRUE(ServeEventsUntil([&] { return ClosedByReceiver(stalled); }));

    // The slow command kept its sender, which was answered and went on.
    EXPECT_TRUE(ServeEventsUntil([&] { return got.size() == 2; }));
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(got, (std::vector<uint32_t>{5, 6}));
    ::close(silent);
    ::close(stalled);
}

// The socket of a careless runtime folder that another user can reach: the receiver still
// serves nobody but its own user, and a sender never talks to another user's receiver.
TEST_F(InstanceChannelTest, AnotherUsersConnectionIsRefusedEitherWay) {
    // Switching to another user with setuid needs root; other users are skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t kOther = 65534;  // nobody
    std::vector<uint32_t> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string&) {
        got.push_back(code);
        return true;
    });
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));
    ASSERT_EQ(::chmod(runtime_.c_str(), 0777), 0);
    // Opening both the folder and the socket to everyone lets the other user's connection reach
    // the receiver, so only the receiver's own check can refuse it.
    ASSERT_EQ(::chmod(receiver.path().c_str(), 0777), 0);

    // Another user's sender: the connection is dropped without an acknowledgement.
    const std::string frame = Frame(6, 0, "");
    pid_t child = ::fork();
    if (child == 0) {
        // Exit codes tell the parent what happened: 2 for failing to switch user, 3 for no
        // connection, 1 for an acknowledgement and 0 for none.
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
        int fd = ConnectRawTo(receiver.path());
        if (fd < 0) ::_exit(3);
        timeval guard{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char ack;
        ::_exit(::recv(fd, &ack, 1, 0) == 1 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Polling waitpid with WNOHANG inside ServeEventsUntil keeps the receiver served while the
    // child waits for a reply.
    ASSERT_TRUE(ServeEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: acknowledged, 2: no other user, 3: no connection";
    EXPECT_TRUE(got.empty());

    // Another user's receiver on the path a sender looks at: never connected to.
    const std::string path = runtime_ + "/other";
    int ready[2];
    // The child writes one byte once it listens, so the parent never tries to connect before the
    // socket exists.
    ASSERT_EQ(::pipe(ready), 0);
    child = ::fork();
    if (child == 0) {
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(3);
        ::chmod(path.c_str(), 0777);
        (void)!::write(ready[1], "r", 1);
        ::pause();  // serves connections from the backlog until killed
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    kit::InstanceSender sender;
    // A socket owned by another user at the looked-up path is never connected to, even though it
    // listens.
    EXPECT_FALSE(sender.Connect("other"));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(InstanceChannelTest, OneLockHolderAtATimeAndNoLockThatSomeoneElsePlanted) {
    using Result = kit::InstanceLock::Result;
    kit::InstanceLock first, second;
    EXPECT_EQ(first.TryAcquire("quorvel_superhost"), Result::Acquired);
    // The second instance is refused while the first holds the lock.
    EXPECT_EQ(second.TryAcquire("quorvel_superhost"), Result::Busy);
    first.Release();
    EXPECT_EQ(second.TryAcquire("quorvel_superhost"), Result::Acquired);
    struct stat st {};
    ASSERT_EQ(::stat((runtime_ + "/quorvel_superhost.lock").c_str(), &st), 0);
    // The lock file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link in place of the lock file, or a file of another user, is never used.
    ASSERT_EQ(::symlink("/tmp/elsewhere", (runtime_ + "/linked.lock").c_str()), 0);
    // The lock path is a symbolic link, so acquiring is refused as Unavailable rather than Busy.
    EXPECT_EQ(kit::InstanceLock().TryAcquire("linked"), Result::Unavailable);
    if (::geteuid() == 0) {
        const std::string planted = runtime_ + "/planted.lock";
        { std::ofstream(planted) << ""; }
        // Giving the file to another user needs root, hence the check above.
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
        EXPECT_EQ(kit::InstanceLock().TryAcquire("planted"), Result::Unavailable);
    }
}

}  // namespace
