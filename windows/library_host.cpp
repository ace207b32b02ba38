#include "windows/library_host.h"

#include <cstdint>
#include <string_view>

#include "plugin_host/plugin_tables.h"
#include "quorvel_plugin.h"

namespace windows {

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
}

LibraryHost::~LibraryHost() {
    library_->setChangeHook(nullptr, nullptr);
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
    return !indexed_ || index_.generation() != library_->generation();
}

const LibraryIndex& LibraryHost::Index() {
    if (!Stale()) return index_;
    // An unreadable database shows as an empty library, and is asked again next time.
    indexed_ = index_.Build(*library_);
    return index_;
}

}  // namespace windows
