// The playlist's rows in compact form: each row is one heap block holding its row key, the
// end offsets of its 18 cells and their UTF-8 bytes back to back. A playlist of 100,000 rows
// thus costs one allocation per row instead of 18 strings per row.
//
// Not thread-safe: the model that owns the store touches it on the UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "playlist/columns.h"

namespace playlist {

// A cell keeps at most this many bytes (cut at a character boundary): what a reader of the
// cell receives through its 2048-byte buffer.
inline constexpr size_t kMaxCellBytes = 2047;
// The "File path" cell keeps a whole path as long as the system allows one, so that every
// track can be played and saved, and for a track of a CD image its bounds behind it
// (cue_rows.h: a NUL and two 19-digit numbers with a dash).
inline constexpr int kPathCell = 16;
inline constexpr size_t kTrackBoundsBytes = 40;
inline constexpr size_t kMaxPathCellBytes = 4095 + kTrackBoundsBytes;

inline constexpr size_t MaxCellBytes(int column) {
    return column == kPathCell ? kMaxPathCellBytes : kMaxCellBytes;
}

// 18 cell texts in column-table order, as handed to the store.
using CellTexts = std::array<std::string, kColumnCount>;
// The same as views into text that someone else holds.
using CellViews = std::array<std::string_view, kColumnCount>;

// `text` shortened to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view CutUtf8(std::string_view text, size_t limit);

class RowArena;

class RowStore {
  public:
    int size() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }

    // `row` and `column` must be valid. The view stays valid until the row changes.
    std::string_view cell(int row, int column) const;
    int32_t key(int row) const;
    void setKey(int row, int32_t key);
    void setCell(int row, int column, std::string_view text);
    // The row's number: like setCell, but a block shared with another store is written in
    // place (its holders renumber their own rows before reading numbers).
    void setNumber(int row, int column, std::string_view text);

    // Inserts before row `at` (at == size() appends).
    void insert(int at, const CellTexts& cells, int32_t key);
    void append(const CellTexts& cells, int32_t key) { insert(size(), cells, key); }
    void append(const CellViews& cells, int32_t key) { rows_.push_back(MakeRow(cells, key)); }
    // The same, the row carved from `arena` while it has room.
    void append(const CellViews& cells, int32_t key, RowArena& arena);
    // Moves every row of `rows` before row `at` in one step: the rows below move once,
    // however many rows come in. `rows` ends empty.
    void insertBlock(int at, RowStore&& rows);
    void remove(int first, int count);
    void clear() { rows_.clear(); }
    // Reorders the rows: new row i is the old row order[i]. `order` is a permutation.
    void permute(const std::vector<int>& order);
    void reserve(int rows) { rows_.reserve(static_cast<size_t>(rows)); }

    // A copy of every row, one block copy per row (a large copy's rows carved from one
    // arena): cheap enough to take on the UI thread for a 100,000-row playlist, so that
    // another thread can write the copy out.
    RowStore Copy() const;
    // The same rows, their blocks shared rather than copied: one pointer per row. Stores that
    // share blocks stay on one thread. `bytes`,
    // when given, receives what the blocks hold (as payloadBytes without the pointers).
    RowStore Share(size_t* bytes = nullptr) const;

    // Bytes held by the row blocks themselves (without allocator overhead).
    size_t payloadBytes() const;
    // The same, counting only blocks not in `seen`, which receives them: what several
    // stores sharing blocks hold together.
    size_t payloadBytes(std::unordered_set<const void*>& seen) const;

  private:
    // A counted reference to a row block.
    class Row {
      public:
        Row() = default;
        explicit Row(char* block) : block_(block) {}
        Row(const Row& other);
        Row(Row&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
        Row& operator=(Row other) noexcept {
            std::swap(block_, other.block_);
            return *this;
        }
        ~Row() { reset(); }
        char* get() const { return block_; }
        char* release() { return std::exchange(block_, nullptr); }
        void reset(char* block = nullptr);
        bool shared() const;

      private:
        char* block_ = nullptr;
    };
    // Gives `slot` a block of its own before a cell changes.
    static void Unshare(Row& slot);
    void writeCell(Row& slot, int row, int column, std::string_view text);
    static Row MakeRow(const CellViews& cells, int32_t key);
    static Row CarveRow(const CellViews& cells, int32_t key, RowArena& arena);
    // Room for `growth` more text bytes behind the `used` ones; `slot` may move.
    static void Grow(Row& slot, size_t used, size_t growth);
    // Records `shrink` fewer text bytes (the block keeps its size).
    static void Shrunk(Row& slot, size_t shrink);

    std::vector<Row> rows_;
};

// One block of memory for many rows made at once (a paste of thousands of rows): the block
// gets huge pages, where a row block each would fill fresh memory page by page, which on
// some machines costs more than making the rows. The block lives until its last row is
// gone; a row whose cell outgrows its room moves to a block of its own. Any thread; the
// rows may be freed on another.
class RowArena {
  public:
    // Room for about `bytes` of rows.
    explicit RowArena(size_t bytes);
    // Gives back the room no row took; the rest lives on with its rows.
    ~RowArena();
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;

    // Bytes not yet carved: a row of n text bytes takes less than n + 128 of them.
    size_t room() const;

    struct Block;

  private:
    friend class RowStore;
    // `bytes` of room for one row, or null when the arena is full.
    char* Carve(size_t bytes);

    Block* block_ = nullptr;
    size_t used_ = 0;
};

}  // namespace playlist
