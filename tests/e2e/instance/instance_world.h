// The real program in a private world (see EndToEndTest) with its real plugins, in portable
// mode, playing through the silent "Null" output: helpers shared by the instance tests.
#pragma once

#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end_test.h"

namespace instance_test {

namespace fs = std::filesystem;

class InstanceWorld : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override;

    QProcess* Start(const QStringList& args) { return EndToEndTest::Start(program_, args); }
    // `count` distinct paths of one small FLAC file (hard links), named <stem>_<n>.flac.
    std::vector<std::string> TrackFiles(const std::string& stem, int count);
    // Waits until every process but one has ended; returns the one still running, or null
    // (a test failure is recorded) when that is not how they end.
    QProcess* WaitForAllButOne(const std::vector<QProcess*>& processes);
    // Ends the running instance with a forwarded "--exit"; both exit codes must be 0.
    void ExitInstance(QProcess* instance);

    fs::path autosave() const { return portable_ / "quorvel.qpl"; }
    fs::path settings() const { return portable_ / "quorvel.ini"; }

  private:
    std::string track_;
};

// The "FILEPATH" values of a saved playlist, in row order.
std::vector<std::string> SavedPaths(const fs::path& playlist);

}  // namespace instance_test
