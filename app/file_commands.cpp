/*
 * Builds the filter lists for the file dialogs and turns each file command into one dialog, plus
 * one request on the FileTask when something was chosen. Both filter lists are made once and kept
 * in function-local statics. The media list takes its extensions from playback's supported list
 * and from its format families, and adds cue sheets.
 */
#include "app/file_commands.h"

#include <string>
#include <vector>

#include "kit/ui_services.h"
#include "playback/audio_formats.h"

namespace app {

namespace {

using filetasks::Task;

// "*.flac;*.mp3" for ".flac .mp3"; the caption shows the same patterns in capitals,
// as "FLAC files (*.FLAC)".
std::string Patterns(const std::vector<std::string>& extensions, bool capitals) {
    std::string patterns;
    // Each extension is copied, so raising it to capitals leaves the caller's vector untouched;
    // only ASCII a to z change.
    for (std::string extension : extensions) {
        if (capitals)
            for (char& c : extension)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Extensions carry their dot: {".flac", ".mp3"} gives "*.flac;*.mp3", or "*.FLAC;*.MP3"
        // with capitals. An empty list gives an empty string.
        patterns += (patterns.empty() ? "*" : ";*") + extension;
    }
    return patterns;
}

const std::vector<kit::FileFilter>& MediaFilters() {
    // Built on the first call only; later calls return the same vector.
    static const std::vector<kit::FileFilter> filters = [] {
        // A cue sheet is added as the tracks of the image it describes.
        std::vector<std::string> supported = playback::SupportedExtensionList();
        supported.push_back(".cue");
        std::vector<kit::FileFilter> list = {
            {"All supported media files", Patterns(supported, false)}};
        for (const playback::AudioFormatFamily& family : playback::kAudioFormatFamilies) {
            const std::vector<std::string> extensions = playback::Extensions(family);
            list.push_back({std::string(family.name) + " (" + Patterns(extensions, true) + ")",
                            Patterns(extensions, false)});
        }
        list.push_back({"Cue sheets (*.CUE)", "*.cue"});
        list.push_back({"All files (*.*)", "*.*"});
        return list;
    }();
    return filters;
}

const std::vector<kit::FileFilter>& PlaylistFilters() {
    static const std::vector<kit::FileFilter> filters = {
        {"All supported playlists", "*.qpl;*.m3u;*.m3u8;*.pls;*.xspf"},
        {"Quorvel playlists (*.QPL)", "*.qpl"},
        {"M3U playlists (*.M3U;*.M3U8)", "*.m3u;*.m3u8"},
        {"PLS playlists (*.PLS)", "*.pls"},
        {"XSPF playlists (*.XSPF)", "*.xspf"},
        {"All files (*.*)", "*.*"},
    };
    return filters;
}

void RequestFolder(Task task, const char* title, QWidget* owner, filetasks::FileTask& fileTask) {
    std::string folder = kit::Ui().FolderDialog(owner, title);
    // An empty folder is taken as no choice, and no request is made.
    if (!folder.empty()) fileTask.RequestFolder(task, std::move(folder));
}

void RequestFiles(Task task, const char* title, const std::vector<kit::FileFilter>& filters,
                  const char* defaultExtension, QWidget* owner, filetasks::FileTask& fileTask) {
    std::vector<std::string> files =
        kit::Ui().OpenFilesDialog(owner, title, filters, defaultExtension);
    // Same rule as for folders: with no files chosen, no request is made.
    if (!files.empty()) fileTask.RequestFiles(task, std::move(files));
}

}  // namespace

void RequestFileTask(Task task, QWidget* owner, filetasks::FileTask& fileTask) {
    switch (task) {
        case Task::PlayFolder:
            return RequestFolder(task, "Play folder", owner, fileTask);
        case Task::AddFolder:
            return RequestFolder(task, "Add folder", owner, fileTask);
        case Task::PlayFiles:
            // The default extension is passed without its dot, unlike the filter patterns.
            return RequestFiles(task, "Play files", MediaFilters(), "mp3", owner, fileTask);
        case Task::AddFiles:
            return RequestFiles(task, "Add files", MediaFilters(), "mp3", owner, fileTask);
        case Task::LoadPlaylist:
            return RequestFiles(task, "Load playlist", PlaylistFilters(), "qpl", owner, fileTask);
    }
}

}  // namespace app
