// The text of the version message box: product version, when the program was built and
// from which source commit.
#pragma once

#include <string>

// "Quorvel version: 2.30 (x64)", an empty line, "Build timestamp: Mon dd yyyy hh:mm:ss",
// then "Git commit: " and the 40-digit commit.
std::string VersionText();

// The parts of that text on their own: "2.30 (x64)", "Mon dd yyyy hh:mm:ss" and the commit.
std::string VersionNumber();
std::string BuildTimestamp();
std::string BuildCommit();
