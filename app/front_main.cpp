// The `quorvel` command: a small front that links no Qt. A second start only hands its
// command line to the running instance, and should cost what a remote control costs, not
// the loading of the whole GUI toolkit. When no instance takes the commands, the front
// becomes the full program (exec, so the process id, exit code and signals stay those of
// the start), which then runs as the instance.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/command_list.h"
#include "app/instance_start.h"
#include "kit/instance_lock.h"
#include "kit/process.h"

namespace {

// The full program lives beside the front's real executable (links resolved), where its
// plugins and portable folder are too.
std::string FullProgramPath() {
    std::string self = kit::ExecutablePath();
    size_t cut = self.rfind('/');
    if (cut == std::string::npos) return {};
    return self.substr(0, cut + 1) + kFullProgramName;
}

// Keeps argv as it is, argv[0] included: the toolkit names the application, its windows'
// class and its desktop entry after it.
int BecomeFullProgram(char** argv, const char* finding) {
    std::string path = FullProgramPath();
    if (!path.empty()) {
        ::setenv(kFrontStartVariable, finding, 1);
        ::execv(path.c_str(), argv);
    }
    int error = path.empty() ? ENOENT : errno;
    RemoveHandedChannel();
    std::fprintf(stderr, "Quorvel could not start %s: %s\n",
                 path.empty() ? kFullProgramName : path.c_str(), std::strerror(error));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> tokens = CommandLineTokens(argc, argv);
    for (int i = CountSleepTokens(tokens); i > 0; --i)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSleepPerTokenMs));
    CommandList commands = BuildCommandList(tokens);
    MakeFilesAbsolute(commands, kit::CurrentFolder());

    // The lock is close-on-exec: unless handed over with the listening channel, the full
    // program takes it afresh, and forwards to whoever took it in between.
    kit::InstanceLock lock;
    switch (ForwardOrClaimInstance(commands, lock)) {
        case StartRole::Forwarded:
            return 0;
        case StartRole::InstanceUnreachable:
            return BecomeFullProgram(argv, kFrontFoundUnreachable);
        case StartRole::RunningInstance:
            break;
    }
    HandChannelOver(lock);
    return BecomeFullProgram(argv, kFrontFoundNoInstance);
}
