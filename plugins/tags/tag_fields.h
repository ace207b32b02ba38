// Filling the tag reader's values from what TagLib read: several tags of one file merge
// (the first tag that has a field wins), and lengths come from sample counts where a header
// holds one, since TagLib's milliseconds are rounded.
#pragma once

#include <taglib/audioproperties.h>
#include <taglib/tag.h>
#include <taglib/tfile.h>

#include <cstdint>

#include "file_tag_reader.h"

namespace tags {

// Fills the fields of `v` still empty (texts) or 0 (numbers) from `tag`; null is no tag.
void MergeTag(const TagLib::Tag* tag, TagValues& v);

// The album artist, when `v` has none yet, from the file's property map: only that map
// knows it, under one name for every tag format (ID3v2 TPE2, MP4 aART, "ALBUMARTIST", ...).
void MergeAlbumArtist(const TagLib::File& file, TagValues& v);

// MergeTag of the file's own (merged) tag, then MergeAlbumArtist.
void MergeFileTags(const TagLib::File& file, TagValues& v);

// Bit rate, sample rate, channels and the millisecond length.
void ReadProperties(const TagLib::AudioProperties* p, TagValues& v);

// The length as `frames` at `rate`, when both are positive; otherwise `v` keeps its length.
void SetExactLength(long long frames, double rate, TagValues& v);

// A year from text that starts with one ("2021", "2021-05-01"), else 0: the form taggers
// write a date field in.
int32_t YearOf(const TagLib::String& text);

}  // namespace tags
