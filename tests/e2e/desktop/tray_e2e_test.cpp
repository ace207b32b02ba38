// The real program's tray icon in a real XEmbed tray (trayer) on a private X display: the
// icon docks, a click on it hides and shows the main window, and the wheel over it turns
// the volume down. Needs Xvfb, xdotool and trayer; skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <array>
#include <filesystem>

#include "display_end_to_end_test.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;

constexpr char kSettings[] = "[preferences]\naudio_system_name=Null\ntray_icon=1\n";

class TrayEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        if (QStandardPaths::findExecutable("trayer").isEmpty()) GTEST_SKIP() << "no trayer";
        InstallPortableProgram(kSettings);
    }

    // The tray's panel window once it is mapped; empty when it did not come.
    QString StartTray() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(DisplayEnvironment());
        tray_.setProcessEnvironment(env);
        tray_.start(QStandardPaths::findExecutable("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                               "--height", "24", "--SetDockType", "false"});
        if (!tray_.waitForStarted(kGuardMs)) return QString();
        QString panel;
        WaitFor([&] {
            panel = Xdotool({"search", "--onlyvisible", "--name", "^panel$"}).trimmed();
            return !panel.isEmpty();
        });
        return panel;
    }
    // x, y, width, height of `window`.
    std::array<int, 4> Geometry(const QString& window) {
        std::array<int, 4> g{};
        const QString out = Xdotool({"getwindowgeometry", "--shell", window});
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList kv = line.split('=');
            if (kv.size() != 2) continue;
            const int value = kv[1].toInt();
            if (kv[0] == "X") g[0] = value;
            if (kv[0] == "Y") g[1] = value;
            if (kv[0] == "WIDTH") g[2] = value;
            if (kv[0] == "HEIGHT") g[3] = value;
        }
        return g;
    }
    bool MainWindowShown(QProcess* player) { return VisibleWindows(player).contains(main_); }

    void TearDown() override {
        DisplayEndToEndTest::TearDown();
        if (tray_.state() == QProcess::NotRunning) return;
        tray_.kill();
        tray_.waitForFinished(kGuardMs);
    }

    QProcess tray_;
    QString main_;  // the main window
};

TEST_F(TrayEndToEnd, TheIconDocksAndDrivesTheWindowAndTheVolume) {
    const QString panel = StartTray();
    ASSERT_FALSE(panel.isEmpty()) << "trayer did not start";
    const int emptyWidth = Geometry(panel)[2];

    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(WaitFor([&] {
        // The icon's window is named "quorvel".
        for (const QString& window : VisibleWindows(player))
            if (Xdotool({"getwindowname", window}).startsWith("Quorvel")) main_ = window;
        return !main_.isEmpty();
    }));
    // The panel grows by the icon docked in it.
    ASSERT_TRUE(WaitFor([&] { return Geometry(panel)[2] > emptyWidth + 8; }))
        << "the icon did not dock";
    // The icon's own window shown too, ready for clicks.
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 2; }));
    const std::array<int, 4> g = Geometry(panel);
    const QString x = QString::number(g[0] + g[2] - 12);
    const QString y = QString::number(g[1] + g[3] / 2);

    Xdotool({"mousemove", x, y, "click", "1"});
    ASSERT_TRUE(WaitFor([&] { return !MainWindowShown(player); }))
        << "not hidden; clicked at " << x.toStdString() << "," << y.toStdString() << " in "
        << Xdotool({"search", "--onlyvisible", "--pid", QString::number(player->processId())})
               .toStdString();
    Xdotool({"mousemove", x, y, "click", "1"});
    EXPECT_TRUE(WaitFor([&] { return MainWindowShown(player); })) << "not shown again";

    // Three notches down.
    Xdotool({"mousemove", x, y, "click", "--repeat", "3", "--delay", "100", "5"});
    ASSERT_EQ(Finish(Start(program_, {"--exit"})), 0);
    ASSERT_EQ(Finish(player), 0);
    const std::string ini = ReadText((portable_ / "quorvel.ini").string());
    const size_t at = ini.find("volume_db=");
    ASSERT_NE(at, std::string::npos) << ini;
    EXPECT_LT(std::stod(ini.substr(at + 10)), -0.5) << ini.substr(at, 20);
}

}  // namespace
