/*
 * Answers each D-Bus property read, property write and method call of the two media-player
 * interfaces by forwarding it to the MprisService. The adaptors keep no state beyond that pointer.
 * The service is passed as the QDBusAbstractAdaptor parent, so it owns both adaptors, and Qt D-Bus
 * exposes their properties and slots wherever that object is registered. Only the fixed answers
 * (identity, desktop entry, URI schemes) are literals here. Everything that changes with playback
 * is asked of the service on every call, so nothing is cached between reads.
 */
#include "desktop/mpris_adaptors.h"

#include "desktop/mpris_service.h"
#include "playback/audio_formats.h"

namespace desktop {

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::identity() const {
    return QStringLiteral("Quorvel");
}

QString MprisRootAdaptor::desktopEntry() const {
    // The name of the installed quorvel.desktop, without ".desktop".
    return QStringLiteral("quorvel");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    QStringList types;
    // Converted on every read of SupportedMimeTypes, so the list is whatever
    // playback::SupportedMimeTypes returns at that moment.
    for (const std::string& type : playback::SupportedMimeTypes())
        types << QString::fromStdString(type);
    return types;
}

void MprisRootAdaptor::Raise() {
    service_->Raise();
}

void MprisRootAdaptor::Quit() {
    service_->Quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {
    // Re-emits the service's Seeked as this adaptor's own signal, which is how it reaches the bus
    // as the Player interface's Seeked signal.
    connect(service, &MprisService::Seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return service_->playbackStatus();
}

QString MprisPlayerAdaptor::loopStatus() const {
    return service_->loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    service_->setLoopStatus(status);
}

// Forwarded to the service even though rate() reports 1.0 whatever is written.
void MprisPlayerAdaptor::setRate(double rate) {
    service_->setRate(rate);
}

bool MprisPlayerAdaptor::shuffle() const {
    return service_->shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool on) {
    service_->setShuffle(on);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return service_->metadata();
}

double MprisPlayerAdaptor::volume() const {
    return service_->volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    service_->setVolume(volume);
}

qlonglong MprisPlayerAdaptor::position() const {
    return service_->position();
}

bool MprisPlayerAdaptor::canGoNext() const {
    return service_->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return service_->canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const {
    return service_->canPlay();
}

bool MprisPlayerAdaptor::canPause() const {
    return service_->canPause();
}

bool MprisPlayerAdaptor::canSeek() const {
    return service_->canSeek();
}

void MprisPlayerAdaptor::Next() {
    service_->Next();
}

void MprisPlayerAdaptor::Previous() {
    service_->Previous();
}

void MprisPlayerAdaptor::Pause() {
    service_->Pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service_->PlayPause();
}

void MprisPlayerAdaptor::Stop() {
    service_->Stop();
}

void MprisPlayerAdaptor::Play() {
    service_->Play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    service_->Seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    service_->SetPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri) {
    service_->OpenUri(Uri);
}

}  // namespace desktop
