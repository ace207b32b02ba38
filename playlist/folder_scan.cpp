#include "playlist/folder_scan.h"

#include <algorithm>
#include <filesystem>

#include "kit/dirscan.h"
#include "kit/tokenizer.h"

namespace playlist {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

class Scan {
  public:
    Scan(const FolderScanOptions& options, std::vector<std::string>& found)
        : options_(options), found_(found) {
        kit::TokenizeLine(options.extensions, extensions_);
    }

    bool Folder(std::string folder) {
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        std::error_code error;
        const std::string real = std::filesystem::canonical(folder, error).string();
        // A link back to a folder still open above this one would make the scan endless:
        // such a loop is skipped. Any other link to a folder is entered like the folder
        // itself, so an alias adds the files under its own path as well, whichever of the
        // two the disk lists first.
        if (!error && std::find(open_.begin(), open_.end(), real) != open_.end()) return true;
        std::vector<kit::DirEntry> entries;
        if (!kit::ScanDirectory(folder, entries)) return false;
        if (!error) open_.push_back(real);
        for (const kit::DirEntry& entry : entries) {
            if (Cancelled()) break;
            std::string path = folder == "/" ? "/" + entry.name : folder + "/" + entry.name;
            if (entry.isDirectory)
                Folder(path);
            else if (Accepted(entry.name))
                found_.push_back(std::move(path));
        }
        if (!error) open_.pop_back();
        return true;
    }

  private:
    bool Cancelled() const { return options_.cancel && options_.cancel->load(); }

    bool Accepted(const std::string& name) const {
        size_t dot = name.rfind('.');
        std::string_view extension =
            dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
        for (const std::string& token : extensions_)
            if (EqualsIgnoringCase(extension, token)) return true;
        return false;
    }

    const FolderScanOptions& options_;
    std::vector<std::string>& found_;
    std::vector<std::string> extensions_;
    std::vector<std::string> open_;  // the real paths of the folders being scanned, outermost first
};

}  // namespace

bool PathLessIgnoringCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool ScanFolder(const std::string& folder, std::vector<std::string>& found,
                const FolderScanOptions& options) {
    Scan scan(options, found);
    bool opened = scan.Folder(folder);
    // Paths that differ only in the case of letters keep to their byte order, not to the
    // order the disk lists them in.
    std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return PathLessIgnoringCase(a, b) || (!PathLessIgnoringCase(b, a) && a < b);
    });
    return opened;
}

}  // namespace playlist
