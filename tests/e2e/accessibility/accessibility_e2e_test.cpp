// The real program's main window as a screen reader sees it: the program runs on a private
// X display with a private session bus and AT-SPI bus, and an AT-SPI client we did not write
// the library of (pyatspi, driven by atspi_client.py) reads its tree, presses "Play" through
// the button's accessible action and sets the volume through the slider's accessible value.
// What the WaveFile output recorded and the strip's own accessible values show the effect.
// Needs Xvfb (skipped without it); the AT-SPI services and pyatspi come with scripts/deps.sh.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "audio_fixtures.h"
#include "display_end_to_end_test.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;

constexpr int kRate = 44100;
constexpr double kToneHz = 440.0;
const QString kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
const QString kRegistry = "/usr/libexec/at-spi2-registryd";
const QString kPython = "/usr/bin/python3";  // the one pyatspi is installed for

struct ClientRun {
    int exitCode = -1;
    QString out;
};

class AccessibilityEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        for (const QString& needed : {kBusLauncher, kRegistry, kPython})
            ASSERT_TRUE(QFile::exists(needed))
                << needed.toStdString() << ": scripts/deps.sh installs it";
        ASSERT_NO_FATAL_FAILURE(StartBuses());
        wav_ = root_ / "heard.wav";
        InstallPortableProgram("[preferences]\naudio_system_name=WaveFile\n[wavefile]\npath=" +
                               wav_.string() + "\nsample_rate=" + std::to_string(kRate) + "\n");
    }

    void TearDown() override {
        // The program first, then the services it talked to, the session bus last.
        EndToEndTest::TearDown();
        for (QProcess* p : {registry_.get(), launcher_.get(), sessionBus_.get()}) Stop(p);
    }

    static void Stop(QProcess* process) {
        if (!process || process->state() == QProcess::NotRunning) return;
        process->terminate();
        if (!process->waitForFinished(kGuardMs)) {
            process->kill();
            process->waitForFinished(kGuardMs);
        }
    }

    // What the services, the program and the client share: the display, the session bus
    // and the private runtime folder (where the AT-SPI bus puts its socket).
    QProcessEnvironment Shared() const {
        QProcessEnvironment env = DisplayEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
        env.remove("AT_SPI_BUS_ADDRESS");
        return env;
    }

    std::unique_ptr<QProcess> Launch(const QString& program, const QStringList& args,
                                     const QProcessEnvironment& env) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, args);
        EXPECT_TRUE(process->waitForStarted(kGuardMs)) << program.toStdString();
        return process;
    }

    void StartBuses() {
        sessionBus_ = std::make_unique<QProcess>();
        sessionBus_->start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(sessionBus_->waitForStarted(kGuardMs)) << "scripts/deps.sh installs dbus";
        while (!sessionBus_->canReadLine() && sessionBus_->state() == QProcess::Running)
            sessionBus_->waitForReadyRead(kGuardMs);
        busAddress_ = QString::fromUtf8(sessionBus_->readLine()).trimmed();
        ASSERT_FALSE(busAddress_.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : Shared().keys()) env.insert(key, Shared().value(key));
        launcher_ = Launch(kBusLauncher, {"--launch-immediately"}, env);
        // Started here rather than by the bus, so that the test knows what to end.
        registry_ = Launch(kRegistry, {}, env);
    }

    ClientRun Client(const QStringList& args) {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : Shared().keys()) env.insert(key, Shared().value(key));
        client.setProcessEnvironment(env);
        client.start(kPython, QStringList{QUORVEL_ATSPI_CLIENT} + args);
        ClientRun run;
        if (!client.waitForStarted(kGuardMs) || !client.waitForFinished(kGuardMs)) {
            client.kill();
            client.waitForFinished(kGuardMs);
            return run;
        }
        run.out = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
        if (client.exitStatus() == QProcess::NormalExit) run.exitCode = client.exitCode();
        return run;
    }
    // Polls the client until `done` holds for what it printed; the last run.
    ClientRun ClientUntil(const QStringList& args,
                          const std::function<bool(const ClientRun&)>& done) {
        ClientRun run;
        WaitFor([&] { return done(run = Client(args)); });
        return run;
    }

    // The recording once it holds at least `frames` frames of sound.
    WavContent WaitForFrames(size_t frames) {
        WavContent wav;
        WaitFor([&] {
            wav = ReadWav(wav_.string(), Trailing::kRead);
            return wav.channels > 0 &&
                   wav.samples.size() / static_cast<size_t>(wav.channels) >= frames;
        });
        return wav;
    }

    std::unique_ptr<QProcess> sessionBus_, launcher_, registry_;
    QString busAddress_;
    fs::path wav_;
};

TEST_F(AccessibilityEndToEnd, ClientReadsTheStripPressesPlayAndSetsTheVolume) {
    const std::string track = (root_ / "tone.flac").string();
    quorvel::fixtures::ToneSpec tone;
    tone.frequency = kToneHz;
    tone.seconds = 30.0;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(track, tone));

    QProcessEnvironment env = Shared();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QT_ACCESSIBILITY", "1");
    QProcess* player = Start(program_, {}, env);
    ASSERT_TRUE(WaitUntilListening(player));
    EXPECT_EQ(Finish(Start(program_, {"--add", QString::fromStdString(track)})), 0);

    // The tree: the strip with its named controls, and the added row as table cells.
    const ClientRun tree = ClientUntil({"tree"}, [](const ClientRun& run) {
        return run.out.contains("|table cell|tone") && run.out.contains("|push button|Play");
    });
    ASSERT_EQ(tree.exitCode, 0) << tree.out.toStdString();
    for (const char* line :
         {"|tool bar|Transport", "|label|00:00", "|push button|Repeat", "|push button|Shuffle",
          "|slider|Seek|=0", "|slider|Volume|=", "|push button|Pause", "|push button|Previous",
          "|push button|Next", "|push button|Play", "|push button|Stop", "|table cell|tone"})
        EXPECT_TRUE(tree.out.contains(line)) << line << "\n" << tree.out.toStdString();
    EXPECT_FALSE(fs::exists(wav_) && ReadWav(wav_.string(), Trailing::kRead).samples.size() > 0)
        << "nothing plays before Play";

    // The volume through the slider's value: the strip's status shows it, as the player has it.
    const ClientRun set = Client({"set", "Volume", "-12"});
    ASSERT_EQ(set.exitCode, 0) << set.out.toStdString();
    EXPECT_EQ(set.out, "-12");
    EXPECT_EQ(
        ClientUntil({"tree"}, [](const ClientRun& run) { return run.out.contains("| -12.00dB"); })
            .exitCode,
        0);

    // "Play" through its accessible action: the tone is heard, 12 dB down (a quarter of the
    // tone's amplitude as written), and the seek slider's value moves on.
    const ClientRun press = Client({"press", "Play"});
    ASSERT_EQ(press.exitCode, 0) << press.out.toStdString();
    EXPECT_TRUE(press.out.startsWith("Press")) << press.out.toStdString();
    const WavContent heard = WaitForFrames(kRate);
    ASSERT_EQ(heard.channels, 2);
    std::vector<double> second(heard.samples.end() - 2 * (kRate / 2), heard.samples.end());
    const auto analysed = quorvel::fixtures::AnalyseChannel(second, 2, 0, kRate);
    EXPECT_NEAR(analysed.frequency, kToneHz, 5);
    EXPECT_NEAR(quorvel::fixtures::ToneAmplitude(second, 2, 0, kRate, kToneHz),
                tone.amplitude * std::pow(10.0, -12.0 / 20.0), 0.02);
    const ClientRun seek = ClientUntil({"value", "Seek"}, [](const ClientRun& run) {
        return run.exitCode == 0 && run.out.toDouble() > 0.5;
    });
    EXPECT_GT(seek.out.toDouble(), 0.5) << seek.out.toStdString();

    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
}

}  // namespace
