#include "display_end_to_end_test.h"

#include <QStandardPaths>

namespace quorvel::test_support {

void DisplayEndToEndTest::SetUp() {
    EndToEndTest::SetUp();
    if (HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("xdotool").isEmpty() ||
        QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    ASSERT_TRUE(display_.Start(kGuardMs)) << "Xvfb did not start";
}

bool DisplayEndToEndTest::Press(QProcess* process, const QString& keys, int windows) {
    const QStringList before = VisibleWindows(process);
    Xdotool({"key", keys});
    return WaitFor([&] {
        const QStringList now = VisibleWindows(process);
        return now != before && now.size() == windows;
    });
}

}  // namespace quorvel::test_support
