// The real program, started from a temporary copy of its folder in portable mode: a second
// start forwards "--add" with a named pipe nobody writes to, a folder and a device between
// two real tracks. The forwarding start must come back (the window handled every file
// instead of waiting on the pipe), and the autosaved playlist must hold exactly the two
// tracks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

class SpecialFilesEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        InstallPortableProgram("[preferences]\naudio_system_name=Null\n");
    }

    QProcess* Start(const QStringList& args) { return EndToEndTest::Start(program_, args); }
};

TEST_F(SpecialFilesEndToEnd, AddSkipsAPipeAFolderAndADeviceAtOnce) {
    const std::string first = (root_ / "first.flac").string();
    const std::string last = (root_ / "last.flac").string();
    const auto tone = quorvel::fixtures::Tone(44100, 2, 440, 0.2);
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(first, tone));
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(last, tone));
    const std::string pipe = (root_ / "pipe.flac").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = (root_ / "album.mp3").string();
    fs::create_directories(folder);

    QProcess* instance = Start({});
    ASSERT_TRUE(WaitUntilListening(instance));
    // Finish waits only a guard's while: a window stuck on the pipe fails here, it does not
    // hang the suite.
    EXPECT_EQ(
        Finish(Start({"--add", QString::fromStdString(first), QString::fromStdString(pipe),
                      QString::fromStdString(folder), "/dev/zero", QString::fromStdString(last)})),
        0);
    EXPECT_EQ(Finish(Start({"--exit"})), 0);
    EXPECT_EQ(Finish(instance), 0);

    const std::string autosave = quorvel::test_support::ReadText(portable_ / "quorvel.qpl");
    EXPECT_NE(autosave.find("FILEPATH " + first), std::string::npos) << autosave;
    EXPECT_NE(autosave.find("FILEPATH " + last), std::string::npos) << autosave;
    EXPECT_EQ(autosave.find("pipe.flac"), std::string::npos) << autosave;
    EXPECT_EQ(autosave.find("album.mp3"), std::string::npos) << autosave;
    EXPECT_EQ(autosave.find("/dev/zero"), std::string::npos) << autosave;
}

}  // namespace
