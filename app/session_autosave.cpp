/*
 * Keeps the session's settings and the playlist saved a short while after they change. The
 * constructor takes the current entries as already saved and listens to the playlist model's
 * signals, while a repeating timer compares fresh entries with the last ones seen. Either kind of
 * change calls Changed, which restarts a single-shot delay. When the delay ends, SaveNow writes
 * only the entries that differ from the saved ones and hands a copy of the rows to the background
 * writer if the playlist changed.
 */
#include "app/session_autosave.h"

#include <algorithm>

#include "playlist/playlist_model.h"
#include "settings/settings_file.h"

namespace {

bool Same(const kit::IniEntry& a, const kit::IniEntry& b) {
    return a.section == b.section && a.key == b.key && a.value == b.value;
}

bool SameAll(const std::vector<kit::IniEntry>& a, const std::vector<kit::IniEntry>& b) {
    // The comparison depends on order and length, so the same entries in a different order count
    // as a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), Same);
}

}  // namespace

SessionAutosave::SessionAutosave(SettingsFile& settings, EntriesSource entries,
                                 const playlist::PlaylistModel& model, PathSource playlistPath,
                                 Options options, QObject* parent)
    : QObject(parent),
      settings_(settings),
      entries_(std::move(entries)),
      model_(model),
      playlistPath_(std::move(playlistPath)),
      options_(options) {
    // Both snapshots start from the current values, so nothing is written until something differs
    // from them.
    saved_ = lastSeen_ = entries_();

    auto rowsChanged = [this] {
        playlistChanged_ = true;
        Changed();
    };
    connect(&model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::rowsMoved, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::modelReset, this, rowsChanged);
    // Edits to a row's data mark the playlist as changed, just as inserted, removed or moved rows
    // do.
    connect(&model_, &QAbstractItemModel::dataChanged, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, rowsChanged);

    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, &SessionAutosave::SaveNow);
    connect(&check_, &QTimer::timeout, this, &SessionAutosave::Check);
    check_.start(options_.checkPeriodMs);
}

SessionAutosave::~SessionAutosave() = default;

void SessionAutosave::Check() {
    std::vector<kit::IniEntry> now = entries_();
    if (SameAll(now, lastSeen_)) return;
    lastSeen_ = std::move(now);
    Changed();
}

void SessionAutosave::Changed() {
    // Every change restarts the quiet time, but the first unsaved change is never left
    // unsaved for longer than the longest delay.
    if (!delay_.isActive()) sinceFirstChange_.start();
    // With delayMs 3000 and maxDelayMs 10000, a first change at 0 ms waits 3000 ms; a further
    // change at 8000 ms gets only 2000 ms left, so the save still happens at 10000 ms; past the
    // maximum, the negative value clamps to 0.
    const qint64 left = options_.maxDelayMs - sinceFirstChange_.elapsed();
    delay_.start(static_cast<int>(std::clamp<qint64>(left, 0, options_.delayMs)));
}

void SessionAutosave::SaveNow() {
    // Stopping the delay keeps a pending timeout from saving a second time after a direct call.
    delay_.stop();
    std::vector<kit::IniEntry> now = entries_();
    std::vector<kit::IniEntry> changed;
    for (const kit::IniEntry& entry : now) {
        auto same = [&entry](const kit::IniEntry& s) { return Same(s, entry); };
        // An entry is written only when no saved entry matches it in section, key and value.
        if (std::none_of(saved_.begin(), saved_.end(), same)) changed.push_back(entry);
    }
    if (!changed.empty()) settings_.WriteEntries(changed);
    // Updating lastSeen_ as well stops the next Check from treating the values just saved as a new
    // change.
    saved_ = lastSeen_ = std::move(now);

    if (playlistChanged_) {
        playlistChanged_ = false;
        std::string path = playlistPath_();
        if (!path.empty()) writer_.Write(std::move(path), model_.rows().Copy());
    }
}
