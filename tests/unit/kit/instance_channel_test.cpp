#include "kit/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "qt_app.h"

namespace fs = std::filesystem;

namespace {

struct Received {
    uint32_t code;
    std::string payload;
};

class InstanceChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureQtApp();
        char tmpl[] = "/tmp/qch_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        runtime_ = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) oldRuntime_ = old;
        hadRuntime_ = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(runtime_);
    }

    // Runs `body` on a thread (senders block) while this thread serves the receiver.
    void WithSenderThread(const std::function<void()>& body) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            body();
            done = true;
        });
        bool finished = ServeEventsUntil([&] { return done.load(); });
        t.join();
        ASSERT_TRUE(finished);
    }

    // Sends raw bytes on a fresh connection, then hangs up its sending side when `hangUp`;
    // returns what came back before the receiver closed it or `expectBytes` arrived.
    std::string SendRaw(const std::string& bytes, size_t expectBytes, bool hangUp) {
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
                if (hangUp) ::shutdown(fd, SHUT_WR);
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
    EXPECT_EQ(receiver.path(), runtime_ + "/quorvel_superhost");

    std::vector<size_t> seenAtReturn;
    WithSenderThread([&] {
        kit::InstanceSender sender;
        ASSERT_TRUE(sender.Connect("quorvel_superhost"));
        std::string path = "/m\xC3\xBCsic/a b.flac";
        ASSERT_TRUE(sender.Send(1, path.c_str(), static_cast<uint32_t>(path.size() + 1)));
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
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(sent.load());

    receiver.Release();
    ASSERT_TRUE(ServeEventsUntil([&] { return got.size() == 2; }));
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(got, (std::vector<uint32_t>{6, 7}));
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
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(sender.Connect("quorvel_superhost"));

    kit::InstanceReceiver first([](uint32_t, const std::string&) { return true; });
    ASSERT_TRUE(first.Listen("quorvel_superhost"));  // the stale socket was replaced
    kit::InstanceReceiver second([](uint32_t, const std::string&) { return true; });
    EXPECT_FALSE(second.Listen("quorvel_superhost"));  // a live instance keeps its socket
    EXPECT_TRUE(first.IsListening());
}

TEST_F(InstanceChannelTest, NonSocketFileAtThePathIsNeverRemoved) {
    std::string path = kit::InstanceChannelPath("quorvel_superhost");
    { std::ofstream(path) << "user data"; }
    kit::InstanceReceiver receiver([](uint32_t, const std::string&) { return true; });
    EXPECT_FALSE(receiver.Listen("quorvel_superhost"));
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(InstanceChannelTest, MalformedFramesDropOnlyTheirConnection) {
    std::vector<Received> got;
    kit::InstanceReceiver receiver([&](uint32_t code, const std::string& payload) {
        got.push_back({code, payload});
        return code != 99;  // the handler refuses code 99 as malformed
    });
    ASSERT_TRUE(receiver.Listen("quorvel_superhost"));

    struct Case {
        const char* name;
        std::string bytes;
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
        EXPECT_EQ(got.size(), c.handled) << c.name;
    }

    // A sender that stalls mid-frame holds only its own connection.
    std::string half = Frame(1, 50, "abc");
    int raw = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, receiver.path().c_str());
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::send(raw, half.data(), half.size(), MSG_NOSIGNAL);

    // The receiver still serves well-formed senders.
    got.clear();
    EXPECT_EQ(SendRaw(Frame(6, 0, "") + Frame(7, 0, ""), 2, false), "\x06\x06");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].code, 7u);
    ::close(raw);
}

TEST_F(InstanceChannelTest, WithoutRuntimeFolderUsesPrivatePerUserFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    std::string path = kit::InstanceChannelPath("quorvel_superhost");
    std::string folder = "/tmp/quorvel-" + std::to_string(::geteuid());
    EXPECT_EQ(path, folder + "/quorvel_superhost");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);  // not absolute: not trusted
    EXPECT_EQ(kit::InstanceChannelPath("x"), folder + "/x");
}

}  // namespace
