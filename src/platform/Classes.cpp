/*
 * A string list that keeps its entries either as separate strings (items_) or as one shared block
 * of text (text_), with a parallel vector of object pointers that stays empty until a non-null
 * object is set. Most edits first turn a block into strings. Add, MoveStringsFrom, AppendMoved,
 * DeleteFlagged and MoveFlaggedTo instead work inside the block when OwnBlock grants it. Every
 * change calls ItemChanged at once and Changed, which holds OnChange back while updateCount_ is
 * above zero; EndUpdate fires it when the count reaches zero. TStringList adds sorting, a
 * duplicate policy and case sensitivity.
 */
#include "Classes.h"
#include "ScopeExit.h"
#include "SortedSearch.h"

#include <algorithm>
#include <numeric>
#include <typeinfo>

// Returning a reference needs the strings form, so reading through Get gives up a held block; View
// reads without that.
const std::string& TStrings::Get(int index) const {
    CheckIndex(index);
    MakeStrings();
    return items_[static_cast<size_t>(index)];
}

std::string_view TStrings::View(int index) const {
    CheckIndex(index);
    return text_ ? text_->View(index) : std::string_view(items_[static_cast<size_t>(index)]);
}

// Each entry's length is the gap between two starts: with starts 0, 3 and 7 the first entry is 3
// bytes and the second 4. The block is dropped afterwards so items_ is the only storage.
void TStrings::MakeStringsFromText() const {
    const TTextColumn& text = *text_;
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(text.Count()));
    const std::string_view chars = text.Chars();
    for (int i = 0; i < text.Count(); ++i)
        items.emplace_back(chars.substr(text.Start(i), text.Start(i + 1) - text.Start(i)));
    items_ = std::move(items);
    text_.reset();
}

// A held block is handed out shared, without a copy; otherwise a new block is built from the
// strings and is not kept by this list.
std::shared_ptr<const TTextColumn> TStrings::SharedText() const {
    if (text_)
        return text_;
    size_t bytes = 0;
    for (const std::string& item : items_)
        bytes += item.size();
    auto text = std::make_shared<TTextColumn>();
    text->Reserve(static_cast<int>(items_.size()), bytes);
    for (const std::string& item : items_)
        text->Add(item);
    return text;
}

// Gives the block this list may edit in place, or null. Only a plain unsorted TStringList that
// keeps a block and has no objects qualifies. A list holding strings gets a block only while
// empty. A block shared with another list, as after Assign, is copied first so the other list's
// entries do not change.
TTextColumn* TStrings::OwnBlock() {
    if (!keepBlock_ || !objects_.empty() || typeid(*this) != typeid(TStringList) ||
        static_cast<const TStringList&>(*this).Sorted())
        return nullptr;
    if (!text_) {
        if (!items_.empty())
            return nullptr;
        text_ = std::make_shared<TTextColumn>();
    } else if (text_.use_count() > 1) {
        text_ = std::make_shared<TTextColumn>(*text_);
    }
    return text_.get();
}

void TStrings::Put(int index, std::string value) {
    CheckIndex(index);
    MakeStrings();
    items_[static_cast<size_t>(index)] = std::move(value);
    ItemChanged(TStringsChangeKind::Replaced, index);
    Changed();
}

TObject* TStrings::GetObject(int index) const {
    CheckIndex(index);
    return ObjectAt(static_cast<size_t>(index));
}

// An empty objects_ already means every object is null, so setting null on such a list changes
// nothing.
void TStrings::PutObject(int index, TObject* object) {
    CheckIndex(index);
    if (!object && objects_.empty())
        return;
    MakeStrings();
    // KeepObjects must leave one slot per entry, because the next line indexes objects_.
    KeepObjects();
    objects_[static_cast<size_t>(index)] = object;
}

int TStrings::Add(std::string value) {
    // In the block path, the block grows by one entry and that entry's bytes before the text is
    // added.
    if (TTextColumn* block = OwnBlock()) {
        block->ReserveMore(1, value.size());
        const int index = block->Add(value);
        ItemChanged(TStringsChangeKind::Inserted, index);
        Changed();
        return index;
    }
    MakeStrings();
    items_.push_back(std::move(value));
    // objects_ grows only when it is already kept, so it stays parallel to items_.
    if (!objects_.empty())
        objects_.push_back(nullptr);
    ItemChanged(TStringsChangeKind::Inserted, Count() - 1);
    Changed();
    return Count() - 1;
}

int TStrings::AddObject(std::string value, TObject* object) {
    int i = Add(std::move(value));
    // Once objects_ is kept, even a null object is stored so the slot matches the new entry.
    if (object || !objects_.empty()) {
        KeepObjects();
        objects_[static_cast<size_t>(i)] = object;
    }
    return i;
}

// Bracketed by BeginUpdate and EndUpdate, so OnChange fires once at the end and not once per
// entry.
void TStrings::AddStrings(const TStrings& other) {
    other.MakeStrings();
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.items_[static_cast<size_t>(i)], other.ObjectAt(static_cast<size_t>(i)));
    EndUpdate();
}

void TStrings::MoveStringsFrom(TStrings& other) {
    if (&other == this)
        return;
    // Two plain unsorted lists, this one empty: the entries change hands whole, without a
    // single text copied or allocated.
    const auto plain = [](const TStrings& list) {
        return typeid(list) == typeid(TStringList) &&
               !static_cast<const TStringList&>(list).Sorted();
    };
    if (Empty() && plain(*this) && plain(other)) {
        items_.swap(other.items_);
        objects_.swap(other.objects_);
        text_.swap(other.text_);
        ItemChanged(TStringsChangeKind::Reset);
        Changed();
        other.ItemChanged(TStringsChangeKind::Reset);
        other.Changed();
        return;
    }
    // A block holds no objects, so this path is taken only when the other list has none; this list
    // must already be a block or be empty.
    if (other.objects_.empty() && (text_ || Empty()) && OwnBlock()) {
        // A list that keeps a block takes the texts into it.
        const int count = other.Count();
        size_t bytes = 0;
        for (int i = 0; i < count; ++i)
            bytes += other.View(i).size();
        text_->ReserveMore(static_cast<size_t>(count), bytes);
        BeginUpdate();
        // EndUpdate runs even if an insertion throws, so the update count never stays raised.
        TScopeExit done([this] { EndUpdate(); });
        for (int i = 0; i < count; ++i) {
            const int index = text_->Add(other.View(i));
            ItemChanged(TStringsChangeKind::Inserted, index);
            Changed();
        }
        // The texts were copied into the block, so the other list is emptied to finish the move.
        other.Clear();
        return;
    }
    // General path: both lists in strings form; each entry and its object move one by one through
    // AddObject.
    other.MakeStrings();
    MakeStrings();
    items_.reserve(items_.size() + other.items_.size());
    BeginUpdate();
    TScopeExit done([this] { EndUpdate(); });
    for (size_t i = 0; i < other.items_.size(); ++i)
        AddObject(std::move(other.items_[i]), other.ObjectAt(i));
    other.Clear();
}

// texts is always left empty: its entries are taken into the block, swapped in, or moved one by
// one.
void TStrings::AppendMoved(std::vector<std::string>& texts) {
    if (!texts.empty() && (text_ || Empty()) && OwnBlock()) {
        size_t bytes = 0;
        for (const std::string& text : texts)
            bytes += text.size();
        text_->ReserveMore(texts.size(), bytes);
        if (text_->Empty()) {
            // One change for all of them, as an empty list takes a whole vector.
            for (const std::string& text : texts)
                text_->Add(text);
            texts.clear();
            ItemChanged(TStringsChangeKind::Reset);
            Changed();
            return;
        }
        BeginUpdate();
        TScopeExit done([this] { EndUpdate(); });
        // Each Add takes the block path again, so each entry is reported as inserted at its index.
        for (std::string& text : texts)
            Add(std::move(text));
        texts.clear();
        return;
    }
    // An empty plain list takes the vector's storage by swap, with no string copied.
    if (Empty() && typeid(*this) == typeid(TStringList) &&
        !static_cast<const TStringList&>(*this).Sorted()) {
        text_.reset();
        items_.swap(texts);
        texts.clear();
        objects_.clear(); // no objects: kept only once one is set
        // An empty vector leaves the list empty and raises no event.
        if (!items_.empty()) {
            ItemChanged(TStringsChangeKind::Reset);
            Changed();
        }
        return;
    }
    MakeStrings();
    items_.reserve(items_.size() + texts.size());
    if (!objects_.empty())
        objects_.reserve(objects_.size() + texts.size());
    BeginUpdate();
    TScopeExit done([this] { EndUpdate(); });
    for (std::string& text : texts)
        Add(std::move(text));
    texts.clear();
}

// The column is taken by value: an empty plain list adopts it whole as its block; any other list
// copies each entry through Add.
void TStrings::AppendText(TTextColumn text) {
    if (Empty() && typeid(*this) == typeid(TStringList) &&
        !static_cast<const TStringList&>(*this).Sorted()) {
        items_.clear();
        objects_.clear();
        text_.reset();
        // An empty column leaves the list cleared with no event.
        if (text.Empty())
            return;
        text_ = std::make_shared<TTextColumn>(std::move(text));
        ItemChanged(TStringsChangeKind::Reset);
        Changed();
        return;
    }
    MakeStrings();
    items_.reserve(items_.size() + static_cast<size_t>(text.Count()));
    BeginUpdate();
    TScopeExit done([this] { EndUpdate(); });
    for (int i = 0; i < text.Count(); ++i)
        Add(text.Get(i));
}

void TStrings::Insert(int index, std::string value) {
    InsertObject(index, std::move(value), nullptr);
}

// allowEnd lets index equal Count, which appends.
void TStrings::InsertObject(int index, std::string value, TObject* object) {
    CheckIndex(index, true);
    MakeStrings();
    items_.insert(items_.begin() + index, std::move(value));
    if (!objects_.empty()) {
        objects_.insert(objects_.begin() + index, object);
    } else if (object) {
        KeepObjects();
        objects_[static_cast<size_t>(index)] = object;
    }
    ItemChanged(TStringsChangeKind::Inserted, index);
    Changed();
}

void TStrings::Delete(int index) {
    CheckIndex(index);
    MakeStrings();
    items_.erase(items_.begin() + index);
    if (!objects_.empty())
        objects_.erase(objects_.begin() + index);
    ItemChanged(TStringsChangeKind::Deleted, index);
    Changed();
}

// remove[i] flags entry i: flags past the last entry are ignored, and entries past the end of
// remove stay. removed, when given, receives the deleted texts in list order.
void TStrings::DeleteFlagged(const std::vector<bool>& remove, std::vector<std::string>* removed) {
    if (!removed && text_ && OwnBlock()) {
        // The entries that stay close up in the block, in one pass.
        const size_t flagged = std::min(remove.size(), static_cast<size_t>(text_->Count()));
        // No flag set: nothing changes and no event is raised.
        if (std::find(remove.begin(), remove.begin() + static_cast<std::ptrdiff_t>(flagged),
                      true) == remove.begin() + static_cast<std::ptrdiff_t>(flagged))
            return;
        text_->Remove(remove);
        ItemChanged(TStringsChangeKind::Reset);
        Changed();
        return;
    }
    MakeStrings();
    const size_t flagged = std::min(remove.size(), items_.size());
    size_t first = 0;
    while (first < flagged && !remove[first])
        ++first;
    if (first == flagged)
        return;
    // Types other than TStringList get one Delete per entry, from the back, so earlier indexes
    // stay valid and each deletion is reported on its own.
    if (typeid(*this) != typeid(TStringList)) {
        if (removed)
            for (size_t i = first; i < flagged; ++i)
                if (remove[i])
                    removed->push_back(items_[i]);
        BeginUpdate();
        TScopeExit done([this] { EndUpdate(); });
        // Runs i from flagged - 1 down to first.
        for (size_t i = flagged; i-- > first;)
            if (remove[i])
                Delete(static_cast<int>(i));
        return;
    }
    if (removed && removed->empty()) {
        size_t count = 0;
        for (size_t i = first; i < flagged; ++i)
            count += remove[i] ? 1 : 0;
        // At least half flagged takes this path: with 10 entries and 5 flagged, 2 * 5 >= 10.
        if (2 * count >= items_.size()) {
            // Most entries go: they close up in the list's own block, which `removed` then
            // takes, and the few that stay move to a block of their own.
            std::vector<std::string> stay;
            stay.reserve(items_.size() - count);
            std::vector<TObject*> stayObjects;
            if (!objects_.empty())
                stayObjects.reserve(items_.size() - count);
            size_t gone = 0;
            // The flagged entries are packed at the front of items_; the kept ones move out to
            // stay.
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i < flagged && remove[i]) {
                    if (gone != i)
                        items_[gone] = std::move(items_[i]);
                    ++gone;
                    continue;
                }
                stay.push_back(std::move(items_[i]));
                if (!objects_.empty())
                    stayObjects.push_back(objects_[i]);
            }
            items_.resize(gone);
            // removed takes items_' storage holding the deleted entries, and stay becomes the
            // list.
            removed->swap(items_);
            items_ = std::move(stay);
            if (!objects_.empty())
                objects_ = std::move(stayObjects);
            ItemChanged(TStringsChangeKind::Reset);
            Changed();
            return;
        }
        removed->reserve(count);
    }
    // The first deleted entry comes before any kept one moves, so no entry moves onto itself.
    size_t kept = first;
    for (size_t i = first; i < items_.size(); ++i) {
        if (i < flagged && remove[i]) {
            if (removed)
                removed->push_back(std::move(items_[i]));
            continue;
        }
        items_[kept] = std::move(items_[i]);
        if (!objects_.empty())
            objects_[kept] = objects_[i];
        ++kept;
    }
    items_.resize(kept);
    if (!objects_.empty())
        objects_.resize(kept);
    ItemChanged(TStringsChangeKind::Reset);
    Changed();
}

// Moves the entries named in rows to the end of `to`, in rows' order, and deletes every flagged
// entry from this list. Each row must be in range and flagged, or EListError is thrown before
// anything moves. It returns false without moving any entry when the lists do not qualify, when
// `to` keeps objects of its own, or in the case below.
bool TStrings::MoveFlaggedTo(const std::vector<bool>& remove, const std::vector<int>& rows,
                             TStrings& to) {
    if (&to == this || typeid(*this) != typeid(TStringList) || typeid(to) != typeid(TStringList) ||
        static_cast<const TStringList&>(to).Sorted() || !objects_.empty())
        return false;
    // The block path needs both lists to hold or be able to take a block.
    if (text_ && (to.text_ || to.Empty()) && to.keepBlock_ && OwnBlock() && to.OwnBlock())
        return MoveFlaggedBlockTo(remove, rows, to);
    // Either list may still keep its entries as a block of text (a card just read).
    MakeStrings();
    to.MakeStrings();
    const size_t n = items_.size();
    const size_t flagged = std::min(remove.size(), n);
    size_t count = 0;
    for (size_t i = 0; i < flagged; ++i)
        count += remove[i] ? 1 : 0;
    // Nearly all go to an empty list: handing it this list's block, as DeleteFlagged and
    // AppendMoved do, costs less than a fresh block for them.
    if (to.items_.empty() && 5 * count >= 4 * n)
        return false;
    for (int row : rows)
        if (row < 0 || static_cast<size_t>(row) >= flagged || !remove[static_cast<size_t>(row)])
            throw EListError(Format("List index out of bounds (%d)", {row}));
    const size_t base = to.items_.size();
    const size_t needed = base + rows.size();
    // A list that takes rows again and again grows by halves, not by each batch.
    if (needed > to.items_.capacity())
        to.items_.reserve(std::max(needed, to.items_.capacity() + to.items_.capacity() / 2));
    for (int row : rows)
        to.items_.push_back(std::move(items_[static_cast<size_t>(row)]));
    // The target's objects, if kept, get a null slot for each new entry.
    if (!to.objects_.empty())
        to.objects_.resize(to.items_.size(), nullptr);
    // Closes up this list over every flagged entry; the ones moved out were already emptied by the
    // moves.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i < flagged && remove[i])
            continue;
        if (kept != i)
            items_[kept] = std::move(items_[i]);
        ++kept;
    }
    items_.resize(kept);
    if (count > 0) {
        ItemChanged(TStringsChangeKind::Reset);
        Changed();
    }
    if (rows.empty())
        return true;
    // A target that was empty gets one Reset; otherwise one Inserted per new row, inside one
    // update.
    if (base == 0) {
        to.ItemChanged(TStringsChangeKind::Reset);
        to.Changed();
        return true;
    }
    to.BeginUpdate();
    for (size_t i = base; i < to.items_.size(); ++i)
        to.ItemChanged(TStringsChangeKind::Inserted, static_cast<int>(i));
    to.EndUpdate();
    return true;
}

// Both lists must already own their blocks, as MoveFlaggedTo checks; rows are checked and their
// bytes summed before anything changes.
bool TStrings::MoveFlaggedBlockTo(const std::vector<bool>& remove, const std::vector<int>& rows,
                                  TStrings& to) {
    TTextColumn& from = *text_;
    TTextColumn& into = *to.text_;
    const size_t n = static_cast<size_t>(from.Count());
    const size_t flagged = std::min(remove.size(), n);
    size_t bytes = 0;
    for (int row : rows) {
        if (row < 0 || static_cast<size_t>(row) >= flagged || !remove[static_cast<size_t>(row)])
            throw EListError(Format("List index out of bounds (%d)", {row}));
        bytes += from.View(row).size();
    }
    const size_t base = static_cast<size_t>(into.Count());
    size_t count = 0;
    for (size_t i = 0; i < flagged; ++i)
        count += remove[i] ? 1 : 0;
    // The swap path needs an empty target, every flagged entry moving, rows strictly ascending
    // (adjacent_find finds no pair out of order), and at least half the entries flagged.
    if (base == 0 && rows.size() == count && 2 * count >= n &&
        std::adjacent_find(rows.begin(), rows.end(), std::greater_equal<int>()) == rows.end()) {
        // Most entries go, in their order, to an empty list: they close up in this list's
        // own block, which `to` then takes, and the few that stay go to a block of their own.
        auto stay = std::make_shared<TTextColumn>();
        // stays flags the kept entries; Remove drops those, so the block keeps only the moved
        // ones, in order.
        std::vector<bool> stays(n, false);
        for (size_t i = 0; i < n; ++i) {
            stays[i] = i >= flagged || !remove[i];
            if (stays[i])
                stay->Add(from.View(static_cast<int>(i)));
        }
        from.Remove(stays);
        // `to` takes this list's block; the empty one it had is replaced here by stay.
        to.text_.swap(text_);
        text_ = std::move(stay);
    } else {
        // Otherwise the moved texts are copied into the target's block and the flagged ones
        // removed from this list's.
        into.ReserveMore(rows.size(), bytes);
        for (int row : rows)
            into.Add(from.View(row));
        if (count > 0)
            from.Remove(remove);
    }
    if (count > 0) {
        ItemChanged(TStringsChangeKind::Reset);
        Changed();
    }
    if (rows.empty())
        return true;
    if (base == 0) {
        to.ItemChanged(TStringsChangeKind::Reset);
        to.Changed();
        return true;
    }
    to.BeginUpdate();
    for (size_t i = base; i < base + rows.size(); ++i)
        to.ItemChanged(TStringsChangeKind::Inserted, static_cast<int>(i));
    to.EndUpdate();
    return true;
}

void TStrings::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    MakeStrings();
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    if (!objects_.empty())
        std::swap(objects_[static_cast<size_t>(a)], objects_[static_cast<size_t>(b)]);
    ItemChanged(TStringsChangeKind::Exchanged, a, b);
    Changed();
}

// to is the final position: [a,b,c] with Move(0, 2) erases a, giving [b,c], then inserts it at 2,
// giving [b,c,a].
void TStrings::Move(int from, int to) {
    CheckIndex(from);
    CheckIndex(to);
    if (from == to)
        return;
    MakeStrings();
    std::string s = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(s));
    if (!objects_.empty()) {
        TObject* o = objects_[static_cast<size_t>(from)];
        objects_.erase(objects_.begin() + from);
        objects_.insert(objects_.begin() + to, o);
    }
    ItemChanged(TStringsChangeKind::Moved, from, to);
    Changed();
}

// An empty list may still hold an empty block; it is dropped without an event.
void TStrings::Clear() {
    if (Empty()) {
        text_.reset();
        return;
    }
    text_.reset();
    items_.clear();
    objects_.clear();
    ItemChanged(TStringsChangeKind::Reset);
    Changed();
}

// Shares the other list's block; a later edit copies it through OwnBlock or turns this list to
// strings. Objects are copied either way.
void TStrings::Assign(const TStrings& other) {
    if (&other == this)
        return;
    // A plain list shares the other's block of text; a control's list holds strings only.
    if (other.text_ && typeid(*this) == typeid(TStringList)) {
        items_.clear();
        text_ = other.text_;
    } else {
        other.MakeStrings();
        items_ = other.items_;
        text_.reset();
    }
    objects_ = other.objects_;
    ItemChanged(TStringsChangeKind::Reset);
    Changed();
}

// Case-insensitive and linear; View reads a block without turning it into strings.
int TStrings::IndexOf(std::string_view value) const {
    const int count = Count();
    for (int i = 0; i < count; ++i)
        if (AnsiCompareText(View(i), value) == 0)
            return i;
    return -1;
}

// With no objects kept every entry's object is null, so null is found at 0 in any non-empty list.
int TStrings::IndexOfObject(const TObject* object) const {
    if (objects_.empty())
        return object == nullptr && !Empty() ? 0 : -1;
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i] == object)
            return static_cast<int>(i);
    return -1;
}

// Every entry, the last one included, ends in CRLF: ["a","b"] gives "a\r\nb\r\n".
std::string TStrings::Text() const {
    if (text_)
        return text_->Text();
    size_t total = 0;
    for (const auto& s : items_)
        total += s.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& s : items_) {
        out += s;
        out += "\r\n";
    }
    return out;
}

// CRLF, a lone CR and LF each end a line; text after the last end becomes one more entry.
// "a\r\nb\rc" counts 3 lines and gives a, b, c; "a\n" gives only "a"; "\n\n" gives two empty
// entries.
void TStrings::SetText(std::string_view text) {
    // The update holds back the Changed below, so OnChange fires once from EndUpdate, or at the
    // end of an outer update.
    BeginUpdate();
    text_.reset();
    items_.clear();
    objects_.clear();
    // The lines counted first, so a long file's entries take exactly their room.
    size_t lines = 0;
    for (size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')))
            ++lines;
    if (!text.empty() && text.back() != '\r' && text.back() != '\n')
        ++lines;
    items_.reserve(lines);
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            items_.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size())
        items_.emplace_back(text.substr(start));
    ItemChanged(TStringsChangeKind::Reset);
    Changed();
    EndUpdate();
}

// The name is the text before the first '=', and the value the text after it: "a=b=c" has name "a"
// and value "b=c". An entry without '=' has an empty name and an empty value.
std::string TStrings::Names(int index) const {
    const std::string& s = Get(index);
    size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
    const std::string& s = Get(index);
    size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// The first entry whose name matches, ignoring case; entries without '=' never match.
int TStrings::IndexOfName(std::string_view name) const {
    MakeStrings();
    for (size_t i = 0; i < items_.size(); ++i) {
        size_t p = items_[i].find('=');
        if (p != std::string::npos &&
            AnsiCompareText(std::string_view(items_[i]).substr(0, p), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TStrings::Values(std::string_view name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty value deletes the named entry; otherwise the entry is added, or replaced as name=value.
void TStrings::SetValue(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    std::string line = std::string(name) + "=" + std::string(value);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
    } else if (i < 0) {
        Add(line);
    } else {
        Put(i, line);
    }
}

void TStrings::EndUpdate() {
    // Calls beyond the matching BeginUpdates are ignored; only the outermost end calls Changed.
    if (updateCount_ > 0 && --updateCount_ == 0) {
        SetUpdateState(false);
        Changed();
    }
}

void TStrings::CheckIndex(int index, bool allowEnd) const {
    int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit)
        throw EListError(Format("List index out of bounds (%d)", {index}));
}

void TStrings::ItemChanged(TStringsChangeKind kind, int index, int other) {
    if (OnItemChange)
        OnItemChange(*this, TStringsChange{kind, index, other});
}

void TStrings::Changed() {
    if (updateCount_ == 0 && OnChange)
        OnChange(*this);
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return CaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// Turning sorting on sorts once before the flag is set; turning it off keeps the current order.
void TStringList::SetSorted(bool sorted) {
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

// Needs the list sorted by CompareStrings. When the value is not found, index receives the
// position where it belongs, which Add inserts at.
bool TStringList::Find(std::string_view value, int& index) const {
    MakeStrings();
    return FindInSorted(
        Count(), Duplicates == TDuplicates::dupAccept,
        [&](int i) { return CompareStrings(items_[static_cast<size_t>(i)], value); }, index);
}

// Sorted: dupIgnore returns the existing entry's index, dupError throws, and any other policy
// inserts at Find's position. A sorted list never takes the block path.
int TStringList::Add(std::string value) {
    if (!sorted_)
        return TStrings::Add(std::move(value));
    int index;
    if (Find(value, index)) {
        if (Duplicates == TDuplicates::dupIgnore)
            return index;
        if (Duplicates == TDuplicates::dupError)
            throw EListError("String list does not allow duplicates");
    }
    TStrings::InsertObject(index, std::move(value), nullptr);
    return index;
}

void TStringList::Insert(int index, std::string value) {
    if (sorted_)
        throw EListError("Operation not allowed on sorted string list");
    TStrings::Insert(index, std::move(value));
}

// Unsorted and case-sensitive: linear exact compare; sorted: the search through Find.
int TStringList::IndexOf(std::string_view value) const {
    if (!sorted_) {
        if (!CaseSensitive)
            return TStrings::IndexOf(value);
        MakeStrings();
        for (size_t i = 0; i < items_.size(); ++i)
            if (AnsiCompareStr(items_[i], value) == 0)
                return static_cast<int>(i);
        return -1;
    }
    int index;
    return Find(value, index) ? index : -1;
}

void TStringList::Sort() {
    CustomSort([this](const TStringList& l, int a, int b) {
        return CompareStrings(l.items_[static_cast<size_t>(a)], l.items_[static_cast<size_t>(b)]);
    });
}

// order holds entry indexes and is merged in runs of width 1, 2, 4 and so on. An entry from the
// right run is taken only when it compares strictly less, so equal entries keep their order. The
// entries and objects are then rebuilt in the final order, with objects_ left empty if it was
// empty.
void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
    // A bottom-up merge sort: stable, and safe with a comparison that is not a
    // consistent order (std::sort may run out of bounds with one).
    MakeStrings();
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> merged(order.size());
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, order.size());
            size_t hi = std::min(lo + 2 * width, order.size());
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                merged[out++] = compare(*this, order[b], order[a]) < 0 ? order[b++] : order[a++];
            while (a < mid)
                merged[out++] = order[a++];
            while (b < hi)
                merged[out++] = order[b++];
        }
        order.swap(merged);
    }
    std::vector<std::string> items;
    std::vector<TObject*> objects;
    items.reserve(order.size());
    if (!objects_.empty())
        objects.reserve(order.size());
    for (int i : order) {
        items.push_back(std::move(items_[static_cast<size_t>(i)]));
        if (!objects_.empty())
            objects.push_back(objects_[static_cast<size_t>(i)]);
    }
    items_ = std::move(items);
    objects_ = std::move(objects);
    ItemChanged(TStringsChangeKind::Reset);
    Changed();
}
