#include "playlist/row_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "kit/memory_advice.h"

namespace playlist {

namespace {

// Layout of a row block: this header, then the cell bytes. Cell c runs from end[c - 1]
// (0 for the first) to end[c], counted from the first byte after the header. Each cell is
// short (see MaxCellBytes), so all 18 together fit 16-bit offsets.
struct Header {
    int32_t key;
    uint32_t holders;  // the stores holding the block (only one of them changes cells)
    uint16_t end[kColumnCount];
    // kInArena for a row carved from an arena, and the spare bytes behind its text, where
    // its cells can grow in place (renumbering mostly).
    uint16_t arena;
};
constexpr uint16_t kInArena = 0x8000;
constexpr uint16_t kSpareMask = 0x7FFF;
// Room left behind each row's text: enough for a "#" number to grow from one digit to
// seven in place, so that renumbering never moves a block another store shares.
constexpr size_t kCarvedSpare = 8;
constexpr size_t kOwnSpare = 8;
// Copies of at least this size take an arena.
constexpr size_t kArenaCopyBytes = size_t{1} << 20;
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

uint32_t& HoldersOf(char* row) {
    return HeaderOf(row)->holders;
}

size_t RoundUp(size_t bytes, size_t step) {
    return (bytes + step - 1) / step * step;
}

size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

// Heads the arena's memory. Its holders are the arena itself and every row carved from it.
struct RowArena::Block {
    std::atomic<size_t> holders;
    size_t bytes;  // of the mapping, this head included
};

namespace {

// A carved row is preceded by a pointer to its arena's block.
RowArena::Block*& BlockOf(char* row) {
    return *reinterpret_cast<RowArena::Block**>(row - sizeof(RowArena::Block*));
}

// The last holder unmaps the block.
void ReleaseArenaBlock(RowArena::Block* block) {
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) munmap(block, block->bytes);
}

}  // namespace

RowArena::RowArena(size_t bytes) {
    const size_t total = RoundUp(sizeof(Block) + bytes, PageSize());
    void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;  // every row then gets a block of its own
    kit::AdviseHugePages(memory, total);
    block_ = new (memory) Block{{1}, total};
    used_ = RoundUp(sizeof(Block), alignof(std::max_align_t));
}

RowArena::~RowArena() {
    if (!block_) return;
    // Only whole pages past the last row go back; the arena still holds the block here, so
    // no row can free it meanwhile.
    const size_t keep = RoundUp(used_, PageSize());
    if (keep < block_->bytes) {
        munmap(reinterpret_cast<char*>(block_) + keep, block_->bytes - keep);
        block_->bytes = keep;
    }
    ReleaseArenaBlock(block_);
}

size_t RowArena::room() const {
    return block_ ? block_->bytes - used_ : 0;
}

char* RowArena::Carve(size_t bytes) {
    const size_t room = sizeof(Block*) + bytes;
    if (!block_ || used_ + room > block_->bytes) return nullptr;
    char* row = reinterpret_cast<char*>(block_) + used_ + sizeof(Block*);
    used_ += room;
    BlockOf(row) = block_;
    block_->holders.fetch_add(1, std::memory_order_relaxed);
    return row;
}

std::string_view CutUtf8(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// The count is a plain one: only stores on one thread (the model's) share blocks, and a
// block handed to another thread (a copy, rows read ahead) has one holder. Locked
// increments would cost a shared step of 100,000 rows several times as much, each one
// waiting for its block to come from memory.
RowStore::Row::Row(const Row& other) : block_(other.block_) {
    if (block_) ++HoldersOf(block_);
}

void RowStore::Row::reset(char* block) {
    char* row = std::exchange(block_, block);
    if (!row || --HoldersOf(row) != 0) return;
    if (HeaderOf(row)->arena & kInArena)
        ReleaseArenaBlock(BlockOf(row));
    else
        std::free(row);
}

bool RowStore::Row::shared() const {
    return HoldersOf(block_) > 1;
}

namespace {

// The cells as a row keeps them (each cut to its limit) and their bytes together.
size_t CutCells(const CellViews& cells, CellViews& cut) {
    size_t total = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        cut[c] = CutUtf8(cells[c], MaxCellBytes(c));
        total += cut[c].size();
    }
    return total;
}

void FillRow(char* block, const CellViews& cut, int32_t key, uint16_t arena) {
    Header* header = HeaderOf(block);
    header->key = key;
    header->holders = 1;
    header->arena = arena;
    char* text = block + sizeof(Header);
    size_t offset = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        if (!cut[c].empty()) std::memcpy(text + offset, cut[c].data(), cut[c].size());
        offset += cut[c].size();
        header->end[c] = static_cast<uint16_t>(offset);
    }
}

}  // namespace

RowStore::Row RowStore::MakeRow(const CellViews& cells, int32_t key) {
    CellViews cut;
    const size_t total = CutCells(cells, cut);
    char* block = static_cast<char*>(std::malloc(sizeof(Header) + total + kOwnSpare));
    if (!block) throw std::bad_alloc();
    FillRow(block, cut, key, kOwnSpare);
    return Row(block);
}

RowStore::Row RowStore::CarveRow(const CellViews& cells, int32_t key, RowArena& arena) {
    CellViews cut;
    const size_t total = CutCells(cells, cut);
    const size_t room = RoundUp(sizeof(Header) + total + kCarvedSpare, sizeof(void*));
    char* block = arena.Carve(room);
    if (!block) return MakeRow(cells, key);
    FillRow(block, cut, key, static_cast<uint16_t>(kInArena | (room - sizeof(Header) - total)));
    return Row(block);
}

void RowStore::append(const CellViews& cells, int32_t key, RowArena& arena) {
    rows_.push_back(CarveRow(cells, key, arena));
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
    // In place even when shared: a key is the row's position, which each holder sets.
    HeaderOf(rows_[static_cast<size_t>(row)].get())->key = key;
}

void RowStore::Unshare(Row& slot) {
    if (!slot.shared()) return;
    const size_t used = sizeof(Header) + TextSize(slot.get());
    char* own = static_cast<char*>(std::malloc(used + kOwnSpare));
    if (!own) throw std::bad_alloc();
    std::memcpy(own, slot.get(), used);
    HeaderOf(own)->holders = 1;
    HeaderOf(own)->arena = kOwnSpare;
    slot.reset(own);
}

void RowStore::Grow(Row& slot, size_t used, size_t growth) {
    Header* header = HeaderOf(slot.get());
    const uint16_t place = header->arena & kInArena;
    const size_t spare = header->arena & kSpareMask;
    if (growth <= spare) {
        header->arena = static_cast<uint16_t>(place | (spare - growth));
        return;
    }
    if (place) {
        // Outgrown its room in the arena: the row moves to a block of its own.
        char* own = static_cast<char*>(std::malloc(sizeof(Header) + used + growth + kOwnSpare));
        if (!own) throw std::bad_alloc();
        std::memcpy(own, slot.get(), sizeof(Header) + used);
        HeaderOf(own)->arena = kOwnSpare;
        slot.reset(own);
        return;
    }
    // Grows in place where the allocator has room behind the block.
    void* bigger = std::realloc(slot.get(), sizeof(Header) + used + growth + kOwnSpare);
    if (!bigger) throw std::bad_alloc();
    (void)slot.release();
    slot.reset(static_cast<char*>(bigger));
    HeaderOf(slot.get())->arena = kOwnSpare;
}

void RowStore::Shrunk(Row& slot, size_t shrink) {
    Header* header = HeaderOf(slot.get());
    const size_t spare = std::min<size_t>((header->arena & kSpareMask) + shrink, kSpareMask);
    header->arena = static_cast<uint16_t>((header->arena & kInArena) | spare);
}

void RowStore::setCell(int row, int column, std::string_view text) {
    Row& slot = rows_[static_cast<size_t>(row)];
    Unshare(slot);
    writeCell(slot, row, column, text);
}

void RowStore::setNumber(int row, int column, std::string_view text) {
    Row& slot = rows_[static_cast<size_t>(row)];
    // Within the spare room the block stays where it is and the other cells keep their
    // texts, which is all that another holder reads of it.
    const size_t old = cell(row, column).size();
    const size_t spare = HeaderOf(slot.get())->arena & kSpareMask;
    if (text.size() > old + spare) Unshare(slot);
    writeCell(slot, row, column, text);
}

void RowStore::writeCell(Row& slot, int row, int column, std::string_view text) {
    text = CutUtf8(text, MaxCellBytes(column));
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
    if (text.size() > oldSize)
        Grow(slot, used, text.size() - oldSize);
    else
        Shrunk(slot, oldSize - text.size());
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
    // A copy is written out and freed as a whole: a large one takes one arena for all its
    // rows, which fills far faster than a heap block per row.
    size_t total = 0;
    for (const Row& row : rows_)
        total +=
            sizeof(RowArena::Block*) + RoundUp(sizeof(Header) + TextSize(row.get()), sizeof(void*));
    std::optional<RowArena> arena;
    if (total >= kArenaCopyBytes) arena.emplace(total);
    for (const Row& row : rows_) {
        const size_t bytes = sizeof(Header) + TextSize(row.get());
        const size_t room = RoundUp(bytes, sizeof(void*));
        char* block = arena ? arena->Carve(room) : nullptr;
        uint16_t place = static_cast<uint16_t>(kInArena | (room - bytes));
        if (!block) {
            block = static_cast<char*>(std::malloc(bytes + kOwnSpare));
            if (!block) throw std::bad_alloc();
            place = kOwnSpare;
        }
        std::memcpy(block, row.get(), bytes);
        HeaderOf(block)->holders = 1;
        HeaderOf(block)->arena = place;
        copy.rows_.emplace_back(block);
    }
    return copy;
}

RowStore RowStore::Share(size_t* bytes) const {
    RowStore shared;
    shared.rows_.reserve(rows_.size());
    size_t total = 0;
    // Each block's count is written; asking for the blocks well ahead lets their fetches
    // from memory overlap, where a list in sorted order visits them all over the heap.
    constexpr size_t kAhead = 16;
    const size_t count = rows_.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) __builtin_prefetch(rows_[i + kAhead].get(), 1);
        shared.rows_.push_back(rows_[i]);
        total += sizeof(Header) + TextSize(rows_[i].get());
    }
    if (bytes) *bytes = total;
    return shared;
}

size_t RowStore::payloadBytes() const {
    size_t bytes = rows_.capacity() * sizeof(Row);
    for (const Row& row : rows_) bytes += sizeof(Header) + TextSize(row.get());
    return bytes;
}

size_t RowStore::payloadBytes(std::unordered_set<const void*>& seen) const {
    size_t bytes = rows_.capacity() * sizeof(Row);
    for (const Row& row : rows_)
        if (seen.insert(row.get()).second) bytes += sizeof(Header) + TextSize(row.get());
    return bytes;
}

}  // namespace playlist
