// The real program, started from a temporary copy of its folder in portable mode with the
// WaveFile output: a second start forwards two files and "--play"; the output hears the
// first; after "--exit" and a new start the rows are back and the current track is the same.
// Every test has its own runtime folder, so no instance meets a real one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "audio_fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGuardMs = 60000;  // only against hangs; nothing here measures time
constexpr int kRate = 44100;

void EnsureCoreApp() {
    static int argc = 1;
    static char name[] = "playlist_e2e_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The samples of the 32-bit float WAV the output writes, also while it is being written
// (the sizes in its headers may still lag behind the data).
struct Wav {
    int channels = 0;
    int sampleRate = 0;
    std::vector<double> samples;  // interleaved
};

Wav ReadFloatWav(const fs::path& path) {
    const std::string bytes = Slurp(path);
    Wav wav;
    auto u16 = [&](size_t at) {
        return static_cast<int>(static_cast<uint8_t>(bytes[at]) |
                                static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return wav;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = u32(at + 4);
        if (id == "fmt " && at + 16 <= bytes.size()) {
            wav.channels = u16(at + 10);
            wav.sampleRate = static_cast<int>(u32(at + 12));
        } else if (id == "data" && wav.channels > 0) {
            const size_t count = (bytes.size() - at - 8) / sizeof(float);
            for (size_t i = 0; i < count; ++i) {
                float value;
                std::memcpy(&value, bytes.data() + at + 8 + i * sizeof(float), sizeof value);
                wav.samples.push_back(value);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

class PlaylistEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureCoreApp();
        root_ = dir_.path();
        runtime_ = root_ / "run";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(root_ / "home");
        program_ = root_ / "prog";
        fs::copy(QUORVEL_BIN_DIR, program_, fs::copy_options::recursive);
        portable_ = program_ / "portable";
        fs::create_directories(portable_);
        wav_ = root_ / "heard.wav";
        std::ofstream(portable_ / "quorvel.ini")
            << "[preferences]\naudio_system_name=WaveFile\n"
            << "[wavefile]\npath=" << wav_.string() << "\nsample_rate=" << kRate << "\nspeed=20\n";
    }

    void TearDown() override {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kGuardMs);
            }
        }
    }

    QProcess* Start(const QStringList& args) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
        env.insert("HOME", QString::fromStdString((root_ / "home").string()));
        env.remove("XDG_CONFIG_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromStdString((program_ / "quorvel").string()), args);
        EXPECT_TRUE(process->waitForStarted(kGuardMs));
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }

    int Finish(QProcess* process) {
        if (!process->waitForFinished(kGuardMs)) return -1;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    bool WaitUntilListening(QProcess* instance) {
        for (int waited = 0; waited < kGuardMs; waited += 20) {
            if (instance->state() == QProcess::NotRunning) return false;
            if (fs::exists(runtime_ / "quorvel_superhost")) return true;
            QThread::msleep(20);
        }
        return false;
    }

    // Waits until the output has written at least `frames` frames; returns what it holds.
    Wav WaitForFrames(size_t frames) {
        Wav wav;
        for (int waited = 0; waited < kGuardMs; waited += 20) {
            wav = ReadFloatWav(wav_);
            if (wav.channels > 0 &&
                wav.samples.size() / static_cast<size_t>(wav.channels) >= frames)
                break;
            QThread::msleep(20);
        }
        return wav;
    }

    // The frequency heard in the first `seconds` of sound after any leading silence.
    static double FirstToneHeard(const Wav& wav, double seconds) {
        const size_t channels = static_cast<size_t>(wav.channels);
        size_t start = 0;
        while (start < wav.samples.size() && std::abs(wav.samples[start]) < 1e-3) ++start;
        start -= start % channels;
        const size_t count = std::min(wav.samples.size() - start,
                                      static_cast<size_t>(seconds * wav.sampleRate) * channels);
        std::vector<double> window(wav.samples.begin() + static_cast<long>(start),
                                   wav.samples.begin() + static_cast<long>(start + count));
        return quorvel::fixtures::AnalyseChannel(window, static_cast<int>(channels), 0,
                                                 wav.sampleRate)
            .frequency;
    }

    quorvel::fixtures::TempDir dir_;
    fs::path root_, runtime_, program_, portable_, wav_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(PlaylistEndToEnd, ForwardedFilesPlayAndSurviveARestartWithTheirCurrentTrack) {
    const std::string low = (root_ / "low.flac").string();
    const std::string high = (root_ / "high.flac").string();
    quorvel::fixtures::ToneSpec tone;
    tone.frequency = 440;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(low, tone));
    tone.frequency = 880;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(high, tone));

    QProcess* first = Start({});
    ASSERT_TRUE(WaitUntilListening(first));
    QProcess* forward =
        Start({"--add", QString::fromStdString(low), QString::fromStdString(high), "--play"});
    EXPECT_EQ(Finish(forward), 0);
    // Both tracks play through (the first, then the next row), then playback stops.
    Wav heard = WaitForFrames(2 * kRate);
    ASSERT_EQ(heard.channels, 2);
    EXPECT_NEAR(FirstToneHeard(heard, 0.5), 440, 5);
    EXPECT_EQ(Finish(Start({"--exit"})), 0);
    EXPECT_EQ(Finish(first), 0);

    const std::string autosave = Slurp(portable_ / "quorvel.qpl");
    EXPECT_EQ(autosave.rfind("<QUORVEL_PLAYLIST 0.3\r\n", 0), 0u) << autosave;
    const size_t lowAt = autosave.find("FILEPATH " + low);
    const size_t highAt = autosave.find("FILEPATH " + high);
    EXPECT_NE(lowAt, std::string::npos) << autosave;
    EXPECT_NE(highAt, std::string::npos) << autosave;
    EXPECT_LT(lowAt, highAt);
    EXPECT_NE(Slurp(portable_ / "quorvel.ini").find("current_track=1"), std::string::npos);

    // Second run: "--play" resumes at the current track, the second row.
    fs::remove(wav_);
    QProcess* again = Start({});
    ASSERT_TRUE(WaitUntilListening(again));
    EXPECT_EQ(Finish(Start({"--play"})), 0);
    heard = WaitForFrames(kRate / 2);
    ASSERT_EQ(heard.channels, 2);
    EXPECT_NEAR(FirstToneHeard(heard, 0.4), 880, 5);
    EXPECT_EQ(Finish(Start({"--exit"})), 0);
    EXPECT_EQ(Finish(again), 0);
    EXPECT_EQ(Slurp(portable_ / "quorvel.qpl"), autosave);
}

}  // namespace
