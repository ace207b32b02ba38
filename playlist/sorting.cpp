#include "playlist/sorting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

#include "playback/player.h"
#include "playlist/playlist.h"

namespace playlist {

namespace {

const int kNumberColumn = ColumnByCommand(kNumberColumnId);

unsigned char FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits at `at` with an optional fraction after a "." ("12", "0.12"), read with "."
// whatever the locale; `at` moves past them. None when no digit is at `at`.
std::optional<double> ReadDecimal(std::string_view text, size_t& at) {
    const size_t begin = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at == begin) return std::nullopt;
    const size_t whole = at;
    if (at + 1 < text.size() && text[at] == '.' && IsDigit(text[at + 1])) {
        at += 2;
        while (at < text.size() && IsDigit(text[at])) ++at;
    }
    double value = 0;
    const auto result =
        std::from_chars(text.data() + begin, text.data() + at, value, std::chars_format::fixed);
    // Beyond the range of a double: too large when a whole digit is not 0, else too small.
    if (result.ec == std::errc::result_out_of_range)
        value = text.substr(begin, whole - begin).find_first_not_of('0') != std::string_view::npos
                    ? HUGE_VAL
                    : 0.0;
    return value;
}

// Rows ordered by their rank (0..ranks-1), rows of equal rank in their order: a counting
// sort.
std::vector<int> OrderByRank(const std::vector<int>& rank, int ranks, bool descending) {
    auto key = [&](size_t row) { return descending ? ranks - 1 - rank[row] : rank[row]; };
    std::vector<int> next(static_cast<size_t>(ranks) + 1, 0);
    for (size_t row = 0; row < rank.size(); ++row) ++next[static_cast<size_t>(key(row)) + 1];
    for (size_t k = 1; k < next.size(); ++k) next[k] += next[k - 1];
    std::vector<int> order(rank.size());
    for (size_t row = 0; row < rank.size(); ++row)
        order[static_cast<size_t>(next[static_cast<size_t>(key(row))]++)] = static_cast<int>(row);
    return order;
}

// A numeric column sorts by the value its cells show, not by the leading whole number of
// their text: read that way "0:05" would sort after "0:30" and every file under 1 MB would
// count as 0. Cells without a value come first in an ascending sort and last in a
// descending one, as the lowest value would.
std::vector<int> NumericOrder(const PlaylistModel& model, int column, bool descending) {
    const int count = model.count();
    struct Key {
        double value;
        int row;
    };
    // Each cell is parsed once, not once per comparison; the row breaks ties, so that rows
    // of equal value keep their order.
    std::vector<Key> keys;
    std::vector<int> empty;
    keys.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        if (const std::optional<double> value = CellValue(model.cell(row, column))) {
            keys.push_back({*value, row});
        } else {
            empty.push_back(row);
        }
    }
    std::sort(keys.begin(), keys.end(), [descending](const Key& a, const Key& b) {
        if (a.value != b.value) return descending ? a.value > b.value : a.value < b.value;
        return a.row < b.row;
    });
    std::vector<int> order;
    order.reserve(static_cast<size_t>(count));
    if (!descending) order = empty;
    for (const Key& key : keys) order.push_back(key.row);
    if (descending) order.insert(order.end(), empty.begin(), empty.end());
    return order;
}

std::vector<int> TextOrder(const PlaylistModel& model, int column, bool descending) {
    const int count = model.count();
    // Each cell is folded to lower case once, into one buffer, so that a comparison is a
    // plain byte comparison (string_view compares bytes as unsigned char, as
    // CompareIgnoringAsciiCase does).
    std::vector<size_t> ends(static_cast<size_t>(count));
    size_t total = 0;
    for (int row = 0; row < count; ++row) {
        total += model.cell(row, column).size();
        ends[static_cast<size_t>(row)] = total;
    }
    std::string folded(total, '\0');
    size_t at = 0;
    for (int row = 0; row < count; ++row)
        for (char c : model.cell(row, column))
            folded[at++] = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    auto text = [&](int row) {
        const size_t begin = row == 0 ? 0 : ends[static_cast<size_t>(row) - 1];
        return std::string_view(folded).substr(begin, ends[static_cast<size_t>(row)] - begin);
    };
    // Columns such as artist, album or genre repeat a few texts many times: only the
    // distinct texts are sorted, and the rows follow by rank.
    std::unordered_map<std::string_view, int> idOf;
    idOf.reserve(static_cast<size_t>(count));
    std::vector<std::string_view> distinct;
    std::vector<int> rank(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        auto [it, added] = idOf.try_emplace(text(row), static_cast<int>(distinct.size()));
        if (added) distinct.push_back(text(row));
        rank[static_cast<size_t>(row)] = it->second;
    }
    std::vector<int> sorted(distinct.size());
    for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = static_cast<int>(i);
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return distinct[static_cast<size_t>(a)] < distinct[static_cast<size_t>(b)];
    });
    std::vector<int> rankOfId(distinct.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        rankOfId[static_cast<size_t>(sorted[i])] = static_cast<int>(i);
    for (int& r : rank) r = rankOfId[static_cast<size_t>(r)];
    return OrderByRank(rank, static_cast<int>(distinct.size()), descending);
}

// The order that sorts the rows by `column`, rows that compare equal kept in their order.
std::vector<int> SortedOrder(const PlaylistModel& model, int column, bool descending) {
    return MakeColumnTable()[static_cast<size_t>(column)].numeric
               ? NumericOrder(model, column, descending)
               : TextOrder(model, column, descending);
}

// Puts the rows in `order`, flips the sort column's direction and follows the current item.
void ApplySort(Playlist& list, const std::vector<int>& order) {
    SortState& state = list.sortState();
    list.model().permute(order);
    list.SyncPaths();
    int32_t& direction = state.directions[static_cast<size_t>(state.sortColumn)];
    direction = -direction;
    list.Renumber();
    list.ShowRow(list.FocusedRow());
}

// Which remaining pool entry is the k-th (0-based), and taking it out: a Fenwick tree over
// the pool's presence flags, so that n draws cost n log n instead of n^2 moves.
class Pool {
  public:
    explicit Pool(int n) : tree_(static_cast<size_t>(n) + 1, 0) {
        for (int i = 1; i <= n; ++i) {
            tree_[static_cast<size_t>(i)] += 1;
            const int parent = i + (i & -i);
            if (parent <= n) tree_[static_cast<size_t>(parent)] += tree_[static_cast<size_t>(i)];
        }
        top_ = 1;
        while (top_ * 2 <= n) top_ *= 2;
    }
    int Take(int k) {
        int at = 0;
        const int n = static_cast<int>(tree_.size()) - 1;
        for (int step = top_; step > 0; step /= 2) {
            const int next = at + step;
            if (next <= n && tree_[static_cast<size_t>(next)] <= k) {
                at = next;
                k -= tree_[static_cast<size_t>(next)];
            }
        }
        for (int i = at + 1; i <= n; i += i & -i) --tree_[static_cast<size_t>(i)];
        return at;
    }

  private:
    std::vector<int> tree_;
    int top_ = 1;
};

}  // namespace

std::optional<double> CellValue(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsCSpace(text[at])) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::optional<double> value = ReadDecimal(text, at);
    if (!value) return std::nullopt;
    while (at < text.size() && text[at] == ':') {
        ++at;
        const std::optional<double> group = ReadDecimal(text, at);
        if (!group) break;
        *value = *value * 60 + *group;
    }
    return negative ? -*value : *value;
}

int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::vector<int> RandomPermutation(int n, std::mt19937& generator) {
    std::vector<int> permutation;
    if (n <= 0) return permutation;
    permutation.reserve(static_cast<size_t>(n));
    Pool pool(n);
    for (int size = n; size > 0; --size) {
        const uint32_t last = static_cast<uint32_t>(size - 1);
        uint32_t mask = last;
        for (int shift : {1, 2, 4, 8, 16}) mask |= mask >> shift;
        uint32_t x;
        do {
            x = static_cast<uint32_t>(generator()) & mask;
        } while (x > last);
        permutation.push_back(pool.Take(static_cast<int>(x)));
    }
    return permutation;
}

namespace {

void SortAs(Playlist& list, int position, const char* name) {
    if (position < 0 || position >= kColumnCount) return;
    list.RecordChange(name);
    SortState& state = list.sortState();
    state.sortColumn = position;
    if (position == kNumberColumn) state.directions[static_cast<size_t>(position)] = -1;
    const bool descending = state.directions[static_cast<size_t>(position)] < 0;
    ApplySort(list, SortedOrder(list.model(), position, descending));
}

}  // namespace

void SortByColumn(Playlist& list, int position) {
    SortAs(list, position, "Sort");
}

void Reverse(Playlist& list) {
    SortAs(list, kNumberColumn, "Reverse");
}

void Randomize(Playlist& list) {
    list.RecordChange("Randomize");
    std::mt19937 generator(playback::NewGeneratorSeed());
    const int count = list.model().count();
    const std::vector<int> permutation = RandomPermutation(count, generator);
    // Row i is numbered permutation[i] + 1 and the rows are sorted by "#" descending, so it
    // lands at count - 1 - permutation[i]. The "#" cells keep their old numbers meanwhile,
    // so the current item is found by its old number afterwards, as after any sort.
    std::vector<int> order(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        order[static_cast<size_t>(count - 1 - permutation[static_cast<size_t>(row)])] = row;
    SortState& state = list.sortState();
    state.sortColumn = kNumberColumn;
    state.directions[static_cast<size_t>(kNumberColumn)] = -1;
    ApplySort(list, order);
}

}  // namespace playlist
