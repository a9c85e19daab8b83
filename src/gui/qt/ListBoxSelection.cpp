/*
 * Keeps a list box's selection of top-level rows as two bitsets, one bit per row, 64 rows a word,
 * in place of the item ranges a QItemSelectionModel normally stores. held_ holds the finished
 * selection. making_ holds the rows of the selection still being made, which command_ applies over
 * held_ as select, deselect or toggle; RowSelected and Merged combine the two on each read, and
 * Finalize folds them together. select, SetRows, SetRowBits and Invert all go through Apply, which
 * compares the merged sets before and after and emits selectionChanged. The model's row signals,
 * connected in the constructor, move or resize both sets through Rearrange so each bit keeps
 * following its row.
 */
#include "qt/ListBoxSelection.h"

#include <algorithm>
#include <bit>

namespace {

using TBits = std::vector<uint64_t>;

bool Bit(const TBits& bits, int row) {
    return (bits[static_cast<size_t>(row) / 64] >> (static_cast<unsigned>(row) % 64)) & 1;
}

// Sets rows first..last a word at a time. For first=60, last=130 it sets bits 60..63 of word 0,
// all of word 1, then bits 0..2 of word 2, which are rows 128..130.
void SetBits(TBits& bits, int first, int last) {
    for (int row = first; row <= last;) {
        const size_t word = static_cast<size_t>(row) / 64;
        const unsigned from = static_cast<unsigned>(row) % 64;
        const unsigned to =
            static_cast<unsigned>(std::min(last - row, 63 - static_cast<int>(from))) + from;
        // A shift by 64 is undefined, so a run that ends at bit 63 uses all ones instead.
        const uint64_t high = to == 63 ? ~uint64_t{0} : (uint64_t{1} << (to + 1)) - 1;
        bits[word] |= high & ~((uint64_t{1} << from) - 1);
        row += static_cast<int>(to - from) + 1;
    }
}

bool Any(const TBits& bits) {
    return std::any_of(bits.begin(), bits.end(), [](uint64_t w) { return w != 0; });
}

// Up to 64 bits from `pos` on, the first in the lowest bit.
uint64_t Read(const TBits& bits, size_t pos, unsigned n) {
    const size_t word = pos / 64;
    const unsigned offset = pos % 64;
    // The caller keeps pos inside the set; the next word adds the bits above offset. Without
    // offset != 0, that word would be shifted by 64.
    uint64_t v = bits[word] >> offset;
    if (offset != 0 && word + 1 < bits.size())
        v |= bits[word + 1] << (64 - offset);
    // A mask of n bits; n of 64 takes the whole value, since a shift by 64 is undefined.
    return n == 64 ? v : v & ((uint64_t{1} << n) - 1);
}

// Writes n bits at `pos`, whose bits the caller has left at zero.
void Write(TBits& bits, size_t pos, uint64_t v, unsigned n) {
    const size_t word = pos / 64;
    const unsigned offset = pos % 64;
    bits[word] |= v << offset;
    // The value spills into the next word only when it runs past bit 63 of the first word.
    if (offset != 0 && offset + n > 64)
        bits[word + 1] |= v >> (64 - offset);
}

} // namespace

TListBoxSelection::TListBoxSelection(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent), count_(model ? model->rowCount() : 0) {
    // count_ is set before both sets are made, so they start with every row unselected.
    held_ = Empty();
    making_ = Empty();
    if (!model)
        return;
    // Qt's model finishes the selection being made before rows come or go; so does this.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int, int) {
                // Only top-level rows are tracked, so changes under a child parent are ignored.
                if (!parent.isValid())
                    Finalize();
            });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    RowsInserted(first, last);
            });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    RowsAboutToBeRemoved(first, last);
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    RowsRemoved(first, last);
            });
    connect(model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex& from, int first, int last, const QModelIndex& to, int row) {
                // A move is handled only when both its source and its destination are top-level.
                if (!from.isValid() && !to.isValid())
                    RowsMoved(first, last, row);
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { ModelReset(); });
}

bool TListBoxSelection::RowSelected(int row) const {
    if (row < 0 || row >= count_)
        return false;
    bool selected = Bit(held_, row);
    if (makingAny_) {
        const bool making = Bit(making_, row);
        // Deselect is checked first, then Toggle, then Select, in the same order as Merged, so one
        // row's answer always matches the whole set.
        if ((command_ & Deselect) && selected)
            selected = !making;
        else if (command_ & Toggle)
            selected ^= making;
        else if ((command_ & Select) && !selected)
            selected = making;
    }
    return selected;
}

TListBoxSelection::TBits TListBoxSelection::Merged() const {
    TBits bits = held_;
    if (!makingAny_)
        return bits;
    for (size_t w = 0; w < bits.size(); ++w) {
        if (command_ & Deselect)
            bits[w] &= ~making_[w];
        else if (command_ & Toggle)
            bits[w] ^= making_[w];
        else if (command_ & Select)
            bits[w] |= making_[w];
    }
    return bits;
}

std::vector<int> TListBoxSelection::SelectedRows() const {
    const TBits bits = Merged();
    std::vector<int> rows;
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t v = bits[w]; v != 0; v &= v - 1)
            rows.push_back(static_cast<int>(w * 64) + std::countr_zero(v));
    return rows;
}

int TListBoxSelection::SelectedCount() const {
    int n = 0;
    for (uint64_t v : Merged())
        n += std::popcount(v);
    return n;
}

void TListBoxSelection::Finalize() {
    held_ = Merged();
    if (makingAny_) {
        std::fill(making_.begin(), making_.end(), 0);
        makingAny_ = false;
    }
}

void TListBoxSelection::Apply(const TBits& rows, SelectionFlags command) {
    if (command == NoUpdate)
        return;
    const TBits before = Merged();
    // Clear drops both the finished selection and the one still being made, before anything new is
    // added.
    if (command & Clear) {
        std::fill(held_.begin(), held_.end(), 0);
        std::fill(making_.begin(), making_.end(), 0);
        makingAny_ = false;
    }
    // A command with Current replaces the selection still being made instead of keeping it. Any
    // other command first makes it permanent.
    if (!(command & Current))
        Finalize();
    // Only these three flags start a new selection in progress; Clear alone leaves nothing being
    // made.
    if (command & (Toggle | Select | Deselect)) {
        command_ = command;
        making_ = rows;
        makingAny_ = Any(making_);
    }
    EmitChange(before, Merged());
}

QItemSelection TListBoxSelection::Span(int first, int last) const {
    if (first > last)
        return {};
    return QItemSelection(model()->index(first, 0), model()->index(last, 0));
}

void TListBoxSelection::EmitChange(const TBits& before, const TBits& after) {
    // The lines that changed, as one span each way: the view repaints what it shows of them.
    int selFirst = count_, selLast = -1, deselFirst = count_, deselLast = -1;
    // The spans run from the first changed row to the last, unchanged rows between included. If
    // rows 3 and 70 become selected, the selected span is 3..70.
    for (size_t w = 0; w < after.size(); ++w) {
        const uint64_t on = after[w] & ~before[w];
        const uint64_t off = before[w] & ~after[w];
        const int base = static_cast<int>(w * 64);
        if (on != 0) {
            selFirst = std::min(selFirst, base + std::countr_zero(on));
            selLast = base + 63 - std::countl_zero(on);
        }
        if (off != 0) {
            deselFirst = std::min(deselFirst, base + std::countr_zero(off));
            deselLast = base + 63 - std::countl_zero(off);
        }
    }
    // With no change, each first stays count_ and each last stays -1; Span returns an empty
    // selection for that, and no signal is sent.
    if (selLast >= 0 || deselLast >= 0)
        emit selectionChanged(Span(selFirst, selLast), Span(deselFirst, deselLast));
}

void TListBoxSelection::select(const QItemSelection& selection, SelectionFlags command) {
    if (!model() || command == NoUpdate)
        return;
    TBits rows = Empty();
    for (const QItemSelectionRange& range : selection) {
        // Invalid ranges, child rows and ranges of another model add nothing; columns are ignored,
        // since a whole row is one bit.
        if (!range.isValid() || range.parent().isValid() || range.model() != model())
            continue;
        // Ranges are clamped to existing rows, so a range past the end selects only the rows that
        // exist.
        const int first = std::max(range.top(), 0);
        const int last = std::min(range.bottom(), count_ - 1);
        if (first <= last)
            SetBits(rows, first, last);
    }
    Apply(rows, command);
}

void TListBoxSelection::ClearRows() {
    if (!makingAny_ && !Any(held_))
        return;
    Apply(Empty(), Clear);
}

void TListBoxSelection::clear() {
    ClearRows();
    clearCurrentIndex();
}

void TListBoxSelection::SetRows(const std::vector<int>& rows) {
    ClearRows();
    TBits bits = Empty();
    // Rows out of range are dropped, and a duplicate sets the same bit again.
    for (int row : rows)
        if (row >= 0 && row < count_)
            bits[static_cast<size_t>(row) / 64] |= uint64_t{1} << (static_cast<unsigned>(row) % 64);
    if (Any(bits))
        Apply(bits, Select);
}

void TListBoxSelection::SetRowBits(const std::vector<uint64_t>& bits) {
    TBits wanted = Empty();
    std::copy_n(bits.begin(), std::min(bits.size(), wanted.size()), wanted.begin());
    // Bits past the last row are cleared. With count_ of 70, 70 % 64 is 6, so only rows 64..69 of
    // the last word stay.
    if (count_ % 64 != 0 && !wanted.empty())
        wanted.back() &= (uint64_t{1} << (count_ % 64)) - 1;
    // An unchanged selection with nothing in progress returns without clearing, so no signal is
    // emitted.
    if (!makingAny_ && wanted == held_)
        return;
    ClearRows();
    if (Any(wanted))
        Apply(wanted, Select);
}

void TListBoxSelection::Invert() {
    TBits gaps = Merged();
    for (uint64_t& w : gaps)
        w = ~w;
    // The complement also sets bits past the last row; the mask drops them. With count_ of 3 only
    // bits 0..2 remain.
    if (count_ % 64 != 0 && !gaps.empty())
        gaps.back() &= (uint64_t{1} << (count_ % 64)) - 1;
    ClearRows();
    if (Any(gaps))
        Apply(gaps, Select);
}

// ---------------------------------------------------------------- rows that change

void TListBoxSelection::Rearrange(std::initializer_list<TPiece> pieces) {
    // Each piece is a run of Rows rows copied from old row From, or left unselected when From is
    // negative. The pieces in order make the new rows, so their lengths add up to the new count.
    int rows = 0;
    for (const TPiece& p : pieces)
        rows += p.Rows;
    const int newCount = rows;
    const TBits oldHeld = std::move(held_);
    const TBits oldMaking = std::move(making_);
    count_ = newCount;
    held_ = Empty();
    making_ = Empty();
    size_t to = 0;
    for (const TPiece& p : pieces) {
        if (p.From >= 0) {
            // Copies up to 64 rows per pass from both sets. Write ORs the bits in, which works
            // because the new sets start all zero.
            for (size_t done = 0; done < static_cast<size_t>(p.Rows);) {
                const unsigned n =
                    static_cast<unsigned>(std::min<size_t>(64, static_cast<size_t>(p.Rows) - done));
                const size_t from = static_cast<size_t>(p.From) + done;
                Write(held_, to + done, Read(oldHeld, from, n), n);
                Write(making_, to + done, Read(oldMaking, from, n), n);
                done += n;
            }
        }
        to += static_cast<size_t>(p.Rows);
    }
    makingAny_ = Any(making_);
}

void TListBoxSelection::RowsInserted(int first, int last) {
    const int n = last - first + 1;
    // Rows before first keep their place, n new unselected rows follow, and the rest shift down by
    // n. Inserting two rows at 2 into five rows moves old rows 2..4 to 4..6.
    Rearrange({{0, first}, {-1, n}, {first, count_ - first}});
}

void TListBoxSelection::RowsAboutToBeRemoved(int first, int last) {
    // As Qt's model: the selection being made is finished, and the chosen lines that go are
    // reported as no longer chosen while they still exist.
    Finalize();
    first = std::max(first, 0);
    last = std::min(last, count_ - 1);
    // One selected row among those going is enough to report the whole removed span as deselected.
    for (int row = first; row <= last; ++row)
        if (Bit(held_, row)) {
            emit selectionChanged(QItemSelection(), Span(first, last));
            return;
        }
}

void TListBoxSelection::RowsRemoved(int first, int last) {
    last = std::min(last, count_ - 1);
    if (first < 0 || first > last)
        return;
    // The removed rows are left out, and the rows after them close the gap.
    Rearrange({{0, first}, {last + 1, count_ - last - 1}});
}

void TListBoxSelection::RowsMoved(int first, int last, int destination) {
    if (first < 0 || last >= count_ || first > last)
        return;
    const int n = last - first + 1;
    // destination counts in the old numbering. Moving rows 4..5 of six to 1 gives the order 0, 4,
    // 5, 1, 2, 3. A destination from first to last + 1 leaves the rows in place, so nothing
    // changes.
    if (destination < first)
        Rearrange({{0, destination},
                   {first, n},
                   {destination, first - destination},
                   {last + 1, count_ - last - 1}});
    else if (destination > last + 1)
        Rearrange({{0, first},
                   {last + 1, destination - last - 1},
                   {first, n},
                   {destination, count_ - destination}});
}

void TListBoxSelection::ModelReset() {
    // A reset rereads the row count and drops every selected row, including any still being made.
    count_ = model() ? model()->rowCount() : 0;
    held_ = Empty();
    making_ = Empty();
    makingAny_ = false;
}
