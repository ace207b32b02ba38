// The playlist reader on arbitrary text, in both line forms: the in-memory form (copied
// tracks) and the file form. The file form also runs on the input repeated past the
// reader's 64 KiB chunk, so lines straddle buffer refills at every offset.
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "playlist/playlist_reader.h"

namespace {

void CheckRows(const std::vector<playlist::CellTexts>& rows) {
    for (const playlist::CellTexts& row : rows)
        for (const std::string& cell : row)
            if (cell.size() > playlist::kMaxLineBytes) std::abort();
}

size_t ReadAll(playlist::LineSource& lines) {
    size_t count = 0;
    playlist::ReadPlaylistLines(lines, [&count](std::vector<playlist::CellTexts>& rows) {
        CheckRows(rows);
        count += rows.size();
        return true;
    });
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    playlist::MemoryLines memory(text);
    ReadAll(memory);

    static const std::string path = fuzz::TempFile("playlist.fpl");
    std::string fileText = text;
    if (size > 0 && (data[0] & 1)) {
        while (fileText.size() < 150 * 1024) fileText += text;
    }
    if (!fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(fileText.data()), fileText.size()))
        std::abort();
    playlist::FileLines file;
    if (!file.Open(path)) std::abort();
    ReadAll(file);
    return 0;
}
