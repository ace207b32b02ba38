/*
 * Turns command-line arguments into messages for a running instance. Tokens are gathered into a
 * CommandList of file lists and plain codes, and relative paths can be made absolute against a
 * folder. DeliverCommandList then sends the messages through a callback whose result says whether
 * to go on. Deliver runs this whole path and checks that the file lists are drained, while Add and
 * Code build the expected messages.
 */
#include "app/command_list.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Tokens = std::vector<std::string>;
using Message = std::pair<uint32_t, std::string>;

// The callback accepts every message, so the vector holds everything the list yields; empty file
// lists afterwards show that delivery consumes them.
std::vector<Message> Deliver(const Tokens& tokens) {
    CommandList list = BuildCommandList(tokens);
    std::vector<Message> sent;
    DeliverCommandList(list, [&](uint32_t code, const std::string& payload) {
        sent.emplace_back(code, payload);
        return true;
    });
    EXPECT_TRUE(list.addList.empty());
    EXPECT_TRUE(list.newList.empty());
    EXPECT_TRUE(list.openList.empty());
    return sent;
}

// A file message is its path plus one NUL byte: "a" gives the two bytes 'a' and '\0'.
Message Add(const std::string& path) {
    return {CmdAddFile, path + '\0'};
}
Message Code(uint32_t code) {
    return {code, ""};
}

// Traced from the rows: the --add files come first, then CmdNewPlaylist with the --addnew files,
// then the --open files between CmdOpenBegin and CmdOpenPlay. Plain codes follow the adds in a
// fixed order, whatever order they were typed in. A file list ends at a bare --, at an unknown
// --option or at any other option.
TEST(CommandList, BuildsAndDeliversMessagesByKindNotByPosition) {
    struct Case {
        const char* name;
        Tokens tokens;
        std::vector<Message> expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"quoted path, plain file, next",
         {"--add", "/m/a b.flac", "c.mp3", "--next"},
         {Add("/m/a b.flac"), Add("c.mp3"), Code(CmdNext)}},
        {"two adds collect one list", {"--add", "a", "--add", "b"}, {Add("a"), Add("b")}},
        {"addnew without files sends nothing", {"--addnew"}, {}},
        {"stop after the add", {"--stop", "--add", "x"}, {Add("x"), Code(CmdStop)}},
        {"adds before the new playlist",
         {"--addnew", "x", "--add", "y"},
         {Add("y"), Code(CmdNewPlaylist), Add("x")}},
        {"second addnew finds its list empty",
         {"--addnew", "x", "--addnew", "y"},
         {Code(CmdNewPlaylist), Add("x"), Add("y")}},
        {"a bare -- ends a file list", {"--add", "a", "--", "b"}, {Add("a")}},
        {"unknown --option ends a file list", {"--add", "a", "--Play", "b"}, {Add("a")}},
        {"file without --add is ignored", {"plain.flac", "--play"}, {Code(CmdPlay)}},
        {"options are case-sensitive", {"--ADD", "a", "--PLAY"}, {}},
        {"transport by kind",
         {"--hide", "--show", "--exit", "--stop", "--play", "--next", "--previous", "--pause"},
         {Code(CmdPause), Code(CmdPrevious), Code(CmdNext), Code(CmdPlay), Code(CmdStop),
          Code(CmdExit), Code(CmdShow), Code(CmdHide)}},
        {"repeated option repeats", {"--next", "--next"}, {Code(CmdNext), Code(CmdNext)}},
        {"sleep is not a command", {"--sleep", "--play"}, {Code(CmdPlay)}},
        {"open frames its files and comes after adds and new lists",
         {"--open", "o1", "o2", "--addnew", "n", "--add", "a"},
         {Add("a"), Code(CmdNewPlaylist), Add("n"), Code(CmdOpenBegin), Add("o1"), Add("o2"),
          Code(CmdOpenPlay)}},
        {"open without files sends nothing", {"--open", "--play"}, {Code(CmdPlay)}},
        {"second open finds its list empty",
         {"--open", "x", "--open", "y"},
         {Code(CmdOpenBegin), Add("x"), Add("y"), Code(CmdOpenPlay)}},
    };
    for (const Case& c : cases) EXPECT_EQ(Deliver(c.tokens), c.expected) << c.name;
}

TEST(CommandList, EveryArgumentIsATokenEvenOneThatLooksLikeAComment) {
    // argv[0] is dropped and every other argument is kept as it is, so a leading '#' or ';' and
    // quotes carry no meaning.
    const char* argv1[] = {"quorvel", "--add", "#1 Intro.flac", "--exit"};
    EXPECT_EQ(CommandLineTokens(4, argv1), (Tokens{"--add", "#1 Intro.flac", "--exit"}));
    EXPECT_EQ(Deliver(CommandLineTokens(4, argv1)),
              (std::vector<Message>{Add("#1 Intro.flac"), Code(CmdExit)}));
    const char* argv2[] = {"quorvel", "--play", ";comment", "--exit"};
    EXPECT_EQ(CommandLineTokens(4, argv2), (Tokens{"--play", ";comment", "--exit"}));
    const char* argv3[] = {"quorvel", "a#b", "'q"};  // quotes stay as they are
    EXPECT_EQ(CommandLineTokens(3, argv3), (Tokens{"a#b", "'q"}));
    const char* argv4[] = {"quorvel"};
    EXPECT_TRUE(CommandLineTokens(1, argv4).empty());

    // Only the exact token --sleep counts.
    EXPECT_EQ(CountSleepTokens({"--sleep", "--play", "--sleep"}), 2);
    EXPECT_EQ(CountSleepTokens({"--Sleep", "--sleeper"}), 0);
}

TEST(CommandList, RelativeFilesBecomeAbsoluteAgainstTheStartingFolder) {
    CommandList list = BuildCommandList({"--add", "a.flac", "/abs/b.mp3", "../up/c.flac",
                                         "--addnew", "#d.flac", "--open", "e", "--play"});
    // Relative paths get the folder and a '/' in front, with no folding of "..".
    MakeFilesAbsolute(list, "/home/u/Music");
    EXPECT_EQ(list.addList,
              (Tokens{"/home/u/Music/a.flac", "/abs/b.mp3", "/home/u/Music/../up/c.flac"}));
    EXPECT_EQ(list.newList, (Tokens{"/home/u/Music/#d.flac"}));
    EXPECT_EQ(list.openList, (Tokens{"/home/u/Music/e"}));
    // Paths that are already absolute stay as they are, whatever folder is given.
    MakeFilesAbsolute(list, "/");
    EXPECT_EQ(list.addList.front(), "/home/u/Music/a.flac");  // already absolute
}

TEST(CommandList, DeliveryStopsWhenTheTargetGoesAway) {
    CommandList list = BuildCommandList({"--add", "a", "b", "--exit", "--hide"});
    std::vector<uint32_t> sent;
    DeliverCommandList(list, [&](uint32_t code, const std::string&) {
        sent.push_back(code);
        // After the first add the size is 1 and the callback returns true; after the second it is
        // 2 and returns false, so delivery stops and neither --exit nor --hide is sent.
        return sent.size() < 2;  // the second message finds no receiver
    });
    EXPECT_EQ(sent, (std::vector<uint32_t>{CmdAddFile, CmdAddFile}));
}

}  // namespace
