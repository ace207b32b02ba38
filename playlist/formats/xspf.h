// XSPF: an XML "playlist" whose "trackList" holds a "track" per entry, each with a
// "location" URI and optionally "title", "creator" and "duration" (milliseconds).
#pragma once

#include <memory>
#include <string_view>

#include "playlist/formats/format_writer.h"

namespace playlist::formats {

// Read with Qt's stream reader, which fetches nothing from the network and never reads an
// external entity. A document type declaration is refused outright: XSPF has none, and
// its entities are the only way to make a small file expand into a huge text. A malformed
// document is an error naming the line and column. A track without a location is skipped;
// an entry's title is "creator - title", as the line formats write it.
ReadResult ReadXspf(std::string_view bytes);

// Every location as an absolute, percent-encoded file URI; texts XML-escaped.
std::unique_ptr<FormatWriter> MakeXspfWriter();

}  // namespace playlist::formats
