// A test fixture that runs the real program in a private world: a fresh temporary root
// holding its own runtime folder (XDG_RUNTIME_DIR, where an instance listens for later
// starts) and home folder, so the instances a test starts never meet a real one or another
// test's. Every process still running when the test ends is killed; then the root goes.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::test_support {

class EndToEndTest : public ::testing::Test {
  protected:
    static constexpr int kGuardMs = 60000;  // only against hangs; nothing here measures time

    void SetUp() override;
    void TearDown() override;

    // Starts `programFolder`/quorvel with `args`, headless, in the private world. `extra`
    // adds or replaces variables (a test with a display sets DISPLAY and QT_QPA_PLATFORM).
    QProcess* Start(const std::filesystem::path& programFolder, const QStringList& args,
                    const QProcessEnvironment& extra = QProcessEnvironment());
    // Exit code of a process that ended by itself; -1 when it crashed or did not end.
    int Finish(QProcess* process);
    // The socket a running instance listens on.
    std::filesystem::path SocketPath() const { return runtime_ / "quorvel_superhost"; }
    // Waits until the instance accepts connections from later starts; false when it ended
    // first.
    bool WaitUntilListening(QProcess* instance);
    // Lays out a copy of the built program folder in the world as program_, in portable
    // mode (portable_) with `settings` as its quorvel.ini.
    void InstallPortableProgram(const std::string& settings);

    std::filesystem::path root_, runtime_;
    std::filesystem::path program_, portable_;

  private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace quorvel::test_support
