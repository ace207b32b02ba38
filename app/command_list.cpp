/*
 * Turns the program's arguments into a CommandList and sends that list as messages through a
 * CommandSink. BuildCommandList groups the codes by kind, with the file options first and the
 * transport options after them. DeliverCommandList then sends each file list whole the first time
 * its code comes up. MakeFilesAbsolute has to run before delivery, so that another process reads
 * the same paths.
 */
#include "app/command_list.h"

#include <utility>

std::vector<std::string> CommandLineTokens(int argc, const char* const argv[]) {
    std::vector<std::string> tokens;
    // Starts at 1 to skip argv[0], the program name.
    for (int i = 1; i < argc; ++i) tokens.emplace_back(argv[i]);
    return tokens;
}

int CountSleepTokens(const std::vector<std::string>& tokens) {
    int count = 0;
    for (const std::string& t : tokens)
        if (t == "--sleep") ++count;
    return count;
}

namespace {

bool IsOptionLike(const std::string& token) {
    // An empty or one-character token compares unequal here, so it counts as a file name.
    return token.compare(0, 2, "--") == 0;
}

// Every `option` appends `code`, and the tokens after it up to the next option-like token
// go to `files`.
void CollectFileOption(const std::vector<std::string>& tokens, const char* option, int32_t code,
                       CommandList& list, std::vector<std::string>& files) {
    // With "--add a b --play --add c", two CmdAddFile codes are appended and the files become a,
    // b, c, because all occurrences share one list.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != option) continue;
        list.codes.push_back(code);
        for (size_t j = i + 1; j < tokens.size() && !IsOptionLike(tokens[j]); ++j)
            files.push_back(tokens[j]);
    }
}

}  // namespace

CommandList BuildCommandList(const std::vector<std::string>& tokens) {
    CommandList list;
    CollectFileOption(tokens, "--add", CmdAddFile, list, list.addList);
    CollectFileOption(tokens, "--addnew", CmdNewPlaylist, list, list.newList);
    CollectFileOption(tokens, "--open", CmdOpenBegin, list, list.openList);
    static const std::pair<const char*, int32_t> kTransport[] = {
        {"--pause", CmdPause}, {"--previous", CmdPrevious}, {"--next", CmdNext},
        {"--play", CmdPlay},   {"--stop", CmdStop},         {"--exit", CmdExit},
        {"--show", CmdShow},   {"--hide", CmdHide},
    };
    // Each transport option adds its code once per occurrence, in this table's order and after all
    // file codes, so "--play --add x" yields CmdAddFile, then CmdPlay.
    for (const auto& [option, code] : kTransport)
        for (const std::string& t : tokens)
            if (t == option) list.codes.push_back(code);
    return list;
}

void MakeFilesAbsolute(CommandList& list, const std::string& folder) {
    if (folder.empty()) return;
    // Folder "/home/u" and file "a.mp3" give "/home/u/a.mp3"; a folder already ending in '/' is
    // used as it is.
    std::string base = folder.back() == '/' ? folder : folder + '/';
    for (auto* files : {&list.addList, &list.newList, &list.openList})
        for (std::string& file : *files)
            if (!file.empty() && file.front() != '/') file.insert(0, base);
}

std::string PathPayload(const std::string& path) {
    // Appending '\0' to a std::string makes it one longer, so the NUL travels in the payload.
    return path + '\0';
}

void DeliverCommandList(CommandList& list, const CommandSink& send) {
    auto sendFiles = [&](std::vector<std::string>& files) {
        for (const std::string& f : files)
            if (!send(CmdAddFile, PathPayload(f))) return false;
        // The list is cleared only after every file went through, so a later code of the same kind
        // finds it empty.
        files.clear();
        return true;
    };
    for (int32_t code : list.codes) {
        bool delivered = true;
        if (code == CmdAddFile) {
            delivered = sendFiles(list.addList);
        } else if (code == CmdNewPlaylist) {
            // Without files nothing is cleared; a second "--addnew" finds the list empty.
            if (!list.newList.empty())
                delivered = send(CmdNewPlaylist, std::string()) && sendFiles(list.newList);
        } else if (code == CmdOpenBegin) {
            // Like "--addnew": a second "--open" finds the list empty and sends nothing.
            if (!list.openList.empty())
                delivered = send(CmdOpenBegin, std::string()) && sendFiles(list.openList) &&
                            send(CmdOpenPlay, std::string());
        } else {
            delivered = send(static_cast<uint32_t>(code), std::string());
        }
        // The first failed send ends delivery, and the remaining codes are not sent.
        if (!delivered) return;
    }
}
