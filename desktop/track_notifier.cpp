#include "desktop/track_notifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace desktop {

namespace {

// Large enough for any notification bubble; a full-size scan would be megabytes on the bus.
constexpr int kMaxCoverSide = 256;
constexpr int kExpireDefault = -1;  // the server decides how long a note stays

// The "image-data" hint: width, height, bytes per row, alpha, bits per sample, channels and
// the RGBA bytes, as the notification protocol defines it (iiibiiay).
struct NoteImage {
    QImage rgba;
};

QDBusArgument& operator<<(QDBusArgument& out, const NoteImage& image) {
    const QImage& p = image.rgba;
    out.beginStructure();
    out << p.width() << p.height() << static_cast<int>(p.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(p.constBits()),
                      static_cast<qsizetype>(p.sizeInBytes()));
    out.endStructure();
    return out;
}

// Never read back; QtDBus asks for both directions.
const QDBusArgument& operator>>(const QDBusArgument& in, NoteImage&) {
    return in;
}

}  // namespace

}  // namespace desktop

Q_DECLARE_METATYPE(desktop::NoteImage)

namespace desktop {

QString NoteBody(const TrackTexts& texts) {
    const QString artist = QString::fromStdString(texts.artist);
    const QString album = QString::fromStdString(texts.album);
    if (artist.isEmpty() || album.isEmpty()) return artist.isEmpty() ? album : artist;
    return artist + QStringLiteral(" - ") + album;
}

TrackNotifier::TrackNotifier(QDBusConnection bus) : bus_(std::move(bus)) {
    qDBusRegisterMetaType<NoteImage>();
}

void TrackNotifier::Show(const TrackNote& note) {
    if (!bus_.isConnected()) return;
    QVariantMap hints;
    if (!note.cover.isNull()) {
        QImage cover = note.cover;
        if (cover.width() > kMaxCoverSide || cover.height() > kMaxCoverSide)
            cover = cover.scaled(kMaxCoverSide, kMaxCoverSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(NoteImage{cover.convertToFormat(QImage::Format_RGBA8888)}));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
        QString::fromLatin1(kNotificationsService), QStringLiteral("Notify"));
    call << QStringLiteral("Quorvel") << lastId_ << QStringLiteral("quorvel")
         << QString::fromStdString(note.texts.title) << NoteBody(note.texts) << QStringList()
         << hints << kExpireDefault;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<uint32_t> reply = *finished;
                ++answers_;
                if (reply.isValid()) lastId_ = reply.value();
                finished->deleteLater();
            });
}

}  // namespace desktop
