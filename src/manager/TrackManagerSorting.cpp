// Sorting the shown playlist, every playlist, or the media library by a key
// order of column names. Rows are sorted as a permutation of indexes, so a value
// is never taken apart, and the numeric columns compare by their value. Each key
// column is ranked once for the rows it still has to part, so that ordering a hundred
// thousand lines compares numbers, not texts.
#include "TrackManager.h"

#include "TrackManagerRuns.h"
#include "TrackModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <optional>
#include <functional>
#include <thread>
#include <unordered_map>

namespace {

// A sort command's key order: the chosen column, then the others in their stored order.
constexpr TSortKeys KeysBy(TTrackColumn first) {
    TSortKeys keys{first};
    size_t n = 1;
    for (TTrackColumn column : TrackColumns)
        if (column != first)
            keys[n++] = column;
    return keys;
}

constexpr TSortKeys ArtistKeys = KeysBy(TTrackColumn::Artist);
constexpr TSortKeys TitleKeys = KeysBy(TTrackColumn::Title);
constexpr TSortKeys AlbumKeys = KeysBy(TTrackColumn::Album);
constexpr TSortKeys BitrateKeys = KeysBy(TTrackColumn::BitRate);
constexpr TSortKeys SizeKeys = KeysBy(TTrackColumn::Size);
constexpr TSortKeys LengthKeys = KeysBy(TTrackColumn::Time);

// One key column: its texts, and what it is compared by: numeric columns by each row's value
// (none where the text is no number; such rows follow the numbers, by text), the others by
// text without regard to case.
struct TSortColumn {
    // The texts: a string list (the track list) or a packed column (the library).
    const TStringList* Texts = nullptr;
    const TTextColumn* Packed = nullptr;
    int Count() const { return Packed ? Packed->Count() : Texts->Count(); }
    std::string_view Text(int row) const {
        return Packed ? Packed->View(row) : std::string_view(Texts->View(row));
    }
    TTrackColumn Key = TTrackColumn::Artist;
    bool Numeric() const {
        return Key == TTrackColumn::Time || Key == TTrackColumn::Size ||
               Key == TTrackColumn::BitRate;
    }
};

void SetTexts(TSortColumn& column, const TStringList& texts) {
    column.Texts = &texts;
}
void SetTexts(TSortColumn& column, const TTextColumn& texts) {
    column.Packed = &texts;
}

template <typename TTable> TSortColumn MakeSortColumn(const TTable& table, TTrackColumn key) {
    TSortColumn column;
    SetTexts(column, TrackColumn(table, key));
    column.Key = key;
    return column;
}

// Two texts by the locale-aware comparison: how every row is compared that has neither a
// value nor a text of plain ASCII.
int CompareTexts(std::string_view a, std::string_view b) {
    return a == b ? 0 : AnsiCompareText(a, b);
}

// Punctuation and symbols, then digits, then letters without regard to case, as the
// locale-aware comparison orders ASCII; false, with `folded` as it was, for any other text.
constexpr std::array<char, 128> AsciiRanks = [] {
    std::array<char, 128> ranks{};
    for (unsigned c = 0; c < 128; ++c) {
        unsigned rank = c;
        if (c >= '0' && c <= '9')
            rank = 128 + (c - '0');
        else if (c >= 'a' && c <= 'z')
            rank = 138 + (c - 'a');
        else if (c >= 'A' && c <= 'Z')
            rank = 138 + (c - 'A');
        ranks[c] = static_cast<char>(rank);
    }
    return ranks;
}();

bool FoldAscii(std::string_view text, std::string& folded) {
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    if (any >= 0x80)
        return false;
    const size_t at = folded.size();
    folded.resize(at + text.size());
    char* out = folded.data() + at;
    for (const char c : text)
        *out++ = AsciiRanks[static_cast<unsigned char>(c)];
    return true;
}

// Folded texts of plain ASCII, all in one block: text i runs from At[i] to At[i + 1].
struct TFoldedTexts {
    std::string Chars;
    std::vector<size_t> At{0};
    std::string_view View(size_t i) const {
        return std::string_view(Chars).substr(At[i], At[i + 1] - At[i]);
    }
};

// Eight bytes of a folded text from some depth on, as one number that orders as the bytes
// do (a text that ends there is filled with zero bytes).
struct TPiece {
    uint64_t Chunk;
    // Bytes left from this depth on, 9 for more than eight.
    uint32_t Left;
    uint32_t Item;
};

// Orders the pieces by chunk, then by bytes left, a byte at a time from the last, as a stable
// sort by counting: a pass for each byte in which the pieces differ, each pass reading and
// writing every piece once.
void RadixSortPieces(TPiece* first, size_t n, std::vector<TPiece>& spare) {
    if (n < 2)
        return;
    // Every digit's counts in one read: the bytes left, then the chunk's eight bytes from the
    // last. A digit that is the same for every piece takes no pass.
    constexpr size_t Digits = 9;
    std::vector<std::array<size_t, 257>> counts(Digits);
    const auto digit = [](const TPiece& p, size_t d) {
        return d == 0 ? static_cast<size_t>(p.Left)
                      : static_cast<size_t>((p.Chunk >> (8 * (d - 1))) & 0xff);
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t d = 0; d < Digits; ++d)
            ++counts[d][digit(first[i], d) + 1];
    spare.resize(std::max(spare.size(), n));
    TPiece* from = first;
    TPiece* to = spare.data();
    for (size_t d = 0; d < Digits; ++d) {
        std::array<size_t, 257>& at = counts[d];
        if (at[digit(first[0], d) + 1] == n)
            continue;
        for (size_t b = 1; b < at.size(); ++b)
            at[b] += at[b - 1];
        for (size_t i = 0; i < n; ++i)
            to[at[digit(from[i], d)]++] = from[i];
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

// Orders the folded texts `items` (indexes into `texts`) as their bytes order, shorter
// before longer where one begins the other. Eight bytes at a time are compared as one
// number, and only items whose first bytes are alike are looked at again, eight bytes on:
// most texts part within their first bytes, and equal ones (an artist's every track) never
// cost a comparison of texts.
void SortFolded(const TFoldedTexts& texts, std::vector<uint32_t>& items,
                std::vector<uint8_t>& sameAsBefore) {
    sameAsBefore.assign(items.size(), 0);
    std::vector<TPiece> pieces(items.size());
    std::vector<TPiece> spare;
    struct TRange {
        size_t From, To, Depth;
    };
    std::vector<TRange> todo{{0, items.size(), 0}};
    while (!todo.empty()) {
        TRange range = todo.back();
        todo.pop_back();
        if (range.To - range.From < 2)
            continue;
        // Bytes every text of the range shares (a folder's path in every file name) decide
        // nothing: the range starts where they end.
        {
            const std::string_view head = texts.View(items[range.From]);
            size_t shared = head.size();
            for (size_t i = range.From + 1; i < range.To && shared > range.Depth; ++i) {
                const std::string_view text = texts.View(items[i]);
                const size_t most = std::min(shared, text.size());
                size_t at = range.Depth;
                while (at < most && text[at] == head[at])
                    ++at;
                shared = at;
            }
            range.Depth = std::max(range.Depth, shared);
        }
        for (size_t i = range.From; i < range.To; ++i) {
            const std::string_view text = texts.View(items[i]);
            const size_t left = text.size() > range.Depth ? text.size() - range.Depth : 0;
            uint64_t chunk = 0;
            if (left >= 8) {
                std::memcpy(&chunk, text.data() + range.Depth, 8);
                if constexpr (std::endian::native == std::endian::little)
                    chunk = __builtin_bswap64(chunk);
            } else {
                for (size_t b = 0; b < 8; ++b)
                    chunk = (chunk << 8) |
                            (b < left ? static_cast<unsigned char>(text[range.Depth + b]) : 0u);
            }
            pieces[i] = {chunk, static_cast<uint32_t>(std::min<size_t>(left, 9)), items[i]};
        }
        TPiece* first = pieces.data() + range.From;
        const size_t count = range.To - range.From;
        if (count >= 256) {
            RadixSortPieces(first, count, spare);
        } else {
            std::sort(first, first + count, [](const TPiece& a, const TPiece& b) {
                return a.Chunk != b.Chunk ? a.Chunk < b.Chunk : a.Left < b.Left;
            });
        }
        for (size_t i = range.From; i < range.To;) {
            size_t j = i + 1;
            while (j < range.To && pieces[j].Chunk == pieces[i].Chunk &&
                   pieces[j].Left == pieces[i].Left)
                ++j;
            for (size_t k = i; k < j; ++k)
                items[k] = pieces[k].Item;
            // Alike so far and longer: the next eight bytes decide. Alike and ended: equal.
            if (j - i > 1 && pieces[i].Left > 8)
                todo.push_back({i, j, range.Depth + 8});
            else
                for (size_t k = i + 1; k < j; ++k)
                    sameAsBefore[k] = 1;
            i = j;
        }
    }
}

// Each item's rank in the column (items that compare equal share one, a smaller one comes
// first), the item naming its table row: the comparison of a sort done once for each item
// rather than once for each comparison.
std::vector<uint32_t> RankItems(const TSortColumn& column, const std::vector<int>& rows) {
    const size_t n = rows.size();
    // The items in the column's order, in two runs merged below: those the quick way orders
    // (values, or folded ASCII texts) and those compared by their texts.
    std::vector<uint32_t> quick;
    std::vector<uint32_t> others;
    // Whether each quick item equals the one before it.
    std::vector<uint8_t> sameAsBefore;
    if (column.Numeric()) {
        const bool time = column.Key == TTrackColumn::Time;
        std::vector<int64_t> values(n);
        for (size_t i = 0; i < n; ++i) {
            const std::string_view text = column.Text(rows[i]);
            // A plain parse: a column of texts that are no numbers (a damaged library) costs
            // no exception per row.
            bool number = false;
            if (time) {
                int32_t seconds = 0;
                number = TryTrackTimeSeconds(text, seconds);
                values[i] = seconds;
            } else {
                number = TryStrToInt64(text, values[i]);
            }
            (number ? quick : others).push_back(static_cast<uint32_t>(i));
        }
        // By counting, a byte of the value at a time, each byte only where values differ in
        // it: a column of one value (every track of a folder the same length) costs a pass.
        std::vector<TPiece> pieces(quick.size());
        for (size_t k = 0; k < quick.size(); ++k)
            pieces[k] = {static_cast<uint64_t>(values[quick[k]]) ^ (uint64_t{1} << 63), 0,
                         quick[k]};
        std::vector<TPiece> spare;
        RadixSortPieces(pieces.data(), pieces.size(), spare);
        for (size_t k = 0; k < quick.size(); ++k)
            quick[k] = pieces[k].Item;
        sameAsBefore.assign(quick.size(), 0);
        for (size_t k = 1; k < quick.size(); ++k)
            sameAsBefore[k] = values[quick[k]] == values[quick[k - 1]] ? 1 : 0;
    } else {
        TFoldedTexts folded;
        size_t bytes = 0;
        for (size_t i = 0; i < n; ++i)
            bytes += column.Text(rows[i]).size();
        folded.Chars.reserve(bytes);
        folded.At.reserve(n + 1);
        quick.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            if (FoldAscii(column.Text(rows[i]), folded.Chars)) {
                folded.At.push_back(folded.Chars.size());
                quick.push_back(static_cast<uint32_t>(i));
            } else {
                others.push_back(static_cast<uint32_t>(i));
            }
        }
        // Folded text f is that of quick item f.
        std::vector<uint32_t> order(quick.size());
        std::iota(order.begin(), order.end(), 0u);
        SortFolded(folded, order, sameAsBefore);
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = quick[order[k]];
        quick = std::move(order);
    }
    const auto text = [&](uint32_t i) { return column.Text(rows[i]); };
    // The other texts are compared once for each text they hold, not once for each item: a
    // folder's every track by one artist of a name beyond ASCII is one text to place.
    if (others.size() > 1) {
        std::unordered_map<std::string_view, uint32_t> groupOf;
        std::vector<uint32_t> firstOf;
        std::vector<uint32_t> group(others.size());
        for (size_t k = 0; k < others.size(); ++k) {
            const auto [it, added] =
                groupOf.try_emplace(text(others[k]), static_cast<uint32_t>(firstOf.size()));
            if (added)
                firstOf.push_back(others[k]);
            group[k] = it->second;
        }
        std::vector<uint32_t> groups(firstOf.size());
        std::iota(groups.begin(), groups.end(), 0u);
        std::stable_sort(groups.begin(), groups.end(), [&](uint32_t a, uint32_t b) {
            return CompareTexts(text(firstOf[a]), text(firstOf[b])) < 0;
        });
        // Each group's items in their order, the groups in theirs.
        std::vector<uint32_t> at(groups.size() + 1, 0);
        std::vector<uint32_t> place(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            place[groups[g]] = static_cast<uint32_t>(g);
        for (uint32_t g : group)
            ++at[place[g] + 1];
        for (size_t g = 1; g < at.size(); ++g)
            at[g] += at[g - 1];
        std::vector<uint32_t> sorted(others.size());
        for (size_t k = 0; k < others.size(); ++k)
            sorted[at[place[group[k]]]++] = others[k];
        others = std::move(sorted);
    }
    // Values come before every text; ASCII texts and other texts meet by their texts.
    const auto compareMixed = [&](uint32_t quickItem, uint32_t other) {
        return column.Numeric() ? -1 : CompareTexts(text(quickItem), text(other));
    };
    std::vector<uint32_t> rank(n, 0);
    uint32_t next = 0;
    // The item last ranked: a quick one (its place in `quick`) or another.
    bool any = false;
    bool lastQuick = false;
    uint32_t last = 0;
    size_t q = 0;
    size_t o = 0;
    while (q < quick.size() || o < others.size()) {
        const bool takeQuick = o == others.size() ||
                               (q < quick.size() && compareMixed(quick[q], others[o]) <= 0);
        const uint32_t item = takeQuick ? quick[q] : others[o];
        bool same = false;
        if (any) {
            if (takeQuick && lastQuick)
                same = sameAsBefore[q] != 0;
            else if (!takeQuick && !lastQuick)
                same = CompareTexts(text(last), text(item)) == 0;
            else
                same = (lastQuick ? compareMixed(last, item) : compareMixed(item, last)) == 0;
        }
        if (any && !same)
            ++next;
        rank[item] = next;
        any = true;
        last = item;
        lastQuick = takeQuick;
        if (takeQuick)
            ++q;
        else
            ++o;
    }
    return rank;
}

// Orders order[from, to) by the items' ranks, keeping the order of items of one rank, and
// adds each run of items that share a rank and differ in their rows to `ties`.
void OrderByRank(std::vector<int>& order, size_t from, size_t to, const uint32_t* rank,
                 const std::vector<int>& rows, std::vector<std::pair<size_t, size_t>>& ties) {
    const size_t n = to - from;
    std::vector<std::pair<uint32_t, int>> keyed(n);
    uint32_t most = 0;
    for (size_t k = 0; k < n; ++k) {
        keyed[k] = {rank[k], order[from + k]};
        most = std::max(most, rank[k]);
    }
    if (n >= 256 && most <= 4 * n) {
        // By counting: ranks are small numbers.
        std::vector<size_t> at(static_cast<size_t>(most) + 2, 0);
        for (const auto& [r, item] : keyed)
            ++at[r + 1];
        for (size_t b = 1; b < at.size(); ++b)
            at[b] += at[b - 1];
        std::vector<std::pair<uint32_t, int>> sorted(n);
        for (const auto& key : keyed)
            sorted[at[key.first]++] = key;
        keyed = std::move(sorted);
    } else {
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first < b.first;
        });
    }
    for (size_t k = 0; k < n; ++k)
        order[from + k] = keyed[k].second;
    for (size_t k = 0; k < n;) {
        size_t e = k + 1;
        bool differ = false;
        while (e < n && keyed[e].first == keyed[k].first) {
            differ = differ || rows[static_cast<size_t>(keyed[e].second)] !=
                                   rows[static_cast<size_t>(keyed[k].second)];
            ++e;
        }
        if (differ)
            ties.emplace_back(from + k, from + e);
        k = e;
    }
}

// The order of the items (each naming its table row) by the key columns in turn, then by
// row, items alike in all keeping their order. Each column ranks only the items the
// columns before it left alike: the later keys only part ties, and most sorts never reach
// them.
std::vector<int> SortedOrder(const std::vector<TSortColumn>& columns, const std::vector<int>& rows) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Runs of `order` whose items are alike in every key so far, their rows not all one.
    std::vector<std::pair<size_t, size_t>> ties;
    if (rows.size() > 1)
        ties.emplace_back(0, rows.size());
    for (size_t c = 0; c < columns.size() && !ties.empty(); ++c) {
        const TSortColumn& column = columns[c];
        // A run whose items all hold one text in this column stays a run as it is: only the
        // others are ranked.
        std::vector<std::pair<size_t, size_t>> next;
        std::vector<std::pair<size_t, size_t>> parted;
        std::vector<int> tied;
        for (const auto& [from, to] : ties) {
            const std::string_view head = column.Text(rows[static_cast<size_t>(order[from])]);
            size_t k = from + 1;
            while (k < to && column.Text(rows[static_cast<size_t>(order[k])]) == head)
                ++k;
            if (k == to) {
                next.emplace_back(from, to);
                continue;
            }
            parted.emplace_back(from, to);
            for (k = from; k < to; ++k)
                tied.push_back(rows[static_cast<size_t>(order[k])]);
        }
        if (parted.empty()) {
            ties = std::move(next);
            continue;
        }
        const std::vector<uint32_t> rank = RankItems(column, tied);
        size_t at = 0;
        for (const auto& [from, to] : parted) {
            OrderByRank(order, from, to, rank.data() + at, rows, next);
            at += to - from;
        }
        ties = std::move(next);
    }
    // Alike in every key: by row, in their order.
    for (const auto& [from, to] : ties)
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(from),
                         order.begin() + static_cast<std::ptrdiff_t>(to), [&](int a, int b) {
                             return rows[static_cast<size_t>(a)] < rows[static_cast<size_t>(b)];
                         });
    return order;
}

// Every key column must hold `rows` values, or nothing is sorted.
template <typename TTable>
std::vector<TSortColumn> MakeSortColumns(const TTable& table, const TSortKeys& keys, int rows) {
    std::vector<TSortColumn> columns;
    for (TTrackColumn key : keys) {
        columns.push_back(MakeSortColumn(table, key));
        if (columns.back().Count() < rows)
            throw ETrackManagerError(
                Format("The column %s is shorter than the others; nothing was sorted.",
                       {TrackColumnName(key)}));
    }
    return columns;
}

// The same for the track columns copied for a worker, in the order of TrackColumns.
using TCopiedColumns = std::array<std::shared_ptr<const TTextColumn>, std::size(TrackColumns)>;

std::vector<TSortColumn> MakeSortColumns(const TCopiedColumns& copied, const TSortKeys& keys,
                                         int rows) {
    std::vector<TSortColumn> columns;
    for (TTrackColumn key : keys) {
        TSortColumn& column = columns.emplace_back();
        column.Packed = copied[static_cast<size_t>(key)].get();
        column.Key = key;
        if (column.Count() < rows)
            throw ETrackManagerError(
                Format("The column %s is shorter than the others; nothing was sorted.",
                       {TrackColumnName(key)}));
    }
    return columns;
}

// The order of a playlist's entries by the key columns: entry k of the sorted list is the one
// at order[k]. `rows` gets the row each entry names. Every entry is checked before anything
// is ordered, so a bad one sorts nothing.
template <typename TEntries>
std::vector<int> EntryOrder(const std::vector<TSortColumn>& columns, const TEntries& entries,
                            int tracks, std::vector<int>& rows) {
    rows.assign(static_cast<size_t>(entries.Count()), 0);
    for (int k = 0; k < entries.Count(); ++k) {
        const int row = TTrackModel::StrToTrackIndex(entries.View(k));
        if (row < 0 || row >= tracks)
            throw EListError(Format("List index out of bounds (%d)", {row}));
        rows[static_cast<size_t>(k)] = row;
    }
    return SortedOrder(columns, rows);
}

bool InOrder(const std::vector<int>& order) {
    for (size_t k = 0; k < order.size(); ++k)
        if (order[k] != static_cast<int>(k))
            return false;
    return true;
}

// What a sort on a worker is, the library's and the track list's alike: a copy of what it
// sorts, made a piece per turn of the event loop (a copy of a hundred thousand rows at once
// would hold the window), the sort of the copy on a worker, and its end back on the GUI
// thread. A sort that must end at once (what changes the rows it sorts comes first, or the
// window goes) waits for its worker, or makes the rest of its copy and sorts it there.
struct TSortOnWorker {
    TMainThreadTimer Timer;
    std::thread Worker;
    // Which sort a worker's end belongs to.
    uint64_t Serial = 0;
    // GUI thread: the copy's next piece; false once the copy is whole.
    std::function<bool()> CopyOne;
    // The sort of the copy: on the worker, or here when the sort ends at once. It touches
    // only the copy and its own results.
    std::function<void()> Sort;
    // A window that goes while the worker sorts waits for it.
    ~TSortOnWorker() {
        if (Worker.joinable())
            Worker.join();
    }
    // Starts the copy; once the worker is through, `ended(manager, serial)` runs on the GUI
    // thread while the manager lives.
    void Start(std::shared_ptr<TTrackManager*> alive,
               std::function<void(TTrackManager&, uint64_t)> ended) {
        static uint64_t sorts = 0;
        Serial = ++sorts;
        Timer.SetInterval(1);
        Timer.SetOnTimer([this, alive = std::move(alive), ended = std::move(ended)] {
            if (CopyOne())
                return;
            Timer.SetEnabled(false);
            Worker = std::thread([this, alive, ended, serial = Serial] {
                Sort();
                Queue([alive, ended, serial] {
                    if (TTrackManager* m = *alive)
                        ended(*m, serial);
                });
            });
        });
        Timer.SetEnabled(true);
    }
    // GUI thread: the sort is through when this returns.
    void RunToEnd() {
        Timer.SetEnabled(false);
        if (Worker.joinable()) {
            Worker.join();
            return;
        }
        while (CopyOne()) {
        }
        Sort();
    }
};

// A library whose columns differ in length is not sorted at all.
void CheckLibraryColumns(const TPackedTable& db) {
    const int n = TrackColumn(db, TTrackColumn::Artist).Count();
    for (TTrackColumn c : TrackColumns)
        if (TrackColumn(db, c).Count() != n)
            throw ETrackManagerError("The media library's columns differ in length; it was not "
                                     "sorted.");
}

} // namespace

void TTrackManager::SortPlaylist(const TSortKeys& keys, int index) {
    SortPlaylistOrder(keys, index);
}

std::vector<int> TTrackManager::SortPlaylistOrder(const TSortKeys& keys, int index,
                                                  std::vector<int>* rowsBefore) {
    if (index < 0 || index >= MaxPlaylists)
        return {};
    TStringList& list = Model.PlaylistTracks[static_cast<size_t>(index)];
    const int tracks = Model.TrackCount();
    std::vector<int> rows;
    const std::vector<int> order =
        EntryOrder(MakeSortColumns(Model.TrackListHolder, keys, tracks), list, tracks, rows);
    if (rowsBefore)
        *rowsBefore = std::move(rows);
    // A list already in order stays as it is.
    if (InOrder(order))
        return order;
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (int k : order)
        sorted.emplace_back(list.View(k));
    // The sorted entries replace the old ones whole, as one change.
    list.BeginUpdate();
    list.Clear();
    list.AppendMoved(sorted);
    list.EndUpdate();
    return order;
}

std::vector<int> TTrackManager::SortMediaDB(const TSortKeys& keys) {
    TPackedTable& db = Model.MediaDB;
    const int n = TrackColumn(db, keys[0]).Count();
    CheckLibraryColumns(db);
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    const std::vector<int> order = SortedOrder(MakeSortColumns(db, keys, n), rows);
    // Every column takes the same permutation, so each row keeps its values together.
    PermuteTableRows(db, order);
    return order;
}

// ---- The library's sort on a worker ------------------------------------------------------

struct TTrackManager::TLibrarySort {
    // A copy of the library's rows when the sort began, a column per turn of the event loop;
    // then sorted by the worker, which writes it, Order and Error before it tells of its end.
    // Rows an add put at the end between two copies are left out of the sort.
    TPackedTable Sorted;
    int Rows = 0;
    TSortKeys Keys{};
    size_t Copied = 0;
    std::vector<int> Order;
    std::string Error;
    // Last, so that its worker is waited for before the rest goes.
    TSortOnWorker Run;
    // The copy's next column; false once every column is copied.
    bool CopyOne(const TPackedTable& db) {
        if (Copied == std::size(TrackColumns))
            return false;
        const TTrackColumn column = TrackColumns[Copied++];
        TrackColumn(Sorted, column) = TrackColumn(db, column);
        return true;
    }
    void Sort() {
        try {
            std::vector<int> all(static_cast<size_t>(Rows));
            std::iota(all.begin(), all.end(), 0);
            Order = SortedOrder(MakeSortColumns(Sorted, Keys, Rows), all);
            PermuteTableRows(Sorted, Order);
        } catch (const Exception& e) {
            Error = e.Message();
        } catch (const std::exception& e) {
            Error = e.what();
        }
    }
};

void TTrackManager::SortLibrary(const TSortKeys& keys) {
    BV_ASSERT_GUI_THREAD();
    // Sorts follow one another: the one that runs ends first, as if it had been at once.
    FinishLibrarySort();
    const int rows = TableRowCount(Model.MediaDB);
    try {
        if (rows < LibrarySortWorkerRows) {
            // A save being copied takes its copy before the rows move.
            FinishLibrarySnapshot();
            SortMediaDB(keys);
            RefreshMediaDBList();
            return;
        }
        CheckLibraryColumns(Model.MediaDB);
    } catch (const Exception& e) {
        ui_.ShowWarning(e.Message());
        RefreshMediaDBList();
        return;
    }
    auto sort = std::make_shared<TLibrarySort>();
    sort->Rows = rows;
    sort->Keys = keys;
    TLibrarySort* raw = sort.get();
    raw->Run.CopyOne = [raw, &db = Model.MediaDB] { return raw->CopyOne(db); };
    raw->Run.Sort = [raw] { raw->Sort(); };
    raw->Run.Start(RunsOf(*this).Alive, [](TTrackManager& m, uint64_t serial) {
        if (m.librarySort_ && m.librarySort_->Run.Serial == serial)
            m.FinishLibrarySort();
    });
    librarySort_ = std::move(sort);
}

void TTrackManager::FinishLibrarySort() {
    BV_ASSERT_GUI_THREAD();
    const std::shared_ptr<TLibrarySort> sort = std::move(librarySort_);
    if (!sort)
        return;
    sort->Run.RunToEnd();
    // The timer goes on the next pump, not inside its own tick.
    Queue([sort] {});
    if (!sort->Error.empty()) {
        ui_.ShowWarning(sort->Error);
        return;
    }
    TPackedTable& db = Model.MediaDB;
    const int now = TableRowCount(db);
    // Only adds change the library while a sort runs (what removes rows ends the sort
    // first); should its rows be fewer all the same, the sort no longer fits them.
    if (now < sort->Rows)
        return;
    // Rows added since keep their place after the sorted ones.
    for (int r = sort->Rows; r < now; ++r)
        AppendTableRow(sort->Sorted, TableRow(db, r));
    std::vector<int> rowNow(static_cast<size_t>(now));
    for (size_t k = 0; k < sort->Order.size(); ++k)
        rowNow[static_cast<size_t>(sort->Order[k])] = static_cast<int>(k);
    for (int r = sort->Rows; r < now; ++r)
        rowNow[static_cast<size_t>(r)] = r;
    FinishLibrarySnapshot();
    db = std::move(sort->Sorted);
    // The shown lines keep naming the rows they show, wherever those went, until the sorted
    // lines, made in pieces, take their place.
    MediaDBList.DropRows(rowNow);
    RefreshMediaDBListInPieces(nullptr);
}

// ---- The track list's sort ---------------------------------------------------------------

struct TTrackManager::TTrackSort {
    TSortKeys Keys{};
    // The tracks when the sort began.
    int Tracks = 0;
    // The playlist the view showed then.
    int Shown = -1;
    // The copies, made a piece a turn: the track columns, then each list's entries, then the
    // view's lines when it shows the shown list (taken at the end only while they are still
    // the lines the view has, each showing its entry).
    TCopiedColumns Columns;
    size_t ColumnsCopied = 0;
    struct TList {
        int Index = -1;
        std::shared_ptr<const TTextColumn> Entries;
        // The worker's results: the order, the row each entry named, the sorted entries
        // (none while in order), or why the list was not sorted.
        std::vector<int> Order;
        std::vector<int> Rows;
        std::vector<std::string> Sorted;
        bool Moved = false;
        std::string Error;
    };
    std::vector<TList> Lists;
    size_t ListsCopied = 0;
    bool ViewLooked = false;
    // The view's lines and their generation, reordered by the worker with the shown list.
    std::optional<TViewLines> View;
    uint64_t ViewGeneration = 0;
    // Last, so that its worker is waited for before the rest goes.
    TSortOnWorker Run;

    void Sort() {
        for (TList& list : Lists) {
            try {
                list.Order = EntryOrder(MakeSortColumns(Columns, Keys, Tracks), *list.Entries,
                                        Tracks, list.Rows);
                list.Moved = !InOrder(list.Order);
                if (!list.Moved)
                    continue;
                list.Sorted.reserve(list.Order.size());
                for (int k : list.Order)
                    list.Sorted.emplace_back(list.Entries->View(k));
                if (list.Index == Shown && View && View->size() == list.Order.size())
                    View->ReorderEntries(list.Order);
            } catch (const Exception& e) {
                list.Error = e.Message();
            } catch (const std::exception& e) {
                list.Error = e.what();
            }
        }
    }
};

void TTrackManager::SortTrackLists(const TSortKeys& keys) {
    BV_ASSERT_GUI_THREAD();
    // Sorts follow one another: the one that runs ends first, as if it had been at once.
    FinishTrackSort();
    std::vector<int> indexes;
    if (Sortall1Checked) {
        for (int i = 0; i < ListBoxPlayLists.Items.Count() && i < MaxPlaylists; ++i)
            indexes.push_back(i);
    } else if (SelectedPlaylist() >= 0 && SelectedPlaylist() < MaxPlaylists) {
        indexes.push_back(SelectedPlaylist());
    }
    const int shown = ListBoxPlayLists.ItemIndex;
    size_t entries = 0;
    for (int i : indexes)
        entries += static_cast<size_t>(Model.PlaylistTracks[static_cast<size_t>(i)].Count());
    if (entries < static_cast<size_t>(std::max(TrackSortWorkerEntries, 0))) {
        std::string failures;
        // A view that showed its playlist whole only has its lines moved with their entries:
        // none is made anew, and what is chosen goes with its line.
        std::optional<std::vector<int>> shownOrder;
        std::vector<int> shownRows;
        for (int index : indexes) {
            try {
                std::vector<int> order =
                    SortPlaylistOrder(keys, index, index == shown ? &shownRows : nullptr);
                if (index == shown)
                    shownOrder = std::move(order);
            } catch (const Exception& e) {
                failures += (failures.empty() ? "" : "\r\n") + e.Message();
            }
        }
        // The view's lines are still those of the entries before the sort.
        if (shownOrder && ShowsPlaylistWhole(shown, &shownRows))
            ShowReorderedPlaylist(*shownOrder);
        else
            RefreshTrackView();
        if (!failures.empty())
            ui_.ShowWarning(failures);
        return;
    }
    auto sort = std::make_shared<TTrackSort>();
    sort->Keys = keys;
    sort->Tracks = Model.TrackCount();
    sort->Shown = shown;
    for (int i : indexes)
        sort->Lists.emplace_back().Index = i;
    TTrackSort* raw = sort.get();
    raw->Run.CopyOne = [this, raw] {
        if (raw->ColumnsCopied < raw->Columns.size()) {
            const TTrackColumn column = TrackColumns[raw->ColumnsCopied++];
            raw->Columns[static_cast<size_t>(column)] =
                TrackColumn(Model.TrackListHolder, column).SharedText();
            return true;
        }
        if (raw->ListsCopied < raw->Lists.size()) {
            TTrackSort::TList& list = raw->Lists[raw->ListsCopied++];
            list.Entries = Model.PlaylistTracks[static_cast<size_t>(list.Index)].SharedText();
            return true;
        }
        if (!raw->ViewLooked) {
            raw->ViewLooked = true;
            if (BvPlaylistShows == raw->Shown && !viewFill_ && raw->Shown >= 0 &&
                raw->Shown < MaxPlaylists &&
                BvPlaylist.Count() ==
                    Model.PlaylistTracks[static_cast<size_t>(raw->Shown)].Count()) {
                raw->View = BvPlaylist.Lines;
                raw->ViewGeneration = BvPlaylist.Generation;
            }
            return true;
        }
        return false;
    };
    raw->Run.Sort = [raw] { raw->Sort(); };
    raw->Run.Start(RunsOf(*this).Alive, [](TTrackManager& m, uint64_t serial) {
        if (m.trackSort_ && m.trackSort_->Run.Serial == serial)
            m.FinishTrackSort();
    });
    trackSort_ = std::move(sort);
}

void TTrackManager::FinishTrackSort() {
    BV_ASSERT_GUI_THREAD();
    const std::shared_ptr<TTrackSort> sort = std::move(trackSort_);
    if (!sort)
        return;
    sort->Run.RunToEnd();
    // The timer goes on the next pump, not inside its own tick.
    Queue([sort] {});
    const int shown = sort->Shown;
    std::string failures;
    std::optional<std::vector<int>> shownOrder;
    std::vector<int> shownRows;
    // The view's lines as the worker reordered them, while they are still the lines it had.
    bool viewMade = sort->View.has_value() && BvPlaylist.Generation == sort->ViewGeneration;
    for (TTrackSort::TList& list : sort->Lists) {
        TStringList& live = Model.PlaylistTracks[static_cast<size_t>(list.Index)];
        // Whatever changes the tracks or a playlist ends the sort first, so the lists are as
        // they were copied; one that is not all the same is sorted as it is now.
        bool same = Model.TrackCount() == sort->Tracks && live.Count() == list.Entries->Count();
        for (int k = 0; k < live.Count() && same; ++k)
            same = live.View(k) == list.Entries->View(k);
        try {
            if (!same) {
                viewMade = viewMade && list.Index != shown;
                std::vector<int> order =
                    SortPlaylistOrder(sort->Keys, list.Index, list.Index == shown ? &shownRows : nullptr);
                if (list.Index == shown)
                    shownOrder = std::move(order);
                continue;
            }
            if (!list.Error.empty())
                throw Exception(list.Error);
        } catch (const Exception& e) {
            failures += (failures.empty() ? "" : "\r\n") + e.Message();
            continue;
        }
        if (list.Moved) {
            // The sorted entries replace the old ones whole, as one change.
            live.BeginUpdate();
            live.Clear();
            live.AppendMoved(list.Sorted);
            live.EndUpdate();
        }
        if (list.Index == shown) {
            shownOrder = std::move(list.Order);
            shownRows = std::move(list.Rows);
            viewMade = viewMade && list.Moved;
        }
    }
    // The view's lines are still those of the entries before the sort.
    if (shownOrder && ShowsPlaylistWhole(shown, &shownRows)) {
        if (viewMade) {
            BvPlaylist.ReorderEntries(*shownOrder, std::move(*sort->View));
            NotifyView(TViewId::TrackView);
            RefreshDeletedList();
            FollowTagEditorRow();
        } else {
            ShowReorderedPlaylist(*shownOrder);
        }
    } else {
        RefreshTrackView();
    }
    if (!failures.empty())
        ui_.ShowWarning(failures);
}

void TTrackManager::SortbyArtist1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    SortTrackLists(ArtistKeys);
}
void TTrackManager::SortbyTitle1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    SortTrackLists(TitleKeys);
}
void TTrackManager::SortbyAlbum1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    SortTrackLists(AlbumKeys);
}
void TTrackManager::SortbyBitrate1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    SortTrackLists(BitrateKeys);
}
void TTrackManager::SortbySize1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    SortTrackLists(SizeKeys);
}
void TTrackManager::Sortbylength1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    SortTrackLists(LengthKeys);
}

void TTrackManager::Sortall1Click() {
    BV_ASSERT_GUI_THREAD();
    Sortall1Checked = !Sortall1Checked;
}

void TTrackManager::SortbyArtist3Click() {
    BV_ASSERT_GUI_THREAD();
    SortLibrary(ArtistKeys);
}
void TTrackManager::SortbyTitle2Click() {
    BV_ASSERT_GUI_THREAD();
    SortLibrary(TitleKeys);
}
void TTrackManager::SortbyAlbum2Click() {
    BV_ASSERT_GUI_THREAD();
    SortLibrary(AlbumKeys);
}
void TTrackManager::SortbyBitrate2Click() {
    BV_ASSERT_GUI_THREAD();
    SortLibrary(BitrateKeys);
}
void TTrackManager::SortbySize2Click() {
    BV_ASSERT_GUI_THREAD();
    SortLibrary(SizeKeys);
}
void TTrackManager::SortbyLength2Click() {
    BV_ASSERT_GUI_THREAD();
    SortLibrary(LengthKeys);
}
