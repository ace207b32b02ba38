// A file that does not open when it should play is told in the title, not passed over in
// silence.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

TEST_F(MainWindowTest, APlayedFileThatDoesNotOpenIsToldInTheTitle) {
    MainDialog* window = Open(/*withAudio=*/true);
    {
        PlayerLockGuard lock(PlayerLock());
        // No decoder is loaded here, so no file opens.
        window->player()->pathList() = {"/music/gone away.flac"};
    }
    window->SendCommand(res::kCmdPlay);
    EXPECT_TRUE(ServeUntil([&] {
        return window->windowTitle().toStdString() == "Quorvel | Cannot open gone away.flac";
    })) << window->windowTitle().toStdString();
    PlayerLockGuard lock(PlayerLock());
    EXPECT_FALSE(window->player()->isLoaded());
}

}  // namespace
}  // namespace app_test
