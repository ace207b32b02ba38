// Track notes against a notification server of the test's own on a private session bus.
#include "desktop/track_notifier.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <functional>
#include <vector>

#include "tests/e2e/desktop/session_bus.h"

namespace {

bool ServeUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000) return false;  // a guard against hangs only
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct ReceivedNote {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    bool hasImage = false;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int channels = 0;
    qsizetype dataBytes = 0;
    uint32_t firstPixel = 0;  // R, G, B, A from the high byte down
};

// Records every Notify and answers with ids 7, 8, ...
class NoteServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    std::vector<ReceivedNote> notes;

  public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList&,
                const QVariantMap& hints, int) {
        ReceivedNote note{appName, replacesId, icon, summary, body};
        const QVariant image = hints.value(QStringLiteral("image-data"));
        if (image.canConvert<QDBusArgument>()) {
            const QDBusArgument arg = image.value<QDBusArgument>();
            bool alpha = false;
            int bits = 0;
            QByteArray data;
            arg.beginStructure();
            arg >> note.width >> note.height >> note.rowBytes >> alpha >> bits >> note.channels >>
                data;
            arg.endStructure();
            note.hasImage = true;
            note.dataBytes = data.size();
            if (data.size() >= 4) {
                for (int i = 0; i < 4; ++i)
                    note.firstPixel = note.firstPixel << 8 | static_cast<uint8_t>(data[i]);
            }
        }
        notes.push_back(note);
        return static_cast<uint>(6 + notes.size());
    }
};

class TrackNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "desktop_tray_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // the tray tests in this run need widgets
        }
        if (bus_.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    }
    QDBusConnection Connect(const char* name) {
        return QDBusConnection::connectToBus(bus_.address(), QString::fromLatin1(name));
    }
    bool StartServer() {
        QDBusConnection server = Connect("notes_server");
        return server.registerObject(desktop::kNotificationsPath, &server_,
                                     QDBusConnection::ExportAllSlots) &&
               server.registerService(desktop::kNotificationsService);
    }

    desktop_test::SessionBus bus_;
    NoteServer server_;
};

TEST_F(TrackNotifierTest, EachNoteReplacesTheOneBefore) {
    ASSERT_TRUE(StartServer());
    desktop::TrackNotifier notifier(Connect("notes_client"));
    QImage cover(600, 300, QImage::Format_ARGB32);
    cover.fill(QColor(200, 100, 50));
    notifier.Show({{"First", "Band", "Record"}, cover});
    ASSERT_TRUE(ServeUntil([&] { return notifier.answers() == 1; }));
    EXPECT_EQ(notifier.lastId(), 7u);
    notifier.Show({{"Second", "Band", ""}, QImage()});
    ASSERT_TRUE(ServeUntil([&] { return notifier.answers() == 2; }));

    ASSERT_EQ(server_.notes.size(), 2u);
    const ReceivedNote& first = server_.notes[0];
    EXPECT_EQ(first.appName, "Quorvel");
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
    EXPECT_EQ(first.firstPixel, 0xC86432FFu);

    const ReceivedNote& second = server_.notes[1];
    EXPECT_EQ(second.replacesId, 7u);
    EXPECT_EQ(second.summary, "Second");
    EXPECT_EQ(second.body, "Band");
    EXPECT_FALSE(second.hasImage);
    EXPECT_EQ(notifier.lastId(), 8u);
}

TEST_F(TrackNotifierTest, NoServerMeansNothingHappens) {
    desktop::TrackNotifier notifier(Connect("lonely_client"));
    notifier.Show({{"Song", "Band", "Record"}, QImage()});
    ASSERT_TRUE(ServeUntil([&] { return notifier.answers() == 1; }));
    EXPECT_EQ(notifier.lastId(), 0u);
    // And without a bus at all the note is dropped on the spot.
    desktop::TrackNotifier unconnected(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere"));
    unconnected.Show({{"Song", "", ""}, QImage()});
    EXPECT_EQ(unconnected.answers(), 0);
}

TEST(NoteBodyTest, ArtistAndAlbumAsKnown) {
    EXPECT_EQ(desktop::NoteBody({"t", "Band", "Record"}), "Band - Record");
    EXPECT_EQ(desktop::NoteBody({"t", "", "Record"}), "Record");
    EXPECT_EQ(desktop::NoteBody({"t", "", ""}), "");
}

}  // namespace

#include "track_notifier_test.moc"
