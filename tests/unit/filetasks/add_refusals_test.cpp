// Adds through the main window with the real tag reader plugin on real files: a file
// without a title tag goes by its file name wherever titles are read, and files no plugin
// reads are counted and told, from the file tasks, drops and forwarded files alike.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QElapsedTimer>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "main_window_fixture.h"
#include "playlist/columns.h"
#include "playlist/sorting.h"
#include "playlist/title_search.h"
#include "plugin_library.h"

namespace {

namespace fs = std::filesystem;
namespace fx = quorvel::fixtures;
using namespace app_test;
using quorvel::test_support::PluginLibrary;

playlist::TaggerFactory RealTagReaders() {
    static PluginLibrary library(quorvel::test_support::PluginPath("tags"),
                                 PluginLibrary::Unload::kNever);
    auto* record = library.record<quorvel::TaggerRecord>(quorvel::kTaggerName);
    EXPECT_NE(record, nullptr) << "tags.so did not load";
    if (!record) return [](const char*) -> quorvel::TagReader* { return nullptr; };
    return [record](const char* path) { return record->create(path); };
}

class AddRefusalsTest : public MainWindowTest {
  protected:
    MainDialog* OpenWindow() {
        MainWindowEnv env;
        env.settings = settings_.get();
        env.programFolder = folder_.string() + "/";
        env.settingsFolder = folder_.string() + "/";
        env.postQuit = [this](int code) { quitCodes_.push_back(code); };
        env.playlistOptions.createTagger = RealTagReaders();
        auto* window = new MainDialog(state_, env);
        EXPECT_TRUE(window->Create());
        return window;
    }

    std::string Music(const std::string& name) { return (folder_ / "music" / name).string(); }

    // Runs file command `id` and waits until its task has ended and its box, if any, shown.
    void RunTask(int id, const std::vector<std::string>& files) {
        ui_.openAnswers.push_back(files);
        const size_t rows = List().model().count();
        state_.handle->SendCommand(id);
        // The task has ended once a box came or every file has been looked at.
        ASSERT_TRUE(ServeUntil([&] {
            return !ui_.messages.empty() ||
                   static_cast<size_t>(List().model().count()) == rows + files.size();
        }));
        ASSERT_TRUE(ServeUntil([&] { return !state_.fileTask.busy() && !state_.fileProgress; }));
    }

    playlist::Playlist& List() { return state_.playlistView->playlist(); }

    std::vector<std::string> Column(int32_t id) {
        const int column = playlist::ColumnByCommand(id);
        std::vector<std::string> cells;
        for (int row = 0; row < List().model().count(); ++row)
            cells.emplace_back(List().model().cell(row, column));
        return cells;
    }

    std::string Title() { return state_.handle->windowTitle().toStdString(); }
};

TEST_F(AddRefusalsTest, AnUntaggedFileIsTitledByItsNameInTheListSortFindAndAutosave) {
    fs::create_directories(folder_ / "music");
    fx::ToneSpec tone = fx::Tone(44100, 2, 440, 0.2);
    ASSERT_TRUE(fx::WriteWavTone(Music("plain tone.wav"), tone));
    ASSERT_TRUE(fx::WriteFlacTone(Music("b.side.flac"), tone));
    fx::EncodeSpec tagged;
    tagged.tone = tone;
    tagged.codec = fx::Codec::kWav;
    tagged.tags.push_back({"title", "Anthem"});
    ASSERT_TRUE(fx::EncodeTone(Music("zz tagged.wav"), tagged));
    OpenWindow();

    RunTask(res::kCmdAddFiles,
            {Music("zz tagged.wav"), Music("plain tone.wav"), Music("b.side.flac")});

    EXPECT_EQ(Column(playlist::kTitleColumnId),
              (std::vector<std::string>{"Anthem", "plain tone", "b.side"}));
    EXPECT_TRUE(ui_.messages.empty());
    // Sorting and find read the same cells the list shows.
    playlist::SortByColumn(List(), playlist::ColumnByCommand(playlist::kTitleColumnId));
    EXPECT_EQ(Column(playlist::kTitleColumnId),
              (std::vector<std::string>{"Anthem", "b.side", "plain tone"}));
    EXPECT_EQ(playlist::FindTitles(List().model(), "TONE"), std::vector<int>{2});
    // So does the playlist written at exit.
    Exit();
    std::ifstream saved(folder_ / "quorvel.qpl");
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("plain tone"), std::string::npos);
    EXPECT_NE(text.find("b.side"), std::string::npos);
}

TEST_F(AddRefusalsTest, FilesNoPluginReadsAreCountedInTheTitleAndListedInABox) {
    fs::create_directories(folder_ / "music");
    const fx::ToneSpec tone = fx::Tone(44100, 2, 440, 0.2);
    ASSERT_TRUE(fx::WriteWavTone(Music("good.wav"), tone));
    ASSERT_TRUE(fx::WriteFlacTone(Music("good.flac"), tone));
    std::ofstream(Music("empty.mp3")).close();
    std::ofstream(Music("notes.mp3")) << "These are my notes, not a sound.\n";
    std::vector<std::string> files = {Music("good.wav"), Music("empty.mp3"), Music("notes.mp3"),
                                      Music("good.flac")};
    std::vector<std::string> refused = {Music("empty.mp3"), Music("notes.mp3")};
    // Permissions do not hold root back.
    if (::geteuid() != 0) {
        ASSERT_TRUE(fx::WriteFlacTone(Music("locked.flac"), tone));
        fs::permissions(Music("locked.flac"), fs::perms::none);
        files.push_back(Music("locked.flac"));
        refused.push_back(Music("locked.flac"));
    }
    OpenWindow();

    RunTask(res::kCmdAddFiles, files);

    EXPECT_EQ(Column(playlist::kFilePathColumnId),
              (std::vector<std::string>{Music("good.wav"), Music("good.flac")}));
    const std::string count = std::to_string(refused.size());
    EXPECT_TRUE(ServeUntil([&] { return Title() == "Quorvel | " + count + " files could not be added"; }))
        << Title();
    ASSERT_EQ(ui_.messages.size(), 1u);
    for (const std::string& path : refused)
        EXPECT_NE(ui_.messages[0].text.find(path), std::string::npos) << ui_.messages[0].text;
    EXPECT_EQ(ui_.messages[0].text.find("good"), std::string::npos);
    EXPECT_EQ(ui_.messages[0].text.rfind(count + " files could not be added", 0), 0u);
    // The message stays a few seconds, not the half second of a short notice, then goes.
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(ServeUntil([&] { return Title() == "Quorvel"; }));
    EXPECT_GT(shown.elapsed(), 1000);

    // A drop and files forwarded one by one are counted together while the title shows.
    state_.playlistView->DropFiles({Music("notes.mp3"), Music("good.wav")});
    state_.playlistView->QueueFile(Music("empty.mp3"));
    state_.playlistView->QueueFile(Music("notes.mp3"));
    EXPECT_TRUE(ServeUntil([&] { return Title() == "Quorvel | 3 files could not be added"; }))
        << Title();
    EXPECT_EQ(List().model().count(), 3);
    // Only a task the user started from its dialog lists the names.
    EXPECT_EQ(ui_.messages.size(), 1u);
}

TEST_F(AddRefusalsTest, OneRefusedFileAddedAloneIsToldInTheSingular) {
    fs::create_directories(folder_ / "music");
    std::ofstream(Music("empty.flac")).close();
    OpenWindow();

    RunTask(res::kCmdAddFiles, {Music("empty.flac")});

    EXPECT_EQ(List().model().count(), 0);
    EXPECT_TRUE(ServeUntil([&] { return Title() == "Quorvel | 1 file could not be added"; }))
        << Title();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text.rfind("1 file could not be added", 0), 0u);
    EXPECT_NE(ui_.messages[0].text.find(Music("empty.flac")), std::string::npos);
}

}  // namespace
