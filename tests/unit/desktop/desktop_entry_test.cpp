// The desktop entry claims the MIME types of the player's format table, and those types and
// the table's extensions agree with the desktop's MIME database (shared-mime-info), so the
// file manager offers the player for exactly the files it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "playback/audio_formats.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DesktopEntry, ClaimsExactlyTheMimeTypesOfTheFormatTable) {
    std::vector<std::string> claimed;
    for (const std::string& line : Lines(QUORVEL_SOURCE_DIR "/desktop/quorvel.desktop"))
        if (line.rfind("MimeType=", 0) == 0) claimed = Split(line.substr(9), ';');
    std::sort(claimed.begin(), claimed.end());
    EXPECT_EQ(claimed, playback::SupportedMimeTypes());
}

// The MIME database as update-mime-database writes it: every type and alias, and the
// canonical type of each "*.ext" glob.
class MimeDatabase : public ::testing::Test {
  protected:
    static constexpr const char* kFolder = "/usr/share/mime";

    void SetUp() override {
        if (!std::filesystem::exists(std::string(kFolder) + "/globs"))
            GTEST_SKIP() << "no shared-mime-info database";
        for (const std::string& line : Lines(std::string(kFolder) + "/types")) known_.insert(line);
        for (const std::string& line : Lines(std::string(kFolder) + "/aliases")) {
            const std::vector<std::string> pair = Split(line, ' ');
            if (pair.size() == 2) canonical_[pair[0]] = pair[1];
        }
        for (const std::string& line : Lines(std::string(kFolder) + "/globs")) {
            const size_t colon = line.find(':');
            if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
            const std::string glob = line.substr(colon + 1);
            if (glob.rfind("*.", 0) == 0) typesOf_[glob.substr(1)].insert(line.substr(0, colon));
        }
    }

    std::string Canonical(const std::string& type) const {
        auto alias = canonical_.find(type);
        return alias == canonical_.end() ? type : alias->second;
    }

    std::set<std::string> known_;
    std::map<std::string, std::string> canonical_;
    std::map<std::string, std::set<std::string>> typesOf_;  // ".ogg" -> its types
};

TEST_F(MimeDatabase, EveryTypeIsKnownAndEveryExtensionIsNamedByItsFamily) {
    for (const std::string& type : playback::SupportedMimeTypes())
        EXPECT_TRUE(known_.count(Canonical(type))) << type << " is no type of the database";
    for (const playback::AudioFormatFamily& family : playback::kAudioFormatFamilies) {
        std::set<std::string> types;
        for (const std::string& type : Split(family.mimeTypes, ' ')) types.insert(Canonical(type));
        for (const std::string& extension : playback::Extensions(family)) {
            // The database has no type for Wave64, and calls .mp4 video; the player claims
            // no video type.
            if (extension == ".w64" || extension == ".mp4") continue;
            const std::set<std::string>& named = typesOf_[extension];
            EXPECT_TRUE(std::any_of(named.begin(), named.end(),
                                    [&](const std::string& t) { return types.count(t) > 0; }))
                << family.name << ": none of its types names " << extension;
        }
    }
}

}  // namespace
