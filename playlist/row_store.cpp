#include "playlist/row_store.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace playlist {

namespace {

// Layout of a row block: this header, then the cell bytes. Cell c runs from end[c - 1]
// (0 for the first) to end[c], counted from the first byte after the header. Each cell is
// short (see MaxCellBytes), so all 18 together fit 16-bit offsets.
struct Header {
    int32_t key;
    uint16_t end[kColumnCount];
};
static_assert(kMaxCellBytes * (kColumnCount - 1) + kMaxPathCellBytes < 65536);

Header* HeaderOf(char* row) {
    return reinterpret_cast<Header*>(row);
}
const Header* HeaderOf(const char* row) {
    return reinterpret_cast<const Header*>(row);
}
const char* TextOf(const char* row) {
    return row + sizeof(Header);
}

size_t TextSize(const char* row) {
    return HeaderOf(row)->end[kColumnCount - 1];
}

}  // namespace

std::string_view CutUtf8(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

void RowStore::Free::operator()(void* p) const {
    std::free(p);
}

RowStore::Row RowStore::MakeRow(const CellViews& cells, int32_t key) {
    size_t total = 0;
    std::array<std::string_view, kColumnCount> cut;
    for (int c = 0; c < kColumnCount; ++c) {
        cut[c] = CutUtf8(cells[c], MaxCellBytes(c));
        total += cut[c].size();
    }
    char* block = static_cast<char*>(std::malloc(sizeof(Header) + total));
    if (!block) throw std::bad_alloc();
    Header* header = HeaderOf(block);
    header->key = key;
    char* text = block + sizeof(Header);
    size_t offset = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        if (!cut[c].empty()) std::memcpy(text + offset, cut[c].data(), cut[c].size());
        offset += cut[c].size();
        header->end[c] = static_cast<uint16_t>(offset);
    }
    return Row(block);
}

std::string_view RowStore::cell(int row, int column) const {
    const char* block = rows_[static_cast<size_t>(row)].get();
    const Header* header = HeaderOf(block);
    uint16_t begin = column == 0 ? 0 : header->end[column - 1];
    return std::string_view(TextOf(block) + begin, header->end[column] - begin);
}

int32_t RowStore::key(int row) const {
    return HeaderOf(rows_[static_cast<size_t>(row)].get())->key;
}

void RowStore::setKey(int row, int32_t key) {
    HeaderOf(rows_[static_cast<size_t>(row)].get())->key = key;
}

void RowStore::setCell(int row, int column, std::string_view text) {
    text = CutUtf8(text, MaxCellBytes(column));
    Row& slot = rows_[static_cast<size_t>(row)];
    const std::string_view old = cell(row, column);
    if (old.size() == text.size()) {
        // Same length (renumbering mostly): overwrite in place.
        if (!text.empty()) std::memmove(const_cast<char*>(old.data()), text.data(), text.size());
        return;
    }
    // A text taken from this very row would move with the block below.
    std::string copy;
    const char* block = slot.get();
    if (text.data() >= block && text.data() < block + sizeof(Header) + TextSize(block)) {
        copy.assign(text);
        text = copy;
    }
    const size_t oldSize = old.size();
    const size_t used = TextSize(block);
    if (text.size() > oldSize) {
        // Grows in place where the allocator has room behind the block.
        void* bigger = std::realloc(slot.get(), sizeof(Header) + used + text.size() - oldSize);
        if (!bigger) throw std::bad_alloc();
        (void)slot.release();
        slot.reset(static_cast<char*>(bigger));
    }
    Header* header = HeaderOf(slot.get());
    char* bytes = slot.get() + sizeof(Header);
    const size_t begin = column == 0 ? 0 : header->end[column - 1];
    const size_t oldEnd = header->end[column];
    const size_t newEnd = begin + text.size();
    // The cells behind this one shift by the difference; a shrunk block keeps its slack.
    std::memmove(bytes + newEnd, bytes + oldEnd, used - oldEnd);
    if (!text.empty()) std::memcpy(bytes + begin, text.data(), text.size());
    for (int c = column; c < kColumnCount; ++c)
        header->end[c] = static_cast<uint16_t>(header->end[c] + newEnd - oldEnd);
}

void RowStore::insert(int at, const CellTexts& cells, int32_t key) {
    std::array<std::string_view, kColumnCount> views;
    for (int c = 0; c < kColumnCount; ++c) views[c] = cells[c];
    rows_.insert(rows_.begin() + at, MakeRow(views, key));
}

void RowStore::insertBlock(int at, RowStore&& rows) {
    rows_.insert(rows_.begin() + at, std::make_move_iterator(rows.rows_.begin()),
                 std::make_move_iterator(rows.rows_.end()));
    rows.rows_.clear();
}

void RowStore::remove(int first, int count) {
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
}

void RowStore::permute(const std::vector<int>& order) {
    std::vector<Row> reordered;
    reordered.reserve(rows_.size());
    for (int from : order) reordered.push_back(std::move(rows_[static_cast<size_t>(from)]));
    rows_ = std::move(reordered);
}

RowStore RowStore::Copy() const {
    RowStore copy;
    copy.rows_.reserve(rows_.size());
    for (const Row& row : rows_) {
        const size_t bytes = sizeof(Header) + TextSize(row.get());
        char* block = static_cast<char*>(std::malloc(bytes));
        if (!block) throw std::bad_alloc();
        std::memcpy(block, row.get(), bytes);
        copy.rows_.emplace_back(block);
    }
    return copy;
}

size_t RowStore::payloadBytes() const {
    size_t bytes = rows_.capacity() * sizeof(Row);
    for (const Row& row : rows_) bytes += sizeof(Header) + TextSize(row.get());
    return bytes;
}

}  // namespace playlist
