// The command line as a list of commands, and its delivery to a main window: either the
// running instance's, over the instance channel, or the program's own after start-up. Both
// go through the same sequence of messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The forwarded message codes; any other code is ignored by the receiver.
enum RemoteCommand : uint32_t {
    CmdAddFile = 1,      // payload: UTF-8 path with its terminating NUL
    CmdNewPlaylist = 2,  // the others carry no payload
    CmdPause = 3,
    CmdPrevious = 4,
    CmdNext = 5,
    CmdPlay = 6,
    CmdStop = 7,
    CmdExit = 8,
    CmdShow = 9,
    CmdHide = 10,
    // The desktop's "open with": the files added after CmdOpenBegin (by CmdAddFile) are
    // opened, and CmdOpenPlay plays the first of them that was added.
    CmdOpenBegin = 11,
    CmdOpenPlay = 12,
};

struct CommandList {
    std::vector<int32_t> codes;         // ordered by kind, not by position
    std::vector<std::string> addList;   // files following "--add"
    std::vector<std::string> newList;   // files following "--addnew"
    std::vector<std::string> openList;  // files following "--open"
};

// The tokens of a command line given as arguments (without the program name). Each argument
// is one token as it stands: the shell has already split and unquoted the line, so an
// argument beginning with "#" or ";" is a file name, not a comment.
std::vector<std::string> CommandLineTokens(int argc, const char* const argv[]);

// How many "--sleep" tokens there are (each means a wait of kSleepPerTokenMs).
int CountSleepTokens(const std::vector<std::string>& tokens);
inline constexpr int kSleepPerTokenMs = 888;

CommandList BuildCommandList(const std::vector<std::string>& tokens);

// Makes every relative file of the list absolute against `folder` (the starting process's
// current folder), so the running instance, whose folder may differ, finds the same files.
void MakeFilesAbsolute(CommandList& list, const std::string& folder);

// Sends one message; false when the target can no longer receive (delivery then stops).
using CommandSink = std::function<bool(uint32_t code, const std::string& payload)>;

// The payload of a CmdAddFile message.
std::string PathPayload(const std::string& path);

// Sends the list's messages in order and empties its file lists as it goes.
void DeliverCommandList(CommandList& list, const CommandSink& send);
