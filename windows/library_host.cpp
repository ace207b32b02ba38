#include "windows/library_host.h"

#include <cstdint>
#include <string_view>
#include <system_error>

#include "plugin_host/plugin_tables.h"
#include "quorvel_plugin.h"
#include "windows/library_rows.h"

namespace windows {

namespace {

// During a scan, changes come in bursts: the index is built again at most this often.
constexpr int kUpdateDelayMs = 400;

}  // namespace

quorvel::MediaLibrary* OpenPluginLibrary() {
    const std::string_view prefix = quorvel::kMediaLibraryPrefix;
    for (const auto& [address, name] : host::Registrations()) {
        if (address == 0 || std::string_view(name).substr(0, prefix.size()) != prefix) continue;
        const auto& record = *reinterpret_cast<const quorvel::MediaLibraryRecord*>(address);
        // A record that only announces the page has no factory.
        if (!record.open) continue;
        if (quorvel::MediaLibrary* library = record.open()) return library;
    }
    return nullptr;
}

LibraryHost::LibraryHost(quorvel::MediaLibrary* library, QObject* parent)
    : QObject(parent), library_(library) {
    library_->setChangeHook(&LibraryHost::OnChange, this);
    library_->setImageTracksReader(&ReadImageTracks);
    updateDelay_.setSingleShot(true);
    updateDelay_.setInterval(kUpdateDelayMs);
    connect(&updateDelay_, &QTimer::timeout, this, &LibraryHost::Update);
}

LibraryHost::~LibraryHost() {
    library_->setChangeHook(nullptr, nullptr);
    // The worker reads the library: it ends before the library goes. Its posted result
    // dies with this object.
    JoinWorker();
    library_.reset();
}

void LibraryHost::OnChange(void* context) {
    auto* self = static_cast<LibraryHost*>(context);
    if (self->noticePending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->noticePending_ = false;
            emit self->changed();
            if (!self->updateDelay_.isActive()) self->updateDelay_.start();
        },
        Qt::QueuedConnection);
}

void LibraryHost::SetFolders(const std::string& musicPaths) {
    if (foldersSent_ && musicPaths == folders_) return;
    folders_ = musicPaths;
    foldersSent_ = true;
    library_->setFolders(folders_.c_str());
}

bool LibraryHost::Stale() const {
    return !ready_ || current_->generation() != library_->generation();
}

void LibraryHost::Update() {
    // A running build is followed by another when it ends, if the library moved on meanwhile.
    if (building_ || !Stale()) return;
    const uint64_t build = ++builds_;
    quorvel::MediaLibrary* library = library_.get();
    try {
        worker_ = std::thread([this, build, library] {
            auto index = std::make_shared<LibraryIndex>();
            // An unreadable database shows as an empty library until its next change.
            index->Build(*library);
            QMetaObject::invokeMethod(
                this,
                [this, build, index = std::shared_ptr<const LibraryIndex>(std::move(index))] {
                    if (build != builds_) return;  // Index() built a newer one meanwhile
                    JoinWorker();
                    Swap(index);
                },
                Qt::QueuedConnection);
        });
        building_ = true;
    } catch (const std::system_error&) {
        Index();  // no thread to be had: read here
    }
}

void LibraryHost::JoinWorker() {
    if (worker_.joinable()) worker_.join();
    building_ = false;
}

void LibraryHost::Swap(std::shared_ptr<const LibraryIndex> index) {
    current_ = std::move(index);
    ready_ = true;
    emit indexReady();
    if (Stale() && !updateDelay_.isActive()) updateDelay_.start();
}

const LibraryIndex& LibraryHost::Index() {
    if (building_) {
        ++builds_;  // the running build's result is dropped
        JoinWorker();
    }
    if (Stale()) {
        auto index = std::make_shared<LibraryIndex>();
        index->Build(*library_);
        Swap(std::move(index));
    }
    return *current_;
}

}  // namespace windows
