#include "app/version_text.h"

#include "app/build_commit.h"

// QUORVEL_VERSION is the project's version in the top CMakeLists.txt, the one number the
// changelog's newest heading also carries; QUORVEL_ARCHITECTURE is the processor the build
// is for as Linux names it ("x86_64", "aarch64"), where Windows would say "x64".

std::string VersionText() {
    return "Quorvel version: " + VersionNumber() + "\n\nBuild timestamp: " + BuildTimestamp() +
           "\nGit commit: " + BuildCommit();
}

std::string VersionNumber() {
    return std::string(QUORVEL_VERSION) + " (" + QUORVEL_ARCHITECTURE + ")";
}

std::string BuildTimestamp() {
    // The compiler's own date and time of this file's build.
    return std::string(__DATE__) + " " + __TIME__;
}

std::string BuildCommit() {
    return QUORVEL_BUILD_COMMIT;
}
