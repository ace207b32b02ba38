// Track notes against a notification server of the test's own on a private session bus.
#include "desktop/track_notifier.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <functional>
#include <vector>

#include "tests/e2e/desktop/session_bus.h"
#include "tests/unit/desktop/note_server.h"

namespace {

// Runs the Qt event loop in 10 ms slices until done holds, so D-Bus calls and replies get
// delivered; it returns false after 20 seconds.
bool ServeUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000) return false;  // a guard against hangs only
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class TrackNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only one QApplication may exist in a process, so it is made once here and kept for every
        // later test in the run.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "desktop_tray_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // the tray tests in this run need widgets
        }
        // An empty address means the private bus could not be started, so the test is skipped
        // rather than failed.
        if (bus_.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    }
    QDBusConnection Connect(const char* name) {
        return QDBusConnection::connectToBus(bus_.address(), QString::fromLatin1(name));
    }
    // server_ is registered under the notification path and service name on a connection of its
    // own, so the notifier, on another connection, reaches it only through the bus.
    bool StartServer() {
        QDBusConnection server = Connect("notes_server");
        return server.registerObject(desktop::kNotificationsPath, &server_,
                                     QDBusConnection::ExportAllSlots) &&
               server.registerService(desktop::kNotificationsService);
    }

    desktop_test::SessionBus bus_;
    desktop_test::NoteServer server_;
};

TEST_F(TrackNotifierTest, EachNoteReplacesTheOneBefore) {
    ASSERT_TRUE(StartServer());
    desktop::TrackNotifier notifier(Connect("notes_client"));
    // A 600 by 300 cover; fitted to 256 wide it keeps its 2:1 ratio, which gives the 256 by 128
    // checked below.
    QImage cover(600, 300, QImage::Format_ARGB32);
    cover.fill(QColor(200, 100, 50));
    notifier.Show({{"First", "Band", "Record"}, cover});
    // The server's reply comes back through the event loop, so the loop runs until answers() has
    // counted it before lastId() is read.
    ASSERT_TRUE(ServeUntil([&] { return notifier.answers() == 1; }));
    EXPECT_EQ(notifier.lastId(), 7u);
    notifier.Show({{"Second", "Band", ""}, QImage()});
    ASSERT_TRUE(ServeUntil([&] { return notifier.answers() == 2; }));

    ASSERT_EQ(server_.notes.size(), 2u);
    const desktop_test::ReceivedNote& first = server_.notes[0];
    EXPECT_EQ(first.appName, "Quorvel");
    // The first note replaces nothing; the second carries the first one's id, 7, as checked
    // further down.
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.icon, "quorvel");
    EXPECT_EQ(first.summary, "First");
    EXPECT_EQ(first.body, "Band - Record");
    // The cover, scaled down to fit a bubble, as RGBA bytes.
    ASSERT_TRUE(first.hasImage);
    EXPECT_EQ(first.width, 256);
    EXPECT_EQ(first.height, 128);
    EXPECT_EQ(first.channels, 4);
    EXPECT_EQ(first.dataBytes, static_cast<qsizetype>(first.rowBytes) * first.height);
    // Opaque QColor(200, 100, 50) becomes the bytes C8 64 32 FF, so the pixels go out in R, G, B,
    // A order.
    EXPECT_EQ(first.firstPixel, 0xC86432FFu);

    const desktop_test::ReceivedNote& second = server_.notes[1];
    EXPECT_EQ(second.replacesId, 7u);
    EXPECT_EQ(second.summary, "Second");
    EXPECT_EQ(second.body, "Band");
    EXPECT_FALSE(second.hasImage);
    EXPECT_EQ(notifier.lastId(), 8u);
}

TEST_F(TrackNotifierTest, NoServerMeansNothingHappens) {
    desktop::TrackNotifier notifier(Connect("lonely_client"));
    notifier.Show({{"Song", "Band", "Record"}, QImage()});
    // Without a registered server the call still ends in a reply that answers() counts, and
    // lastId() stays 0.
    ASSERT_TRUE(ServeUntil([&] { return notifier.answers() == 1; }));
    EXPECT_EQ(notifier.lastId(), 0u);
    // And without a bus at all the note is dropped on the spot.
    desktop::TrackNotifier unconnected(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere"));
    unconnected.Show({{"Song", "", ""}, QImage()});
    EXPECT_EQ(unconnected.answers(), 0);
}

TEST(NoteBodyTest, ArtistAndAlbumAsKnown) {
    // An empty artist leaves the album on its own, and with neither known the body is empty.
    EXPECT_EQ(desktop::NoteBody({"t", "Band", "Record"}), "Band - Record");
    EXPECT_EQ(desktop::NoteBody({"t", "", "Record"}), "Record");
    EXPECT_EQ(desktop::NoteBody({"t", "", ""}), "");
}

}  // namespace
