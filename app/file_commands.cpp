#include "app/file_commands.h"

#include "kit/ui_services.h"

namespace app {

namespace {

using filetasks::Task;

const std::vector<kit::FileFilter>& MediaFilters() {
    static const std::vector<kit::FileFilter> filters = {
        {"All supported media files", "*.flac;*.mp3"},
        {"FLAC files (*.FLAC)", "*.flac"},
        {"MPEG audio files (*.MP3)", "*.mp3"},
        {"All files (*.*)", "*.*"},
    };
    return filters;
}

const std::vector<kit::FileFilter>& PlaylistFilters() {
    static const std::vector<kit::FileFilter> filters = {
        {"All supported playlists", "*.qpl"},
        {"Quorvel playlists (*.QPL)", "*.qpl"},
        {"All files (*.*)", "*.*"},
    };
    return filters;
}

void RequestFolder(Task task, const char* title, QWidget* owner, filetasks::FileTask& fileTask) {
    std::string folder = kit::Ui().FolderDialog(owner, title);
    if (!folder.empty()) fileTask.RequestFolder(task, std::move(folder));
}

void RequestFiles(Task task, const char* title, const std::vector<kit::FileFilter>& filters,
                  const char* defaultExtension, QWidget* owner, filetasks::FileTask& fileTask) {
    std::vector<std::string> files =
        kit::Ui().OpenFilesDialog(owner, title, filters, defaultExtension);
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
            return RequestFiles(task, "Play files", MediaFilters(), "mp3", owner, fileTask);
        case Task::AddFiles:
            return RequestFiles(task, "Add files", MediaFilters(), "mp3", owner, fileTask);
        case Task::LoadPlaylist:
            return RequestFiles(task, "Load playlist", PlaylistFilters(), "qpl", owner, fileTask);
    }
}

}  // namespace app
