// A notification server of the tests' own: records every Notify it receives on the bus
// it is registered on, and answers with ids 7, 8, ...
#pragma once

#include <QDBusArgument>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <vector>

namespace desktop_test {

// One Notify call as the server saw it; without image-data in the hints, hasImage stays false and
// the image fields stay zero.
struct ReceivedNote {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    bool hasImage = false;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int channels = 0;
    qsizetype dataBytes = 0;
    uint32_t firstPixel = 0;  // R, G, B, A from the high byte down
};

class NoteServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    std::vector<ReceivedNote> notes;

  public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList&,
                const QVariantMap& hints, int) {
        ReceivedNote note{appName, replacesId, icon, summary, body};
        const QVariant image = hints.value(QStringLiteral("image-data"));
        // image-data arrives as a D-Bus structure; when it is absent or of another form, the note
        // is recorded without an image.
        if (image.canConvert<QDBusArgument>()) {
            const QDBusArgument arg = image.value<QDBusArgument>();
            bool alpha = false;
            int bits = 0;
            QByteArray data;
            arg.beginStructure();
            // The fields are read in the structure's order: width, height, row stride, alpha flag,
            // bits per sample, channels, then the pixel bytes. alpha and bits are read only to
            // reach the data.
            arg >> note.width >> note.height >> note.rowBytes >> alpha >> bits >> note.channels >>
                data;
            arg.endStructure();
            note.hasImage = true;
            note.dataBytes = data.size();
            // The first four bytes are packed high byte first, so the bytes C8 64 32 FF give
            // 0xC86432FF.
            if (data.size() >= 4) {
                for (int i = 0; i < 4; ++i)
                    note.firstPixel = note.firstPixel << 8 | static_cast<uint8_t>(data[i]);
            }
        }
        notes.push_back(note);
        // The id is six plus the count after the push, so the first note gets 7 and the second 8.
        return static_cast<uint>(6 + notes.size());
    }
};

}  // namespace desktop_test
