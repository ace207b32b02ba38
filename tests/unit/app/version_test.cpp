// The program's one version number: the version box and the About window show it with
// the processor the program runs on, and the changelog's newest heading names it.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cctype>
#include <fstream>

#include "app/version_text.h"
#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

// The first heading of the changelog: a line that starts with a digit and is underlined
// with dashes.
std::string NewestChangelogHeading() {
    std::ifstream in(QUORVEL_CHANGELOG);
    std::string previous;
    std::string line;
    while (std::getline(in, line)) {
        bool underline = !line.empty() && line.find_first_not_of('-') == std::string::npos;
        if (underline && !previous.empty() && std::isdigit(static_cast<unsigned char>(previous[0])))
            return previous;
        previous = line;
    }
    return {};
}

TEST(VersionText, NamesTheChangelogsNewestVersionAndTheMachine) {
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    std::string heading = NewestChangelogHeading();
    ASSERT_FALSE(heading.empty());
    EXPECT_EQ(VersionNumber(), heading + " (" + names.machine + ")");
    EXPECT_EQ(VersionText().rfind("Quorvel version: " + VersionNumber() + "\n\n", 0), 0u)
        << VersionText();
}

class VersionBoxTest : public MainWindowTest {};

TEST_F(VersionBoxTest, IsAnOkOnlyBoxWithoutIconOwnedByTheMainWindow) {
    Open();
    kit::SetUi(nullptr);  // the real box this time
    struct Seen {
        bool shown = false;
        QMessageBox::Icon icon = QMessageBox::Warning;
        QMessageBox::StandardButtons buttons;
        QWidget* owner = nullptr;
        QString caption;
    } seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen.shown) return;
        seen = {true, box->icon(), box->standardButtons(), box->parentWidget(), box->windowTitle()};
        box->accept();
    });
    poll.start();
    state_.handle->SendCommand(res::kCmdVersion);
    poll.stop();
    kit::SetUi(&ui_);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.owner, state_.handle);
    EXPECT_EQ(seen.caption, "Version details");
}

}  // namespace
}  // namespace app_test
