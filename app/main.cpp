// The program's entry point: turns the command line into commands, forwards them to a
// running instance or becomes the running instance, and tears everything down in order.

#include <QApplication>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/command_list.h"
#include "app/main_window.h"
#include "app/settings/settings_file.h"
#include "app/settings_folders.h"
#include "kit/instance_channel.h"
#include "kit/process.h"
#include "kit/ui_services.h"
#include "plugin_host/plugin_host.h"
#include "resources/program_resources.h"

namespace {

constexpr char kChannelName[] = "quorvel_superhost";

// Delivers the commands to a running instance. False when there is none.
bool ForwardToRunningInstance(CommandList& commands) {
    kit::InstanceSender sender;
    if (!sender.Connect(kChannelName)) return false;
    // The running instance comes to the front when it sees the connection.
    DeliverCommandList(commands, [&](uint32_t code, const std::string& payload) {
        return sender.Send(code, payload.data(), static_cast<uint32_t>(payload.size()));
    });
    return true;
}

int RunInstance(int argc, char** argv, CommandList& commands) {
    QApplication app(argc, argv);
    // Qt has set the C library's locale from the environment; numbers the program or a
    // plugin writes with the C library keep their "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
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
    auto settings = std::make_unique<SettingsFile>(folders.settingsPath);

    // From here on a later start finds this instance. Its commands wait until the main
    // window is ready, so a message box shown while starting up (a plugin that fails, an
    // audio device that cannot be opened) does not let it become a second instance.
    std::unique_ptr<MainWindow> state;
    auto receiver = std::make_unique<kit::InstanceReceiver>(
        [&state](uint32_t code, const std::string& payload) {
            // After the window is gone a message has no effect.
            return state && state->handle ? state->handle->SendCopyData(code, payload) : true;
        },
        [&state] {
            if (state && state->handle) {
                state->handle->raise();
                state->handle->activateWindow();
            }
        });
    receiver->Hold();
    // Without the channel (another instance won the race, or no private socket folder
    // exists) this instance still runs on its own.
    receiver->Listen(kChannelName);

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

    int exitCode = QApplication::exec();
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
    std::vector<std::string> tokens = CommandLineTokens(argc, argv);
    for (int i = CountSleepTokens(tokens); i > 0; --i)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSleepPerTokenMs));
    CommandList commands = BuildCommandList(tokens);
    MakeFilesAbsolute(commands, kit::CurrentFolder());

    // A forwarding run initialises nothing else: no settings, no plugins, no windows.
    if (ForwardToRunningInstance(commands)) return 0;
    return RunInstance(argc, argv, commands);
}
