#include "app/leftover_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

namespace {

constexpr std::string_view kSettingsName = "quorvel.ini";
constexpr std::string_view kAutosaveName = "quorvel.qpl";
constexpr std::string_view kGainCacheName = "replaygain_cache.txt";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool AllOf(std::string_view text, int (*accept)(int)) {
    for (char c : text)
        if (!accept(static_cast<unsigned char>(c))) return false;
    return true;
}

int IsAsciiDigit(int c) {
    return c >= '0' && c <= '9';
}

int IsAsciiLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int IsAsciiLetterOrDigit(int c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

// "<pid>_<counter>", both decimal.
bool IsSettingsStoreSuffix(std::string_view suffix) {
    const size_t underscore = suffix.find('_');
    if (underscore == std::string_view::npos) return false;
    std::string_view pid = suffix.substr(0, underscore);
    std::string_view counter = suffix.substr(underscore + 1);
    return !pid.empty() && !counter.empty() && AllOf(pid, IsAsciiDigit) &&
           AllOf(counter, IsAsciiDigit);
}

// The six characters mkstemp puts in place of XXXXXX: letters and digits.
bool IsMkstempSuffix(std::string_view suffix) {
    return suffix.size() == 6 && AllOf(suffix, IsAsciiLetterOrDigit);
}

// The six random letters of Qt's save file. Qt mixes upper and lower case; a suffix all in
// one case ("backup") is far more likely a copy the user made, so it stays, and the rare
// leftover of Qt's that happens to be in one case stays with it.
bool IsQtSaveFileSuffix(std::string_view suffix) {
    if (suffix.size() != 6 || !AllOf(suffix, IsAsciiLetter)) return false;
    bool upper = false, lower = false;
    for (char c : suffix) (c >= 'a' ? lower : upper) = true;
    return upper && lower;
}

}  // namespace

bool IsLeftoverTempName(const std::string& name) {
    const std::string settings = std::string(kSettingsName) + ".tmp";
    const std::string autosave = std::string(kAutosaveName) + ".";
    std::string_view text = name;
    if (StartsWith(text, settings)) {
        std::string_view suffix = text.substr(settings.size());
        return IsSettingsStoreSuffix(suffix) || IsMkstempSuffix(suffix);
    }
    if (StartsWith(text, autosave)) return IsQtSaveFileSuffix(text.substr(autosave.size()));
    const std::string gainCache = std::string(kGainCacheName) + ".";
    if (StartsWith(text, gainCache)) return IsQtSaveFileSuffix(text.substr(gainCache.size()));
    return false;
}

int RemoveLeftoverTempFiles(const std::string& settingsFolder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(settingsFolder.c_str()), ::closedir);
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!IsLeftoverTempName(name)) continue;
        const std::string path = settingsFolder + name;
        // Only a plain file of ours: a link or a folder of that name is the user's doing.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}
