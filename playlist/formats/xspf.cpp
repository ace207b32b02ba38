/*
 * Reads and writes XSPF playlists with Qt's XML stream reader. ReadXspf refuses a document type,
 * requires the root element to be "playlist", and hands each "trackList" child to ReadTrackList,
 * which passes each "track" to ReadTrack to build one entry. XspfWriter writes the fixed header in
 * Begin, one "track" block per Entry with texts passed through XmlText, and closes in End.
 */
#include "playlist/formats/xspf.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include "playlist/formats/locations.h"
#include "playlist/formats/text_lines.h"

namespace playlist::formats {

namespace {

std::string Utf8(QStringView text) {
    return text.toString().toStdString();
}

// The elements of one "track"; the first "location" wins, as in other readers.
void ReadTrack(QXmlStreamReader& xml, ReadResult& result) {
    PlaylistEntry entry;
    std::string creator;
    bool located = false;
    // Called with the reader on a "track" start tag, the loop visits its child elements and stops
    // at its end tag; every branch must consume its element, by reading its text or skipping it,
    // so the next call lands on a sibling.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"location" && !located) {
            entry.location = Utf8(xml.readElementText().trimmed());
            // An empty location leaves `located` false, so a later one can still be taken; once
            // one is found, further ones are skipped below.
            located = !entry.location.empty();
        } else if (name == u"title") {
            entry.title = Utf8(xml.readElementText());
        } else if (name == u"creator") {
            creator = Utf8(xml.readElementText());
        } else if (name == u"duration") {
            bool ok = false;
            const qlonglong ms = xml.readElementText().trimmed().toLongLong(&ok);
            // Truncated to whole seconds: 90500 ms gives 90. A negative, non-numeric or too large
            // value leaves the entry's seconds untouched.
            if (ok && ms >= 0 && ms / 1000 < 0x7FFFFFFF)
                entry.seconds = static_cast<int>(ms / 1000);
        } else {
            xml.skipCurrentElement();
        }
    }
    // Told as the line formats tell it, "Artist - Title".
    if (!creator.empty())
        entry.title = entry.title.empty() ? creator : creator + " - " + entry.title;
    if (located) result.entries.push_back(std::move(entry));
}

void ReadTrackList(QXmlStreamReader& xml, ReadResult& result) {
    while (xml.readNextStartElement()) {
        if (xml.name() == u"track")
            ReadTrack(xml, result);
        else
            xml.skipCurrentElement();
    }
}

std::string XmlText(std::string_view text) {
    // XML has no place for most control characters, and its text must be UTF-8.
    const std::string utf8 = IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
    std::string out;
    out.reserve(utf8.size() + 16);
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Every control byte except tab, CR and LF included, becomes a space; bytes from
                // 0x80 are kept as parts of UTF-8 sequences.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                    out.push_back(c);
                else
                    out.push_back(' ');
        }
    }
    return out;
}

// One child of "track" at its indentation; `text` must already be escaped.
void Element(std::string& out, const char* name, std::string_view text) {
    out += "      <";
    out += name;
    out += '>';
    out += text;
    out += "</";
    out += name;
    out += ">\n";
}

class XspfWriter : public FormatWriter {
  public:
    void Begin(std::string& out, size_t) override {
        out +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
            "  <trackList>\n";
    }
    void Entry(std::string& out, size_t, const EntryView& entry) override {
        out += "    <track>\n";
        Element(out, "location", FileUri(entry.path));  // only ASCII, nothing to escape
        if (!entry.title.empty()) Element(out, "title", XmlText(entry.title));
        if (!entry.artist.empty()) Element(out, "creator", XmlText(entry.artist));
        if (entry.seconds >= 0)
            Element(out, "duration", std::to_string(static_cast<long long>(entry.seconds) * 1000));
        out += "    </track>\n";
    }
    void End(std::string& out, size_t) override { out += "  </trackList>\n</playlist>\n"; }
};

}  // namespace

ReadResult ReadXspf(std::string_view bytes) {
    ReadResult result;
    QXmlStreamReader xml(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    bool rooted = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            result.error = "It declares a document type, which an XSPF playlist never does.";
            return result;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        // Only the root is checked by name. Later start elements seen here are its children, since
        // each child is consumed whole.
        if (!rooted) {
            rooted = true;
            if (xml.name() != u"playlist") {
                result.error = "It is an XML document, but not an XSPF playlist.";
                return result;
            }
            continue;
        }
        if (xml.name() == u"trackList")
            ReadTrackList(xml, result);
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError()) {
        // Tracks read before the error are dropped, so a malformed file loads nothing.
        result.entries.clear();
        result.error = "It is not well-formed XML (line " + std::to_string(xml.lineNumber()) +
                       ", column " + std::to_string(xml.columnNumber()) + ": " +
                       xml.errorString().toStdString() + ").";
    } else if (!rooted) {
        result.error = "It holds no XSPF playlist.";
    }
    return result;
}

std::unique_ptr<FormatWriter> MakeXspfWriter() {
    return std::make_unique<XspfWriter>();
}

}  // namespace playlist::formats
