// The full program (`quorvel-player`): turns the command line into commands, forwards them
// to a running instance or becomes the running instance, and tears everything down in
// order. The `quorvel` command (app/front_main.cpp) starts it in its own place when no
// running instance took the commands.

#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/command_list.h"
#include "app/desktop_link.h"
#include "app/tray_link.h"
#include "app/instance_start.h"
#include "app/leftover_files.h"
#include "app/main_window.h"
#include "app/settings_folders.h"
#include "kit/instance_channel.h"
#include "kit/instance_lock.h"
#include "kit/modal.h"
#include "kit/process.h"
#include "kit/session_signals.h"
#include "kit/ui_services.h"
#include "playlist/read_ahead.h"
#include "plugin_host/plugin_host.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"

namespace {

// What the forwarding front found before it started this program in its place (see
// app/front_main.cpp); empty when this program was started directly. Removed from the
// environment so that programs started from the player do not inherit it.
std::string TakeFrontFinding() {
    const char* value = std::getenv(kFrontStartVariable);
    std::string finding = value ? value : "";
    ::unsetenv(kFrontStartVariable);
    return finding;
}

int ReportUnreachableInstance(int argc, char** argv) {
    QApplication app(argc, argv);
    kit::Ui().MessageBox(nullptr, "Quorvel error",
                         "Quorvel could not reach the running Quorvel, which does not answer.");
    return 1;
}

// `holdsLock`: this start holds the instance lock, so no other instance can be writing in
// the settings folder.
// `listening`: the channel's socket the front already listens on, or -1.
int RunInstance(int argc, char** argv, CommandList& commands, bool holdsLock, int listening) {
    QApplication app(argc, argv);
    // Qt has set the C library's locale from the environment; numbers the program or a
    // plugin writes with the C library keep their "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // A signal that ends the session ends the program as its Exit command does: state and
    // playlist saved, plugins unloaded, exit code 0. One that comes while the program is
    // still starting takes effect as soon as the main window is ready.
    std::unique_ptr<MainWindow> state;
    bool exitRequested = false;
    // Before the main window is ready, a box shown while starting up (a plugin that fails,
    // an audio device that cannot be opened) is closed so that start-up can reach the exit.
    auto requestExit = [&state, &exitRequested] {
        exitRequested = true;
        if (state && state->handle)
            state->handle->SendCommand(res::kCmdExit);
        else
            kit::CloseModalsThen(qApp, [] {});
    };
    kit::SessionEndSignals sessionEnd([&requestExit](int) { requestExit(); });
    // A hidden main window is still the running program.
    QApplication::setQuitOnLastWindowClosed(false);
    res::RegisterProgramResources();
    // Every window of the program carries the program's icon.
    QApplication::setWindowIcon(res::ProgramIcon());

    ProgramFolders folders;
    if (!FixProgramFolders(kit::ExecutablePath(), std::getenv("XDG_CONFIG_HOME"),
                           std::getenv("HOME"), folders)) {
        kit::Ui().MessageBox(nullptr, "Quorvel error",
                             "Quorvel cannot retrieve user's roaming directory. Press OK to "
                             "exit Quorvel.");
        return 1;
    }
    // Before anything here writes: a write that a kill cut short left its temporary file.
    if (holdsLock) RemoveLeftoverTempFiles(folders.settingsFolder);
    // The autosaved playlist is read while the plugins load and the window is built.
    playlist::StartReadAhead(folders.settingsFolder + "quorvel.qpl");
    auto settings = std::make_unique<SettingsFile>(folders.settingsPath);

    // From here on a later start finds this instance. Its commands wait until the main
    // window is ready, so a message box shown while starting up (a plugin that fails, an
    // audio device that cannot be opened) does not let it become a second instance.
    auto receiver = std::make_unique<kit::InstanceReceiver>(
        [&state, &requestExit](uint32_t code, const std::string& payload) {
            if (state && state->handle) return state->handle->SendCopyData(code, payload);
            // An exit that arrives before the window exists (while a plugin's box waits)
            // ends the program once it is ready, like a signal.
            if (code == CmdExit && !state) {
                requestExit();
                return true;
            }
            // Once the window is gone the message is refused, not acknowledged: a start
            // whose first message this is then waits for the next instance and delivers
            // everything there; later messages of a start already answered are dropped.
            return false;
        },
        [&state] {
            if (state && state->handle) {
                state->handle->raise();
                state->handle->activateWindow();
            }
        });
    receiver->Hold();
    receiver->PassWhileHeld(CmdExit);
    // Without the channel (another instance won the race, or no private socket folder
    // exists) this instance still runs on its own.
    receiver->Listen(kInstanceChannelName, listening);

    host::HostEnvironment env;
    env.programFolder = folders.programFolder;
    env.settingsFolder = folders.settingsFolder;
    env.settingsPath = folders.settingsPath;
    env.settingsObject = settings.get();
    if (!host::LoadPlugins(env)) return 1;

    state = std::make_unique<MainWindow>();
    MainWindowEnv windowEnv;
    windowEnv.settings = settings.get();
    windowEnv.programFolder = folders.programFolder;
    windowEnv.settingsFolder = folders.settingsFolder;
    auto* window = new MainDialog(*state, windowEnv);
    if (!window->Create()) {
        receiver.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host::UnloadPlugins();
        return 1;
    }
    window->raise();
    window->activateWindow();

    DeliverCommandList(commands, [&state](uint32_t code, const std::string& payload) {
        if (state->handle) state->handle->SendCopyData(code, payload);
        return true;
    });
    receiver->Release();
    // Media keys and the desktop's player controls; none without a session bus.
    std::unique_ptr<desktop::MprisService> desktopLink = StartDesktopLink(*state);
    // The tray icon and the track notes, as the preferences ask.
    std::unique_ptr<TrayLink> trayLink = StartTrayLink(*state, *settings);
    if (exitRequested && state->handle) state->handle->SendCommand(res::kCmdExit);

    int exitCode = QApplication::exec();
    trayLink.reset();
    desktopLink.reset();
    receiver.reset();
    // The loop ends through the window's destruction; should it end otherwise, the window
    // still saves its state. Destroyed windows are deleted before their state goes.
    if (state->handle) state->handle->Destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.reset();
    settings.reset();
    host::UnloadPlugins();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string frontFinding = TakeFrontFinding();
    kit::InstanceLock lock;
    int listening = -1;
    const bool handedOver = TakeChannelOver(lock, listening);
    std::vector<std::string> tokens = CommandLineTokens(argc, argv);
    // The front has already waited.
    if (frontFinding.empty())
        for (int i = CountSleepTokens(tokens); i > 0; --i)
            std::this_thread::sleep_for(std::chrono::milliseconds(kSleepPerTokenMs));
    CommandList commands = BuildCommandList(tokens);
    MakeFilesAbsolute(commands, kit::CurrentFolder());
    if (frontFinding == kFrontFoundUnreachable) return ReportUnreachableInstance(argc, argv);
    // The front claimed the instance and listens for it already.
    if (handedOver && frontFinding == kFrontFoundNoInstance)
        return RunInstance(argc, argv, commands, true, listening);
    if (handedOver) {
        ::close(listening);
        lock.Release();
    }

    // A forwarding run initialises nothing else: no settings, no plugins, no windows. The
    // running instance holds the lock until it ends.
    switch (ForwardOrClaimInstance(commands, lock)) {
        case StartRole::Forwarded:
            return 0;
        case StartRole::InstanceUnreachable:
            return ReportUnreachableInstance(argc, argv);
        case StartRole::RunningInstance:
            break;
    }
    return RunInstance(argc, argv, commands, lock.held(), -1);
}
