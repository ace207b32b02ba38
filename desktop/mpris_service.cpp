#include "desktop/mpris_service.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <limits>

#include "desktop/cover_file.h"
#include "desktop/mpris_adaptors.h"
#include "desktop/volume_scale.h"
#include "kit/file_title.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "resources/resource_ids.h"

namespace desktop {

namespace {

constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char kTrackIdPrefix[] = "/org/quorvel/track/";
constexpr double kMicrosecondsPerSecond = 1e6;
// A position more than this away from where playing (or pausing) would have put it moved.
constexpr double kJumpSeconds = 1.0;

qlonglong Microseconds(double seconds) {
    if (!(seconds > 0.0)) return 0;
    const double us = seconds * kMicrosecondsPerSecond;
    if (us >= static_cast<double>(std::numeric_limits<qlonglong>::max()))
        return std::numeric_limits<qlonglong>::max();
    return static_cast<qlonglong>(std::llround(us));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A session bus is announced by its address, or listens at the user's runtime folder.
// Without either the bus library would try to launch a bus of its own for an X display; a
// player started outside a desktop session stays off the bus instead.
bool SessionBusAvailable() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

std::unique_ptr<MprisService> MprisService::Start(MprisLinks links) {
    if (!SessionBusAvailable()) return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return nullptr;
    std::unique_ptr<MprisService> service(new MprisService(std::move(links), bus));
    if (!service->Register()) return nullptr;
    return service;
}

MprisService::MprisService(MprisLinks links, QDBusConnection bus)
    : links_(std::move(links)), bus_(std::move(bus)) {
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    refreshSoon_.setSingleShot(true);
    refreshSoon_.setInterval(0);
    connect(&refreshSoon_, &QTimer::timeout, this, &MprisService::Refresh);
}

MprisService::~MprisService() {
    if (links_.follow) links_.follow(nullptr);
    if (serviceName_.isEmpty()) return;
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(QString::fromLatin1(kMprisObjectPath));
}

bool MprisService::Register() {
    if (!bus_.registerObject(QString::fromLatin1(kMprisObjectPath), this,
                             QDBusConnection::ExportAdaptors))
        return false;
    QString name = QString::fromLatin1(kMprisServiceName);
    if (!bus_.registerService(name)) {
        // Another player of ours holds the name (a second instance in another session on
        // the same bus, say): the protocol's name for a further instance.
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus_.registerService(name)) {
            bus_.unregisterObject(QString::fromLatin1(kMprisObjectPath));
            return false;
        }
    }
    serviceName_ = name;
    PlayerView view;
    Read(view);
    UpdateTrackId(view);
    announced_ = PlayerProperties(view);
    // The look comes after the event that may have changed something is handled.
    if (links_.follow) links_.follow([this] { RefreshSoon(); });
    return true;
}

bool MprisService::Read(PlayerView& view) {
    playback::Player* player = links_.player ? links_.player() : nullptr;
    if (!player) {
        view = PlayerView();
        return false;
    }
    view = ReadPlayerView(*player);
    return true;
}

void MprisService::Command(int id) {
    if (links_.player && links_.player() && links_.command) links_.command(id);
    RefreshSoon();
}

void MprisService::WakeAudio() {
    if (links_.player && links_.player() && links_.wakeAudio) links_.wakeAudio();
}

// ---- org.mpris.MediaPlayer2 ---------------------------------------------------------------

void MprisService::Raise() {
    if (links_.player && links_.player() && links_.raise) links_.raise();
}

void MprisService::Quit() {
    Command(res::kCmdExit);
}

// ---- methods ------------------------------------------------------------------------------

void MprisService::Play() {
    PlayerView view;
    if (!Read(view)) return;
    // Play while playing leaves the track alone (the menu's Play would restart it).
    if (view.status == PlaybackStatus::kPlaying) return;
    WakeAudio();
    // The menu's Play resumes a paused track and starts a stopped one.
    Command(res::kCmdPlay);
}

void MprisService::Pause() {
    PlayerView view;
    if (!Read(view)) return;
    // Pause toggles; only a playing track is paused here.
    if (view.status == PlaybackStatus::kPlaying) Command(res::kCmdPause);
}

void MprisService::PlayPause() {
    PlayerView view;
    if (!Read(view)) return;
    if (view.status == PlaybackStatus::kStopped) {
        WakeAudio();
        Command(res::kCmdPlay);
    } else {
        Command(res::kCmdPause);
    }
}

void MprisService::Stop() {
    Command(res::kCmdStop);
}

void MprisService::Next() {
    WakeAudio();
    Command(res::kCmdNext);
}

void MprisService::Previous() {
    WakeAudio();
    Command(res::kCmdPrevious);
}

void MprisService::Seek(qlonglong offsetMicroseconds) {
    playback::Player* player = links_.player ? links_.player() : nullptr;
    if (!player) return;
    double target;
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        if (!player->isLoaded()) return;
        target = player->GetPlayPosition() +
                 static_cast<double>(offsetMicroseconds) / kMicrosecondsPerSecond;
        const double length = player->lengthSeconds();
        // Past the end is the next track; before the start is the start.
        if (length > 0.0 && target >= length) {
            target = -1.0;
        } else {
            if (target < 0.0) target = 0.0;
            player->SeekTo(target);
        }
    }
    if (target < 0.0) {
        Next();
        return;
    }
    AnnounceSeek(target);
}

void MprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong positionMicroseconds) {
    PlayerView view;
    if (!Read(view) || !view.loaded) return;
    UpdateTrackId(view);
    // A position for another track than the current one is stale and ignored, as are
    // positions outside the track.
    const double target = static_cast<double>(positionMicroseconds) / kMicrosecondsPerSecond;
    if (trackId.path() != trackId_ || positionMicroseconds < 0 || target > view.lengthSeconds)
        return;
    playback::Player* player = links_.player();
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        // The track may have ended since the view was taken.
        if (!player->isLoaded() || player->currentPath() != view.path) return;
        player->SeekTo(target);
    }
    AnnounceSeek(target);
}

void MprisService::OpenUri(const QString& uri) {
    // Local files only; anything else is not supported and does nothing.
    const QUrl url(uri);
    if (!url.isLocalFile() || !links_.openFile || !links_.player || !links_.player()) return;
    WakeAudio();
    links_.openFile(url.toLocalFile().toStdString());
    RefreshSoon();
}

// ---- properties ---------------------------------------------------------------------------

QString MprisService::playbackStatus() {
    PlayerView view;
    Read(view);
    return QString::fromLatin1(StatusName(view.status));
}

QString MprisService::loopStatus() {
    PlayerView view;
    Read(view);
    // The player repeats the whole playlist or nothing.
    return view.repeat ? QStringLiteral("Playlist") : QStringLiteral("None");
}

void MprisService::setLoopStatus(const QString& status) {
    PlayerView view;
    if (!Read(view)) return;
    bool wanted;
    if (status == QLatin1String("None"))
        wanted = false;
    else if (status == QLatin1String("Playlist") || status == QLatin1String("Track"))
        wanted = true;  // no single-track repeat: the nearest is the playlist's
    else
        return;
    if (wanted != view.repeat) Command(res::kCmdRepeat);
}

bool MprisService::shuffle() {
    PlayerView view;
    Read(view);
    return view.shuffle;
}

void MprisService::setShuffle(bool on) {
    PlayerView view;
    if (!Read(view)) return;
    if (on != view.shuffle) Command(res::kCmdShuffle);
}

double MprisService::volume() {
    PlayerView view;
    Read(view);
    return VolumeForDecibels(view.decibels);
}

void MprisService::setVolume(double volume) {
    if (std::isnan(volume)) return;
    playback::Player* player = links_.player ? links_.player() : nullptr;
    if (!player) return;
    {
        // As the exact-volume dialog sets it: clamped, and ignored while muted.
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player->SetVolumeDecibels(DecibelsForVolume(volume));
    }
    RefreshSoon();
}

void MprisService::setRate(double rate) {
    // Only the normal rate exists; a rate of 0 means pause.
    if (rate == 0.0) Pause();
}

QVariantMap MprisService::metadata() {
    PlayerView view;
    Read(view);
    UpdateTrackId(view);
    return Metadata(view);
}

qlonglong MprisService::position() {
    PlayerView view;
    Read(view);
    return Microseconds(view.positionSeconds);
}

bool MprisService::canGoNext() {
    PlayerView view;
    return Read(view) && view.canGoNext();
}

bool MprisService::canGoPrevious() {
    PlayerView view;
    return Read(view) && view.canGoPrevious();
}

bool MprisService::canPlay() {
    PlayerView view;
    return Read(view) && view.canPlay();
}

bool MprisService::canPause() {
    // PlayPause starts a stopped track, so pausing is possible whenever playing is.
    return canPlay();
}

bool MprisService::canSeek() {
    PlayerView view;
    return Read(view) && view.canSeek();
}

// ---- announcing changes -------------------------------------------------------------------

void MprisService::UpdateTrackId(const PlayerView& view) {
    if (view.path.empty()) {
        trackId_ = QString::fromLatin1(kNoTrackId);
        trackPath_.clear();
        trackLoaded_ = false;
        return;
    }
    const bool started = view.loaded && !trackLoaded_;
    if (view.path != trackPath_ || started || trackId_ == QLatin1String(kNoTrackId)) {
        ++trackNumber_;
        trackId_ = QString::fromLatin1(kTrackIdPrefix) + QString::number(trackNumber_);
    }
    trackPath_ = view.path;
    trackLoaded_ = view.loaded;
}

QVariantMap MprisService::Metadata(const PlayerView& view) {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId_)));
    if (view.path.empty()) return map;
    TrackTexts texts;
    if (view.trackRow >= 0 && links_.rowTexts) texts = links_.rowTexts(view.trackRow);
    // A row from a playlist saved without a title goes by its file's name, as new rows do.
    if (texts.title.empty()) texts.title = kit::FileTitle(view.path);
    map.insert(QStringLiteral("xesam:title"), FromUtf8(texts.title));
    if (!texts.artist.empty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{FromUtf8(texts.artist)});
    if (!texts.album.empty()) map.insert(QStringLiteral("xesam:album"), FromUtf8(texts.album));
    map.insert(QStringLiteral("xesam:url"),
               QUrl::fromLocalFile(FromUtf8(view.path)).toString(QUrl::FullyEncoded));
    if (view.loaded && view.lengthSeconds > 0.0)
        map.insert(QStringLiteral("mpris:length"), Microseconds(view.lengthSeconds));
    if (coverTrack_ != view.path) {
        coverTrack_ = view.path;
        cover_ = FindCoverFile(view.path);
    }
    const std::string& cover = cover_;
    if (!cover.empty())
        map.insert(QStringLiteral("mpris:artUrl"),
                   QUrl::fromLocalFile(FromUtf8(cover)).toString(QUrl::FullyEncoded));
    return map;
}

QVariantMap MprisService::PlayerProperties(const PlayerView& view) {
    return {
        {QStringLiteral("PlaybackStatus"), QString::fromLatin1(StatusName(view.status))},
        {QStringLiteral("LoopStatus"),
         view.repeat ? QStringLiteral("Playlist") : QStringLiteral("None")},
        {QStringLiteral("Shuffle"), view.shuffle},
        {QStringLiteral("Volume"), VolumeForDecibels(view.decibels)},
        {QStringLiteral("Metadata"), Metadata(view)},
        {QStringLiteral("CanGoNext"), view.canGoNext()},
        {QStringLiteral("CanGoPrevious"), view.canGoPrevious()},
        {QStringLiteral("CanPlay"), view.canPlay()},
        {QStringLiteral("CanPause"), view.canPlay()},
        {QStringLiteral("CanSeek"), view.canSeek()},
    };
}

void MprisService::RefreshSoon() {
    if (!refreshSoon_.isActive()) refreshSoon_.start();
}

void MprisService::AnnounceSeek(double seconds) {
    emit Seeked(Microseconds(seconds));
    lastPosition_ = seconds;
    lastPositionTime_ = std::chrono::steady_clock::now();
    RefreshSoon();
}

void MprisService::NoticeJumps(const PlayerView& view) {
    const auto now = std::chrono::steady_clock::now();
    // Only a track that was playing or paused at the last look and still is can have
    // jumped; a new track starting at 0 is no jump.
    const bool sameTrack = view.loaded && lastStatus_ == view.status && lastTrackId_ == trackId_;
    if (sameTrack) {
        const double elapsed = view.status == PlaybackStatus::kPlaying
                                   ? std::chrono::duration<double>(now - lastPositionTime_).count()
                                   : 0.0;
        const double drift = view.positionSeconds - (lastPosition_ + elapsed);
        // Moved by a menu command, a key or the seek slider: clients that extrapolate the
        // position are told.
        if (std::abs(drift) > kJumpSeconds) emit Seeked(Microseconds(view.positionSeconds));
    }
    lastStatus_ = view.status;
    lastTrackId_ = trackId_;
    lastPosition_ = view.positionSeconds;
    lastPositionTime_ = now;
}

void MprisService::Refresh() {
    PlayerView view;
    if (!Read(view)) {
        // The main window is gone: nothing changes any more.
        return;
    }
    UpdateTrackId(view);
    NoticeJumps(view);
    const QVariantMap now = PlayerProperties(view);
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (announced_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    if (changed.isEmpty()) return;
    announced_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kMprisObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

}  // namespace desktop
