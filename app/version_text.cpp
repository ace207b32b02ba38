#include "app/version_text.h"

#include "app/build_commit.h"

std::string VersionText() {
    // The compiler's own date and time of this file's build.
    return std::string("Quorvel version: 2.30 (x64)\n\nBuild timestamp: ") + __DATE__ + " " +
           __TIME__ + "\nGit commit: " + QUORVEL_BUILD_COMMIT;
}

std::string VersionNumber() {
    return "2.30 (x64)";
}

std::string BuildTimestamp() {
    return std::string(__DATE__) + " " + __TIME__;
}

std::string BuildCommit() {
    return QUORVEL_BUILD_COMMIT;
}
