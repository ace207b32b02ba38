// The real program on a private session bus, in portable mode with the WaveFile output,
// driven by playerctl and by raw bus calls: what playerctl says must match what the output
// heard, and no call, however wrong or frequent, may bring the player down.
#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/tag.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcessEnvironment>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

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
// Each tone file lasts six seconds, which is why mpris:length must read 6000000 microseconds.
constexpr double kTrackSeconds = 6.0;
// The name the player must own on the bus; playerctl's "--player quorvel" picks it out by the part
// after the prefix.
const QString kService = "org.mpris.MediaPlayer2.quorvel";
const QString kPath = "/org/mpris/MediaPlayer2";
const QString kPlayer = "org.mpris.MediaPlayer2.Player";

class MprisEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    // Missing playerctl or dbus-daemon fails the test outright rather than skipping it.
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Installed("playerctl")) << "scripts/deps.sh installs playerctl";
        bus_ = std::make_unique<SessionBus>();
        ASSERT_FALSE(bus_->address().isEmpty()) << "scripts/deps.sh installs dbus-daemon";
        wav_ = root_ / "heard.wav";
        // The WaveFile output writes what would be heard to heard.wav at 44100 Hz, and the tests
        // read that file back to check pitch and loudness.
        InstallPortableProgram("[preferences]\naudio_system_name=WaveFile\n[wavefile]\npath=" +
                               wav_.string() + "\nsample_rate=" + std::to_string(kRate) + "\n");
    }

    void TearDown() override {
        EndToEndTest::TearDown();
        // The daemon goes after the players that were on it.
        bus_.reset();
    }

    // A tone file; tagged when `title` is not empty.
    std::string MakeTrack(const std::string& name, double frequency, const std::string& title) {
        const std::string path = (root_ / name).string();
        quorvel::fixtures::ToneSpec tone;
        tone.frequency = frequency;
        tone.seconds = kTrackSeconds;
        EXPECT_TRUE(quorvel::fixtures::WriteFlacTone(path, tone));
        if (!title.empty()) {
            // Tags are written after the tone exists; artist and album are fixed, so the metadata
            // test can expect "Tester" and "Tones".
            TagLib::FLAC::File file(path.c_str());
            file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
            file.tag()->setArtist("Tester");
            file.tag()->setAlbum("Tones");
            EXPECT_TRUE(file.save());
        }
        return path;
    }

    // The player started with `args`, once it is on the bus.
    QProcess* StartPlayer(const QStringList& args) {
        QProcessEnvironment env;
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_->address());
        QProcess* player = Start(program_, args, env);
        // The player counts as on the bus once "playerctl status" succeeds; if that never happens
        // within the guard, a failure is recorded but the process is still returned.
        EXPECT_TRUE(WaitUntil([&] { return Ctl({"status"}).exitCode == 0; }));
        return player;
    }

    // Prepending in reverse order gives "playerctl --player quorvel <args>", so every query is
    // pinned to this player.
    ClientRun Ctl(QStringList args) {
        args.prepend("quorvel");
        args.prepend("--player");
        return RunClient(bus_->address(), "playerctl", args);
    }
    // Empty when playerctl fails, since RunClient then returns an empty out.
    QString Status() { return Ctl({"status"}).out; }
    // NaN when the output is not a number, so a failed query never passes for 0: an empty answer
    // makes "position >= 0.5" false and WaitUntil keeps polling.
    double Number(const QStringList& args) {
        bool ok = false;
        double value = Ctl(args).out.toDouble(&ok);
        return ok ? value : std::numeric_limits<double>::quiet_NaN();
    }

    // Polls every 50 ms until the condition holds or kGuardMs has passed; false on timeout.
    static bool WaitUntil(const std::function<bool()>& condition) {
        for (int waited = 0; waited < kGuardMs; waited += 50) {
            if (condition()) return true;
            QThread::msleep(50);
        }
        return false;
    }

    // A connection of the test's own to the private bus.
    QDBusConnection Bus() { return QDBusConnection::connectToBus(bus_->address(), "mpris_e2e"); }
    // Builds the message only; the caller chooses a blocking call or asyncCall.
    QDBusMessage Call(const QString& method, const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kPlayer, method);
        call.setArguments(args);
        return call;
    }
    QDBusMessage SetProperty(const QString& name, const QVariant& value) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, "org.freedesktop.DBus.Properties", "Set");
        // The value is wrapped in QDBusVariant so it goes out as a D-Bus variant, which
        // Properties.Set takes as its third argument.
        call.setArguments({kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
        return call;
    }

    // The frequency of the sound in the `seconds` before `end` (a frame index).
    static double ToneBefore(const WavContent& wav, size_t endFrame, double seconds) {
        // Samples are interleaved stereo, hence the factor 2; only channel 0 is analysed. With
        // endFrame 9320 and 0.2 s, frames is 8820 and the window spans frames 500 to 9320.
        // endFrame must not pass the end of the samples.
        const size_t frames = static_cast<size_t>(seconds * wav.sampleRate);
        const size_t first = endFrame > frames ? endFrame - frames : 0;
        std::vector<double> window(wav.samples.begin() + static_cast<long>(first * 2),
                                   wav.samples.begin() + static_cast<long>(endFrame * 2));
        return quorvel::fixtures::AnalyseChannel(window, 2, 0, wav.sampleRate).frequency;
    }
    // The largest absolute sample of both channels over the same window as ToneBefore.
    static double PeakBefore(const WavContent& wav, size_t endFrame, double seconds) {
        const size_t frames = static_cast<size_t>(seconds * wav.sampleRate);
        double peak = 0;
        for (size_t i = endFrame > frames ? (endFrame - frames) * 2 : 0; i < endFrame * 2; ++i)
            peak = std::max(peak, static_cast<double>(std::abs(wav.samples[i])));
        return peak;
    }

    // Held by pointer so TearDown can end the daemon after the base fixture.
    std::unique_ptr<SessionBus> bus_;
    fs::path wav_;
};

TEST_F(MprisEndToEnd, PlayerctlDrivesPlaybackAndReadsWhatTheOutputHears) {
    const std::string low = MakeTrack("low.flac", 440, "Low tone");
    const std::string high = MakeTrack("high.flac", 660, "");
    // The contents are never decoded; the metadata check still expects this file's URL as
    // mpris:artUrl.
    std::ofstream(root_ / "cover.jpg") << "not looked into";
    QProcess* player =
        StartPlayer({"--add", QString::fromStdString(low), QString::fromStdString(high)});

    EXPECT_EQ(Status(), "Stopped");
    // A follower hears every change of status through the player's change signals.
    QProcess follower;
    QProcessEnvironment followerEnv = QProcessEnvironment::systemEnvironment();
    followerEnv.insert("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    follower.setProcessEnvironment(followerEnv);
    // The follower prints the current status first, then each change; waiting for its first output
    // keeps "Stopped" at the head of the sequence before play is sent.
    follower.start("playerctl", {"--player", "quorvel", "--follow", "status"});
    ASSERT_TRUE(follower.waitForStarted(kGuardMs));
    ASSERT_TRUE(follower.waitForReadyRead(kGuardMs));
    // Plain concatenation, so these expectations hold only when the root path contains no
    // characters a URL would escape.
    const QString fileUrl = "file://" + QString::fromStdString(root_.string());
    EXPECT_EQ(Ctl({"metadata", "--format",
                   "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{xesam:url}}|"
                   "{{mpris:artUrl}}"})
                  .out,
              "Low tone|Tester|Tones|" + fileUrl + "/low.flac|" + fileUrl + "/cover.jpg");

    ASSERT_EQ(Ctl({"play"}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Playing"; }));
    // Six seconds of track in microseconds.
    EXPECT_EQ(Ctl({"metadata", "mpris:length"}).out, "6000000");
    // Half a second of the first track at full volume before anything changes.
    EXPECT_TRUE(WaitUntil([&] { return Number({"position"}) >= 0.5; }));

    // Half-way on the desktop's scale is -10 dB, as on the player's own slider, and reads
    // back as set.
    ASSERT_EQ(Ctl({"volume", "0.5"}).exitCode, 0);
    EXPECT_NEAR(Number({"volume"}), 0.5, 1e-6);

    ASSERT_EQ(Ctl({"pause"}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Paused"; }));
    // A paused track stays where it is put.
    ASSERT_EQ(Ctl({"position", "1.5"}).exitCode, 0);
    EXPECT_NEAR(Number({"position"}), 1.5, 1e-3);

    // Next from a paused track plays the next row.
    ASSERT_EQ(Ctl({"next"}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Playing"; }));
    EXPECT_EQ(Ctl({"metadata", "xesam:url"}).out, fileUrl + "/high.flac");
    // No tags: the file name without its extension stands for the title.
    EXPECT_EQ(Ctl({"metadata", "xesam:title"}).out, "high");
    // Polling past one second lets the second track be heard for a while before stop.
    EXPECT_TRUE(WaitUntil([&] { return Number({"position"}) > 1.0; }));
    ASSERT_EQ(Ctl({"stop"}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Stopped"; }));
    QString followed;
    // Output is gathered in 50 ms slices until the last two changes have arrived.
    EXPECT_TRUE(WaitUntil([&] {
        follower.waitForReadyRead(50);
        followed += QString::fromUtf8(follower.readAllStandardOutput());
        return followed.endsWith("Playing\nStopped\n");
    }));
    // The exact sequence: no status may be missing or reported twice.
    EXPECT_EQ(followed, "Stopped\nPlaying\nPaused\nPlaying\nStopped\n");
    follower.kill();
    follower.waitForFinished(kGuardMs);

    // A second instance given --exit ends the running one; both must exit with 0.
    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
    // The volume set over the bus is what the player keeps on exit.
    EXPECT_NE(ReadText(portable_ / "quorvel.ini").find("volume_db=-10.00"), std::string::npos);

    // The output heard the first track at full volume, then the second one at -10 dB.
    WavContent heard = ReadWav(wav_.string(), Trailing::kRead);
    ASSERT_EQ(heard.channels, 2);
    // first and last are indices into the interleaved samples of the first and past the last
    // sample above 1e-3, trimming leading and trailing silence.
    size_t first = 0;
    while (first < heard.samples.size() && std::abs(heard.samples[first]) < 1e-3) ++first;
    size_t last = heard.samples.size();
    while (last > first && std::abs(heard.samples[last - 1]) < 1e-3) --last;
    // kRate interleaved stereo samples are kRate/2 frames, so at least half a second of sound was
    // heard.
    ASSERT_GT(last, first + kRate);
    // A frame index 8820 frames (0.2 s) after the sound starts: with first 1000 it is 500 + 8820 =
    // 9320, so the window holds only the opening of the first track at full volume.
    const size_t start = first / 2 + kRate / 5;
    EXPECT_NEAR(ToneBefore(heard, start, 0.2), 440, 5);
    EXPECT_NEAR(PeakBefore(heard, start, 0.2), 0.5, 0.01);
    // The 0.3 s before the last audible frame fall in the second track, after the volume change.
    EXPECT_NEAR(ToneBefore(heard, last / 2, 0.3), 660, 5);
    // -10 dB is a factor of 10^(-0.5) ≈ 0.316, so the peak expected is about 0.158.
    EXPECT_NEAR(PeakBefore(heard, last / 2, 0.3), 0.5 * std::pow(10.0, -10.0 / 20), 0.005);
}

TEST_F(MprisEndToEnd, WrongValuesAreIgnoredOrClampedAndFloodsAreSurvived) {
    const std::string tone = MakeTrack("tone.flac", 440, "Tone");
    // --play starts playback as soon as the row is added.
    QProcess* player = StartPlayer({"--add", QString::fromStdString(tone), "--play"});
    ASSERT_TRUE(WaitUntil([&] { return Status() == "Playing"; }));
    QDBusConnection bus = Bus();
    ASSERT_TRUE(bus.isConnected());

    // Volumes outside 0..1 are the ends of the scale; NaN changes nothing.
    bus.call(SetProperty("Volume", -3.0));
    // Compared exactly: clamping must give the end of the scale, not a value near it.
    EXPECT_EQ(Number({"volume"}), 0.0);
    bus.call(SetProperty("Volume", 7.0));
    EXPECT_EQ(Number({"volume"}), 1.0);
    bus.call(SetProperty("Volume", std::nan("")));
    EXPECT_EQ(Number({"volume"}), 1.0);
    bus.call(SetProperty("LoopStatus", QString("Sometimes")));
    // An unknown loop status leaves the loop mode as it was.
    EXPECT_EQ(Ctl({"loop"}).out, "None");
    bus.call(SetProperty("LoopStatus", QString("Playlist")));
    EXPECT_EQ(Ctl({"loop"}).out, "Playlist");
    bus.call(SetProperty("Shuffle", true));
    EXPECT_EQ(Ctl({"shuffle"}).out, "On");

    ASSERT_EQ(Ctl({"pause"}).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return Status() == "Paused"; }));
    const double before = Number({"position"});
    // playerctl quotes object paths.
    const QString trackId = Ctl({"metadata", "mpris:trackid"}).out.remove('\'');
    ASSERT_TRUE(trackId.startsWith("/org/quorvel/track/")) << trackId.toStdString();
    struct Case {
        const char* what;
        QString track;
        qlonglong position;
    };
    // Each case must leave the paused position untouched: an id no track has, a negative position,
    // and 10 s on a 6 s track.
    for (const Case& c : {Case{"a stale track id", "/org/quorvel/track/999999", 2000000},
                          Case{"a negative position", trackId, -1},
                          Case{"a position past the end", trackId, 10000000}}) {
        bus.call(Call("SetPosition", {QVariant::fromValue(QDBusObjectPath(c.track)),
                                      QVariant::fromValue(c.position)}));
        EXPECT_EQ(Number({"position"}), before) << c.what;
    }
    // A seek before the start lands at the start.
    bus.call(Call("Seek", {QVariant::fromValue(std::numeric_limits<qlonglong>::min())}));
    EXPECT_EQ(Number({"position"}), 0.0);

    // A flood of calls sent without waiting for any answer.
    for (int i = 0; i < 1200; ++i) {
        switch (i % 6) {
            case 0:
                bus.asyncCall(Call("PlayPause"));
                break;
            case 1:
                bus.asyncCall(Call("Next"));
                break;
            case 2:
                bus.asyncCall(Call("Seek", {QVariant::fromValue(qlonglong(-700000))}));
                break;
            case 3:
                bus.asyncCall(SetProperty("Volume", i * 0.001 - 1.0));
                break;
            case 4:
                bus.asyncCall(Call("Previous"));
                break;
            default:
                bus.asyncCall(SetProperty("Shuffle", i % 4 == 1));
                break;
        }
    }
    // A blocking call queued after the whole flood; a proper reply shows the player is still up
    // and answering.
    QDBusMessage answer = bus.call(Call("Stop"));
    EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Stopped"; }));

    // Only local files open; another scheme changes nothing.
    bus.call(Call("OpenUri", {QString("https://example.org/tone.flac")}));
    EXPECT_EQ(Status(), "Stopped");
    const QString other = QString::fromStdString(MakeTrack("other.flac", 660, ""));
    bus.call(Call("OpenUri", {"file://" + other}));
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Playing"; }));
    EXPECT_EQ(Ctl({"metadata", "xesam:url"}).out, "file://" + other);

    // Quit through the bus ends the program as its Exit command does.
    bus.call(QDBusMessage::createMethodCall(kService, kPath, "org.mpris.MediaPlayer2", "Quit"));
    EXPECT_EQ(Finish(player), 0);
    // Dropping the named connection makes the next test's Bus() reach its own daemon instead of
    // reusing this one.
    QDBusConnection::disconnectFromBus("mpris_e2e");
}

// The media types a desktop may hand the player are those its desktop entry claims.
TEST_F(MprisEndToEnd, TheRootInterfaceNamesTheDesktopEntryItsMimeTypesAndFiles) {
    QProcess* player = StartPlayer({});
    QDBusConnection bus = Bus();
    ASSERT_TRUE(bus.isConnected());
    // Reads a property of the root interface; an error reply gives a null QVariant, so the lists
    // below come back empty and the comparisons fail.
    auto root = [&](const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, "org.freedesktop.DBus.Properties", "Get");
        get.setArguments({"org.mpris.MediaPlayer2", name});
        QDBusReply<QDBusVariant> reply = bus.call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    };
    QStringList claimed;
    const std::string entry = ReadText(QUORVEL_SOURCE_DIR "/desktop/quorvel.desktop");
    const size_t line = entry.find("\nMimeType=");
    ASSERT_NE(line, std::string::npos);
    // 10 is the length of "\nMimeType=", so begin points at the first type.
    const size_t begin = line + 10;
    // Empty pieces are dropped, such as the one after a trailing semicolon.
    for (const QString& type :
         QString::fromStdString(entry.substr(begin, entry.find('\n', begin) - begin)).split(';'))
        if (!type.isEmpty()) claimed << type;
    QStringList told = root("SupportedMimeTypes").toStringList();
    // Both lists are sorted so only their contents are compared, not the order the player reports.
    claimed.sort();
    told.sort();
    EXPECT_EQ(told, claimed);
    EXPECT_GT(told.size(), 20) << "every format family names its types";
    EXPECT_EQ(root("SupportedUriSchemes").toStringList(), QStringList{"file"});
    EXPECT_EQ(root("DesktopEntry").toString(), "quorvel");
    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
    QDBusConnection::disconnectFromBus("mpris_e2e");
}

TEST_F(MprisEndToEnd, WithoutAReachableBusThePlayerRunsAsBefore) {
    QProcessEnvironment env;
    // A socket path in the test's root where nothing listens, so the bus cannot be reached; the
    // player must still start, listen for commands and exit cleanly.
    env.insert("DBUS_SESSION_BUS_ADDRESS",
               "unix:path=" + QString::fromStdString((root_ / "no-bus").string()));
    QProcess* player = Start(program_, {}, env);
    ASSERT_TRUE(WaitUntilListening(player));
    EXPECT_EQ(Finish(Start(program_, {"--exit"}, env)), 0);
    EXPECT_EQ(Finish(player), 0);
}

}  // namespace
}  // namespace desktop_test
