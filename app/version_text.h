// The text of the version message box: product version, when the program was built and
// from which source commit.
#pragma once

#include <string>

// "Quorvel version: 0.2.0 (x86_64)", an empty line, "Build timestamp: Mon dd yyyy hh:mm:ss",
// then "Git commit: " and the 40-digit commit.
std::string VersionText();

// The parts of that text on their own: "0.2.0 (x86_64)", "Mon dd yyyy hh:mm:ss" and the
// commit. The About window shows the same version.
std::string VersionNumber();
std::string BuildTimestamp();
std::string BuildCommit();
