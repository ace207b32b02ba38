#include "filetasks/file_task.h"

#include <chrono>

#include "kit/ui_services.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/folder_scan.h"
#include "playlist/foreign_playlists.h"
#include "playlist/playlist.h"
#include "playlist/row_reader.h"
#include "playlist/row_store.h"

namespace filetasks {

namespace {

using Clock = std::chrono::steady_clock;
using playback::PlayerLock;
using playback::PlayerLockGuard;

// Rows read meanwhile are appended in one change of the list about once per frame.
constexpr auto kAppendPeriod = std::chrono::milliseconds(16);
// The longest wait for the next row before the cancel flag is looked at again.
constexpr auto kReadWait = std::chrono::milliseconds(10);

size_t Index(Task task) {
    return static_cast<size_t>(task);
}

}  // namespace

FileTask::FileTask() = default;

FileTask::~FileTask() {
    Stop();
}

void FileTask::Start(const FileTaskTargets& targets) {
    if (worker_.joinable()) return;
    targets_ = targets;
    ui_ = std::make_unique<playlist::UiCall>(targets.owner);
    reader_ = std::make_unique<playlist::RowReader>(targets.playlist->taggerFactory());
    stop_ = false;
    worker_ = std::thread([this] { Work(); });
}

void FileTask::Stop() {
    if (!worker_.joinable()) return;
    cancel_ = true;
    {
        // Set under the lock, so the worker cannot miss it between its look and its wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // A task waiting in an error message gives up rather than holding the shutdown.
    ui_->Close();
    worker_.join();
    reader_.reset();
}

void FileTask::RequestFolder(Task task, std::string folder) {
    {
        std::lock_guard lock(mutex_);
        folder_ = std::move(folder);
        requested_[Index(task)] = true;
    }
    wake_.notify_all();
}

void FileTask::RequestFiles(Task task, std::vector<std::string> files) {
    if (files.empty()) return;
    {
        std::lock_guard lock(mutex_);
        selection_ = std::move(files);
        requested_[Index(task)] = true;
    }
    wake_.notify_all();
}

std::string FileTask::currentItem() const {
    std::lock_guard lock(mutex_);
    return currentItem_;
}

void FileTask::Work() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // One task per pass, in this order of precedence.
        for (size_t i = 0; i < kTaskCount; ++i) {
            if (!requested_[i]) continue;
            taskFolder_ = folder_;
            taskFiles_ = selection_;
            lock.unlock();
            Run(static_cast<Task>(i));
            lock.lock();
            requested_[i] = false;
            break;
        }
        // Requests and the stop are set under the lock and notified: an idle worker sleeps.
        wake_.wait(lock, [this] {
            if (stop_) return true;
            for (bool requested : requested_)
                if (requested) return true;
            return false;
        });
    }
}

void FileTask::Run(Task task) {
    refused_.Clear();
    task_ = task;
    stepRecorded_ = false;
    Dispatch(task);
    TellRefused();
    playlist::ReleaseFreedMemory();
}

void FileTask::Dispatch(Task task) {
    switch (task) {
        case Task::PlayFolder:
            return PlayFolder();
        case Task::PlayFiles:
            return PlayFiles();
        case Task::AddFolder:
            return AddFolder();
        case Task::AddFiles:
            return AddFiles();
        case Task::LoadPlaylist:
            return LoadPlaylist();
    }
}

// ---- the tasks -----------------------------------------------------------------------

void FileTask::PlayFolder() {
    BeginLongTask();
    if (!Scan()) return FinishTask();  // cancelled while scanning: the list is untouched
    ClearPlaylistAndQueue();
    AddFound();
    FinishTask();
    PlayFirst();
}

void FileTask::PlayFiles() {
    if (taskFiles_.size() == 1) {
        ClearPlaylistAndQueue();
        AddOne(taskFiles_.front());
    } else {
        BeginLongTask();
        ClearPlaylistAndQueue();
        found_ = taskFiles_;
        foundCount_ = found_.size();
        AddFound();
        FinishTask();
    }
    PlayFirst();
}

void FileTask::AddFolder() {
    BeginLongTask();
    if (Scan()) AddFound();
    FinishTask();
}

void FileTask::AddFiles() {
    if (taskFiles_.size() == 1) {
        AddOne(taskFiles_.front());
        return;
    }
    BeginLongTask();
    found_ = taskFiles_;
    foundCount_ = found_.size();
    AddFound();
    FinishTask();
}

void FileTask::LoadPlaylist() {
    // The chosen playlists, kept apart from found_, which holds a foreign playlist's files
    // while they are added.
    const std::vector<std::string> playlists = taskFiles_;
    // One .qpl loads without the progress window; several files, or another program's
    // playlist, whose files are read one by one, show it.
    cancel_ = false;
    if (playlists.size() > 1) BeginLongTask();
    {
        PlayerLockGuard lock(PlayerLock());
        targets_.player->StopPlayback();
    }
    RecordStep();
    targets_.playlist->Clear();
    // The playlists are concatenated in the order chosen; the first that cannot be read
    // ends the task. Entries skipped in any of them are told once, at the end.
    playlist::formats::SkipCounts skipped;
    for (size_t i = 0; i < playlists.size() && !cancel_; ++i) {
        found_ = playlists;
        foundCount_ = found_.size();
        SetCurrent(i);
        std::string error;
        if (!LoadOnePlaylist(playlists[i], skipped, error)) {
            ShowLoadError(playlists[i], error);
            break;
        }
    }
    if (busy_)
        FinishTask();
    else
        found_.clear();
    if (skipped.total() > 0) {
        QWidget* owner = targets_.owner;
        ui_->Run([owner, &skipped] { playlist::ShowSkipNotice(owner, skipped); });
    }
}

bool FileTask::LoadOnePlaylist(const std::string& path, playlist::formats::SkipCounts& skipped,
                               std::string& error) {
    playlist::formats::Format format;
    playlist::formats::LoadedPlaylist loaded = playlist::formats::LoadPlaylistFile(path, format);
    if (format == playlist::formats::Format::Qpl) return targets_.playlist->ReadFile(path);
    if (!loaded.ok()) {
        error = std::move(loaded.error);
        return false;
    }
    // Another program's playlist is a list of files: they become rows exactly as if the
    // user had added them.
    skipped.Add(loaded.skipped);
    if (!busy_) BeginLongTask();
    found_ = std::move(loaded.files);
    foundCount_ = found_.size();
    AddFound();
    return true;
}

// ---- steps shared by the tasks -------------------------------------------------------

void FileTask::BeginLongTask() {
    cancel_ = false;
    busy_ = true;
}

void FileTask::FinishTask() {
    found_.clear();
    foundCount_ = 0;
    {
        std::lock_guard lock(mutex_);
        currentItem_.clear();
    }
    currentIndex_ = 0;
    busy_ = false;
}

bool FileTask::Scan() {
    scanning_ = true;
    found_.clear();
    foundCount_ = 0;
    playlist::FolderScanOptions options;
    options.cancel = &cancel_;
    playlist::ScanFolder(taskFolder_, found_, options);
    foundCount_ = found_.size();
    scanning_ = false;
    return !cancel_;
}

void FileTask::AddFound() {
    reader_->Push(found_);
    std::vector<playlist::ReadRow> batch;
    size_t taken = 0;
    Clock::time_point lastAppend = Clock::now() - kAppendPeriod;
    while (taken < found_.size() && !cancel_) {
        const size_t now = reader_->Take(batch, kReadWait);
        taken += now;
        if (now > 0) SetCurrent(taken - 1);
        // Rows already read are shown while the next file is slow to read.
        const bool last = taken == found_.size();
        if (!batch.empty() && (last || Clock::now() - lastAppend >= kAppendPeriod)) {
            if (!AppendBatch(batch)) break;  // the window is closing
            lastAppend = Clock::now();
        }
    }
    // Rows read before a cancel are kept with the others; the files after them are not
    // added.
    AppendBatch(batch);
    reader_->Drop();
}

void FileTask::RecordStep() {
    // Undone as one step however many batches the task appends; a task cancelled before
    // it changed the list records none.
    if (stepRecorded_) return;
    stepRecorded_ = true;
    static constexpr std::array<const char*, kTaskCount> kNames = {
        "Play folder", "Play files", "Add folder", "Add files", "Load playlist"};
    const char* name = kNames[static_cast<size_t>(task_)];
    ui_->Run([this, name] { targets_.playlist->RecordChange(name); });
}

bool FileTask::AppendBatch(std::vector<playlist::ReadRow>& batch) {
    if (!batch.empty()) RecordStep();
    const int refused = refused_.Note(batch);
    if (refused > 0) emit targets_.playlist->filesRefused(refused);
    return targets_.playlist->AddRows(batch);
}

void FileTask::AddOne(const std::string& path) {
    // Read by the pool like any other add, so that a file no tagger reads is told of too.
    cancel_ = false;
    found_.assign(1, path);
    AddFound();
    found_.clear();
    std::lock_guard lock(mutex_);
    currentItem_.clear();
}

void FileTask::TellRefused() {
    if (refused_.count() == 0 || stop_) return;
    QWidget* owner = targets_.owner;
    ui_->Run([owner, this] { playlist::ShowRefusedNotice(owner, refused_); });
    refused_.Clear();
}

void FileTask::ClearPlaylistAndQueue() {
    RecordStep();
    targets_.playlist->Clear();
    PlayerLockGuard lock(PlayerLock());
    targets_.player->ClearPlayQueue();
}

void FileTask::PlayFirst() {
    PlayerLockGuard lock(PlayerLock());
    targets_.player->PlayTrack(0, true);
}

void FileTask::SetCurrent(size_t index) {
    {
        std::lock_guard lock(mutex_);
        currentItem_ = found_[index];
    }
    currentIndex_ = static_cast<int>(index);
}

void FileTask::ShowLoadError(const std::string& path, const std::string& reason) {
    const std::string text = playlist::LoadErrorText(path, reason);
    // Asked of the main window; while the progress window is open the box is shown over
    // it instead, since the main window behind it takes no input.
    QWidget* owner = targets_.owner;
    ui_->Run([owner, &text] { kit::Ui().MessageBox(owner, "Quorvel error", text); });
}

}  // namespace filetasks
