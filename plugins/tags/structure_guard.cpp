/*
 * Runs the checks that come before parsing: the leading ID3v2 tags of every format first, then the
 * MP4 atom or ASF object guard. Other formats pass once the ID3v2 check passes.
 */
#include "structure_guard.h"

#include "asf_guard.h"
#include "id3v2_guard.h"
#include "mp4_atom_guard.h"

namespace tags {

bool StructureWithinBounds(FileWindow& file, const media_format::Sniffed& sniffed) {
    if (!LeadingId3v2WithinBounds(file, sniffed.offset)) return false;
    switch (sniffed.format) {
        case media_format::Format::kMp4:
            return Mp4AtomsWithinBounds(file, sniffed.offset);
        case media_format::Format::kAsf:
            return AsfObjectsWithinBounds(file, sniffed.offset);
        default:
            return true;
    }
}

}  // namespace tags
