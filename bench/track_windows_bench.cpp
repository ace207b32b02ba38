// How long the user-interface thread is kept busy while the track windows load:
//   - the preview of 1,000 selected tracks, each with an embedded 600 x 600 JPEG cover;
//   - the properties of 10,000 selected tracks (the blocks shown as fast as the window
//     allows, then at the window's own pace for a while).
// Two measures of the user-interface thread:
//   - a 1 ms timer on it: the longest gap between two of its ticks is the longest time the
//     window could not react (on a busy machine this includes time the thread was not
//     scheduled at all);
//   - every event it handles, timed in the thread's own processor time: the longest is the
//     most work the windows did at once, whatever else the machine was doing.
// Prints figures, asserts nothing. Run from the build folder:
//   bench/bench_track_windows_bench [tracks]
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <typeinfo>

#include "audio_fixtures.h"
#include "plugin_library.h"
#include "resources/program_resources.h"
#include "settings/settings_file.h"
#include "windows/preview_artwork_window.h"
#include "windows/properties_window.h"

namespace fx = quorvel::fixtures;
namespace ts = quorvel::test_support;

namespace {

// The longest gaps between the ticks of a 1 ms timer while it runs.
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double gapMs = static_cast<double>(now - last_) / 1e6;
            last_ = now;
            longest_ = std::max(longest_, gapMs);
            if (gapMs > 50) ++over50_;
            ++ticks_;
        });
    }
    void Start() {
        clock_.start();
        last_ = 0;
        timer_.start(1);
    }
    void Stop() { timer_.stop(); }
    double longestMs() const { return longest_; }
    int over50() const { return over50_; }
    long ticks() const { return ticks_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double longest_ = 0;
    int over50_ = 0;
    long ticks_ = 0;
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times every outermost event the UI thread handles, in the thread's processor time.
class TimedApp : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const double start = ThreadCpuMs();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();
        bool handled = QApplication::notify(receiver, event);
        const double spent = ThreadCpuMs() - start;
        --depth_;
        if (spent > longest_) {
            longest_ = spent;
            longestWhat_ = std::string(name) + " event " + std::to_string(type);
        }
        if (spent > 50) ++over50_;
        return handled;
    }
    void Reset() { longest_ = 0, over50_ = 0, longestWhat_.clear(); }
    void Print(const char* label) const {
        std::printf("%s: longest UI-thread event %.1f ms of processor time (%s), %d over 50 ms\n",
                    label, longest_, longestWhat_.c_str(), over50_);
    }

  private:
    int depth_ = 0;
    double longest_ = 0;
    int over50_ = 0;
    std::string longestWhat_;
};

TimedApp* App() {
    return static_cast<TimedApp*>(QCoreApplication::instance());
}

void ServeUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QByteArray CoverJpeg() {
    QImage image(600, 600, QImage::Format_RGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixel(x, y,
                           qRgb((x + noise() % 40) & 0xFF, (y + noise() % 40) & 0xFF,
                                ((x ^ y) + noise() % 40) & 0xFF));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return data;
}

// One tagged FLAC with a cover, copied `count` times.
std::vector<std::string> MakeTracks(const fx::TempDir& dir, int count) {
    const std::string first = dir.file("track0000.flac");
    fx::ToneSpec tone;
    tone.seconds = 0.2;
    if (!fx::WriteFlacTone(first, tone)) return {};
    const QByteArray cover = CoverJpeg();
    {
        TagLib::FLAC::File file(first.c_str());
        file.xiphComment(true)->setTitle("Bench title");
        auto* picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType("image/jpeg");
        picture->setData(
            TagLib::ByteVector(cover.constData(), static_cast<unsigned>(cover.size())));
        file.addPicture(picture);
        file.save();
    }
    std::printf("track: %ju bytes with a %lld-byte 600 x 600 cover\n",
                static_cast<uintmax_t>(std::filesystem::file_size(first)),
                static_cast<long long>(cover.size()));
    std::vector<std::string> paths = {first};
    char name[32];
    for (int i = 1; i < count; ++i) {
        std::snprintf(name, sizeof name, "track%04d.flac", i);
        std::filesystem::copy_file(first, dir.file(name));
        paths.push_back(dir.file(name));
    }
    return paths;
}

void PreviewBench(const std::vector<std::string>& paths, SettingsFile& settings,
                  quorvel::PictureReaderRecord* apic) {
    std::vector<int> rows(paths.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    windows::PreviewArtworkOptions options;
    options.lookup.createPictureReader = [apic](const char* path) { return apic->create(path); };
    QPointer<windows::PreviewArtworkWindow> slot;
    StallMeter meter;
    meter.Start();
    App()->Reset();
    QElapsedTimer clock;
    clock.start();
    auto* window =
        windows::PreviewArtworkWindow::Open(slot, nullptr, settings, paths, rows, options);
    if (!window) return;
    // Scrolled to the end now and then, so the newest tiles are painted as they come.
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        if (slot) slot->root().RequestRedraw(), slot->repaint();
    });
    scroller.start(200);
    ServeUntil([&] { return !slot || slot->AllProcessed(); }, 600000);
    const double loadSeconds = clock.elapsed() / 1000.0;
    ServeUntil([&] { return !slot || slot->windowTitle() == "Preview artwork"; }, 2000);
    const size_t tiles = slot ? slot->TileCount() : 0;
    scroller.stop();
    if (slot) slot->Destroy();
    ServeUntil([&] { return slot.isNull(); }, 10000);
    meter.Stop();
    std::printf("preview, %zu tracks with embedded covers: %zu tiles in %.1f s (%.1f ms a track)\n",
                paths.size(), tiles, loadSeconds, loadSeconds * 1000.0 / paths.size());
    std::printf("preview: longest UI stall %.1f ms, %d stalls over 50 ms, %ld timer ticks\n",
                meter.longestMs(), meter.over50(), meter.ticks());
    App()->Print("preview");
}

void PropertiesBench(const std::vector<std::string>& files, int count, SettingsFile& settings,
                     quorvel::TaggerRecord* tagger, int timerPeriodMs, int loaderPauseMs,
                     int limitMs, const char* label) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(files[static_cast<size_t>(i) % files.size()]);
    windows::PropertiesOptions options;
    options.createTagger = [tagger](const char* path) { return tagger->create(path); };
    options.timerPeriodMs = timerPeriodMs;
    options.loaderPauseMs = loaderPauseMs;
    QPointer<windows::PropertiesWindow> slot;
    StallMeter meter;
    meter.Start();
    App()->Reset();
    QElapsedTimer clock;
    clock.start();
    auto* window = windows::PropertiesWindow::Open(slot, nullptr, settings, paths, options);
    if (!window) return;
    // The list scrolled to its end now and then, so the new rows are painted.
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        if (slot) slot->list()->scrollToBottom(), slot->repaint();
    });
    scroller.start(200);
    ServeUntil([&] { return !slot || slot->Idle(); }, limitMs);
    const double seconds = clock.elapsed() / 1000.0;
    const int rows = slot ? slot->RowCount() : 0;
    scroller.stop();
    if (slot) slot->Destroy();
    ServeUntil([&] { return slot.isNull(); }, 10000);
    meter.Stop();
    std::printf("properties %s, %d tracks: %d rows (%d blocks) in %.1f s\n", label, count, rows,
                (rows + 1) / 17, seconds);
    std::printf("properties %s: longest UI stall %.1f ms, %d stalls over 50 ms\n", label,
                meter.longestMs(), meter.over50());
    App()->Print((std::string("properties ") + label).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApp app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    res::RegisterProgramResources();
    const int previewTracks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    ts::PluginLibrary tags(ts::PluginPath("tags"), ts::PluginLibrary::Unload::kNever);
    auto* apic = tags.record<quorvel::PictureReaderRecord>("apic");
    auto* tagger = tags.record<quorvel::TaggerRecord>("tagger");
    if (!apic || !tagger) {
        std::fprintf(stderr, "the tags plugin could not be loaded from %s\n",
                     ts::PluginPath("tags").c_str());
        return 1;
    }
    fx::TempDir dir;
    SettingsFile settings(dir.file("quorvel.ini"));
    const std::vector<std::string> files = MakeTracks(dir, previewTracks);
    if (files.empty()) return 1;

    {
        // What the machine alone does to the timer: nothing loads meanwhile.
        StallMeter idle;
        idle.Start();
        App()->Reset();
        ServeUntil([] { return false; }, 10000);
        idle.Stop();
        std::printf("idle, 10 s: longest UI stall %.1f ms, %d stalls over 50 ms, %ld timer ticks\n",
                    idle.longestMs(), idle.over50(), idle.ticks());
    }
    PreviewBench(files, settings, apic);
    // Every block as soon as the loader has it: the list grows to 10,000 blocks.
    PropertiesBench(files, 10000, settings, tagger, 1, 0, 600000, "fast-forward");
    // The window's own pace for 20 seconds.
    PropertiesBench(files, 10000, settings, tagger, 50, 10, 20000, "own pace, first 20 s");
    return 0;
}
