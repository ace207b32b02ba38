// A private PulseAudio server with one null sink on a socket in a folder of the test's, and
// PULSE_SERVER pointing at it while it lives. It can be killed and started again on the
// same socket, as when the desktop's sound server restarts.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace playback_integration {

class PrivatePulseServer {
  public:
    explicit PrivatePulseServer(std::string folder) : folder_(std::move(folder)) { Start(); }
    ~PrivatePulseServer() {
        Kill();
        unsetenv("PULSE_SERVER");
    }
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // True once the server's socket is there (waits up to ten seconds).
    bool Start() {
        Kill();
        const std::string socket = folder_ + "/native";
        unlink(socket.c_str());
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            setenv("HOME", folder_.c_str(), 1);
            const std::string native =
                "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--log-target=stderr", "--log-level=error", "-L",
                   "module-null-sink sink_name=test rate=48000", "-L", native.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && pid_ > 0; ++i) {
            if (access(socket.c_str(), F_OK) == 0) {
                setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
                return true;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Ends the server at once, as a crash would.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    std::string folder_;
    pid_t pid_ = -1;
};

}  // namespace playback_integration
