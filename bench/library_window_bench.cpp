// The library window over a library of 100,000 tracks, held in memory by a media library
// double with texts like a user's, or with "real" in the real media_library.so over a
// synthetic database (synthetic_library.h): how long the host takes to build its index in
// the background, how long the window then takes to open and show its tree, how long one
// keystroke in the search takes until the tree shows the result, how long a
// switch of the first level takes, and how much the program's resident size grows.
//
// Run from the build folder: bench/bench_library_window_bench [tracks] [real]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio_fixtures.h"
#include "plugin_library.h"
#include "settings/settings_file.h"
#include "synthetic_library.h"
#include "windows/library_window.h"

namespace {

// The resident size now, in MB.
double ResidentMb() {
    long pages = 0, resident = 0;
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(file);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

const char* const kSyllables[] = {"mar", "vel", "lo", "quin", "ra", "so", "ta", "ne", "bri",
                                  "dor", "ka", "lu", "min", "es", "tro", "val", "zé", "öl",
                                  "an", "cy", "fe", "gor", "hal", "ix"};
const char* const kWords[] = {"love", "night", "river", "fire", "dream", "heart", "song",
                              "light", "blue", "road", "rain", "city", "gold", "shadow",
                              "morning", "dance", "stone", "ocean", "winter", "summer",
                              "echo", "silver", "wild", "home", "star", "broken", "café",
                              "über", "golden", "last", "first", "slow"};
const char* const kGenres[] = {"Rock", "Pop", "Jazz", "Blues", "Classical", "Electronic",
                               "Hip-Hop", "Folk", "Country", "Metal", "Soul", "Reggae",
                               "Ambient", "Punk", "Chanson", "Latin", "Funk", "Indie"};

std::string Name(unsigned seed, int parts) {
    std::string name;
    for (int i = 0; i < parts; ++i) {
        name += kSyllables[(seed >> (i * 5)) % std::size(kSyllables)];
        if (i == 0) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

std::string Words(unsigned seed, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        std::string word = kWords[(seed / (i * 7 + 1)) % std::size(kWords)];
        if (i == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        text += word;
    }
    return text;
}

struct Track {
    std::string path, title, artist, album, albumArtist, genre, fileName;
    int number, year;
};

// 100,000 tracks: artists of five albums of ten tracks, in the folders a ripper makes.
class BenchLibrary : public quorvel::MediaLibrary {
  public:
    explicit BenchLibrary(int count) {
        tracks_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const unsigned artist = static_cast<unsigned>(i / 50) * 2654435761u;
            const unsigned album = static_cast<unsigned>(i / 10) * 40503u;
            Track t;
            t.artist = Name(artist, 2) + " " + Name(artist >> 7, 3);
            t.albumArtist = i % 7 == 0 ? "Various Artists" : "";
            t.album = Words(album, 2 + static_cast<int>(album % 3));
            t.genre = kGenres[(artist >> 3) % std::size(kGenres)];
            t.number = i % 10 + 1;
            t.year = 1960 + static_cast<int>(album % 65);
            t.title = Words(static_cast<unsigned>(i) * 2246822519u, 1 + i % 4);
            char number[8];
            std::snprintf(number, sizeof number, "%02d", t.number);
            t.fileName = std::string(number) + " - " + t.title + (i % 3 ? ".flac" : ".mp3");
            t.path = "/home/user/Music/" + t.artist + "/" + std::to_string(t.year) + " - " +
                     t.album + "/" + t.fileName;
            tracks_.push_back(std::move(t));
        }
    }
    void setFolders(const char*) override {}
    void rescan() override {}
    void setChangeHook(quorvel::LibraryChangeHook, void*) override {}
    uint64_t generation() override { return 1; }
    int scanning() override { return 0; }
    int64_t forEachTrack(quorvel::LibraryTrackVisitor visit, void* context) override {
        for (const Track& t : tracks_) {
            const bool flac = t.fileName.back() == 'c';
            quorvel::LibraryTrack track{
                t.path.c_str(), flac ? "FLAC" : "MP3", t.title.c_str(), t.artist.c_str(),
                t.album.c_str(), t.albumArtist.c_str(), t.genre.c_str(), "",
                t.fileName.c_str(), flac ? ".flac" : ".mp3",
                "da39a3ee5e6b4b0d3255bfef95601890afd80709", t.number, t.year, flac ? 900 : 320, 2,
                44100.0, 215.0, 24000000, 0, 0, 0, 0};
            visit(context, &track);
        }
        return static_cast<int64_t>(tracks_.size());
    }
    int findTrack(const char*, quorvel::LibraryTrackVisitor, void*) override { return 0; }
    const char* lastProblem() override { return ""; }
    void setImageTracksReader(quorvel::ImageTracksReader) override {}

  private:
    std::vector<Track> tracks_;
};

// The real plugin over a synthetic database of `count` rows in `folder`; null when the
// plugin is not built.
quorvel::MediaLibrary* OpenRealLibrary(const std::string& folder, int count) {
    using quorvel::test_support::PluginLibrary;
    static const PluginLibrary plugin(quorvel::test_support::PluginPath("media_library"),
                                      PluginLibrary::Unload::kNever);
    auto* record = plugin.record<quorvel::MediaLibraryRecord>(quorvel::kMediaLibraryPrefix);
    if (!record) return nullptr;
    quorvel::test_support::SetSettingsFolder(folder + "/");
    // The library is only read here: no file is scanned, no tag read.
    quorvel::test_support::SetFileTagger([](const char*) -> void* { return nullptr; });
    delete record->open();  // makes the empty database with its schema
    if (!bench::FillSynthetic(folder + "/quorvel_library.db", count)) return nullptr;
    return record->open();
}

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// One key pressed in the search field, timed until the tree has painted what it shows.
double TypeKey(windows::LibraryWindow& window, QChar c) {
    QElapsedTimer clock;
    clock.start();
    const int key = c == QChar(u'\b') ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
    const QString text = c == QChar('\b') ? QString() : QString(c);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(window.searchField(), &down);
    window.tree()->viewport()->repaint();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(window.searchField(), &up);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    char folder[] = "/tmp/qlibbench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    SettingsFile settings(std::string(folder) + "/quorvel.ini");

    const bool real = argc > 2 && std::string(argv[2]) == "real";
    quorvel::MediaLibrary* library =
        real ? OpenRealLibrary(folder, count) : new BenchLibrary(count);
    if (!library) {
        std::fprintf(stderr, "media_library.so not found or the database not written\n");
        return 1;
    }
    windows::LibraryHost host(library);
    {
        // The program has shown widgets of these kinds before: their first-use cost is not
        // the library's.
        QWidget warm;
        new QTreeView(&warm);
        new QLineEdit(&warm);
        new QComboBox(&warm);
        warm.show();
        Settle();
    }
    Settle();
    const double before = ResidentMb();
    // The program reads the index in the background after start-up; the window opens on it.
    QElapsedTimer clock;
    clock.start();
    host.Update();
    while (!host.Ready()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double backgroundMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double afterIndex = ResidentMb();

    QPointer<windows::LibraryWindow> slot;
    windows::LibraryWindowEnv env;
    env.settings = &settings;
    env.library = &host;
    clock.restart();
    windows::LibraryWindow::Open(slot, nullptr, env);
    slot->tree()->viewport()->repaint();
    const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    Settle();
    const double afterOpen = ResidentMb();
    std::printf("library window bench: %d tracks (%s)\n", count,
                real ? "media_library.so, synthetic database" : "in-memory double");
    std::printf("index built in the background: %.1f ms (resident +%.1f MB)\n", backgroundMs,
                afterIndex - before);
    std::printf("open on the ready index (tree shown): %.1f ms\n", openMs);

    struct Query {
        const char* label;
        QString keys;  // '\b' is a Backspace
    } queries[] = {
        {"\"love\" letter by letter", "love"},
        {"widen back to \"lo\"", "\b\b"},
        {"\"é\" (folded)", "\b\b\xC3\xA9"},
        {"\"zzqx\" (no match)", "\bzzqx"},
        {"back to empty (everything)", "\b\b\b\b"},
        {"\"shadow ocean\"", "shadow ocean"},
        {"\"artist 12\" (the synthetic database's texts)", "\b\b\b\b\b\b\b\b\b\b\b\bartist 12"},
    };
    for (const Query& query : queries) {
        double worst = 0, total = 0;
        const QString keys = QString::fromUtf8(query.keys.toUtf8());
        for (QChar c : keys) {
            const double ms = TypeKey(*slot, c);
            worst = std::max(worst, ms);
            total += ms;
        }
        std::printf("keystrokes %-30s: worst %.2f ms, mean %.2f ms (%lld keys, %zu tracks shown)\n",
                    query.label, worst, total / keys.size(), static_cast<long long>(keys.size()),
                    slot->model()->shownTracks().size());
    }
    slot->searchField()->clear();
    for (int item : {1, 2, 3, 4, 0}) {
        clock.restart();
        slot->groupingBox()->setCurrentIndex(item);
        slot->tree()->viewport()->repaint();
        std::printf("first level \"%s\": %.1f ms\n",
                    slot->groupingBox()->currentText().toUtf8().constData(),
                    static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    Settle();
    const double afterUse = ResidentMb();
    std::printf("resident growth: %.1f MB after opening, %.1f MB after the searches "
                "(index %.1f MB)\n",
                afterOpen - before, afterUse - before,
                static_cast<double>(host.Index().BytesUsed()) / 1048576.0);
    windows::LibraryWindow::Close(slot);
    // The parts of an opening, each alone (the allocator warm by now).
    {
        QElapsedTimer part;
        part.start();
        windows::LibraryIndex index;
        index.Build(*library);
        const double buildMs = static_cast<double>(part.nsecsElapsed()) / 1e6;
        part.restart();
        const std::vector<uint32_t> order = index.Order(windows::LibraryGrouping::Artist);
        std::printf("parts: index read and built %.1f ms, ordered by artist %.1f ms\n", buildMs,
                    static_cast<double>(part.nsecsElapsed()) / 1e6);
    }
    std::system((std::string("rm -rf ") + folder).c_str());
    return 0;
}
