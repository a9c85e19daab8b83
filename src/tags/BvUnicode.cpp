/*
 * Converts text between code pages and UTF-16, normalizes and compares UTF-16 text, and keeps a
 * list of wide strings. Normalization and case-folded comparison read lookup tables that Tables
 * builds once from the generated data under a lock and afterwards returns without it. For the
 * three single-byte pages handled here, conversions go through UTF-8; other pages go through the
 * platform codec and fall back to UTF-8 when it refuses. TWideStrings builds its text, file, code
 * page and update-nesting behaviour on Get, Put, Insert, Delete and Add, which TWideStringList
 * implements over a vector of text and object pairs, normalizing each string as it comes in and
 * ordering by the locale's comparison while sorted.
 */
#include "BvUnicode.h"

#include "Locales.h"
#include "RtCriticalSection.h"
#include "ScopeExit.h"
#include "SortedSearch.h"
#include "TextCodec.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <unordered_map>

namespace {

#include "BvUnicodeData.inc"

// Lookup tables, built from the generated data on first use.
struct TUnicodeTables {
    // Combining gives a unit's canonical combining class. Canonical and Compatibility hold
    // one-level decompositions. Composition is keyed by the first unit shifted left 16 bits and
    // ORed with the second. Fold gives the case-folded unit.
    std::unordered_map<char16_t, uint8_t> Combining;
    std::unordered_map<char16_t, std::u16string> Canonical, Compatibility;
    std::unordered_map<uint32_t, char16_t> Composition;
    std::unordered_map<char16_t, char16_t> Fold;
};

TRtCriticalSection& DataLock() {
    static TRtCriticalSection lock;
    return lock;
}

// A load with acquire order lets every call after the first return without the lock. The second
// load, under the lock, stops two threads that both missed from filling the maps twice. The
// release store publishes the pointer only once the maps are complete.
const TUnicodeTables& Tables() {
    static std::atomic<TUnicodeTables*> loaded{nullptr};
    if (TUnicodeTables* t = loaded.load(std::memory_order_acquire))
        return *t;
    DataLock().Lock();
    TUnicodeTables* t = loaded.load(std::memory_order_relaxed);
    if (!t) {
        static TUnicodeTables tables;
        for (const auto& c : CombiningData)
            tables.Combining.emplace(char16_t(c[0]), uint8_t(c[1]));
        const size_t n = sizeof(DecompositionData) / sizeof(DecompositionData[0]);
        // DecompositionData is a flat run of records: a code point, a length, then that many
        // units. Bit 0x10000 of the code point marks a compatibility decomposition. The inner
        // bound stops at the end of the array if a record's length runs past it.
        for (size_t i = 0; i + 1 < n;) {
            const uint32_t cp = DecompositionData[i], len = DecompositionData[i + 1];
            std::u16string seq;
            for (uint32_t k = 0; k < len && i + 2 + k < n; ++k)
                seq += char16_t(DecompositionData[i + 2 + k]);
            (cp & 0x10000 ? tables.Compatibility : tables.Canonical)
                .emplace(char16_t(cp & 0xFFFF), seq);
            i += 2 + len;
        }
        for (const auto& c : CompositionData)
            tables.Composition.emplace(c[0], char16_t(c[1]));
        for (const auto& f : CaseFoldData)
            tables.Fold.emplace(char16_t(f[0]), char16_t(f[1]));
        t = &tables;
        loaded.store(t, std::memory_order_release);
    }
    DataLock().Unlock();
    return *t;
}

uint8_t CombiningClass(const TUnicodeTables& t, char16_t c) {
    const auto it = t.Combining.find(c);
    return it == t.Combining.end() ? 0 : it->second;
}

// Hangul syllables are split and joined by arithmetic, not from the tables: 19 leading consonants,
// 21 vowels and 28 trailing values (the first meaning none), so each leading consonant starts a
// block of 588 syllables.
constexpr char16_t SBase = 0xAC00, LBase = 0x1100, VBase = 0x1161, TBase = 0x11A7;
constexpr int LCount = 19, VCount = 21, TCount = 28, NCount = VCount * TCount,
              SCount = LCount * NCount;

void Decompose(const TUnicodeTables& t, char16_t c, bool compat, std::u16string& out, int depth) {
    // Example: 0xAC01 gives s = 1, leading 0x1100 + 1/588 = 0x1100, vowel 0x1161 + (1%588)/28 =
    // 0x1161, trailing 0x11A7 + 1 = 0x11A8. When s%28 is 0, no trailing unit is added.
    if (c >= SBase && c < SBase + SCount) {
        const int s = c - SBase;
        out += char16_t(LBase + s / NCount);
        out += char16_t(VBase + (s % NCount) / TCount);
        if (s % TCount)
            out += char16_t(TBase + s % TCount);
        return;
    }
    // Recursion is capped at 16 levels; a unit reached at that depth is appended as it is.
    if (depth < 16) {
        // For the K forms a compatibility mapping is tried before the canonical one. Each unit it
        // yields is decomposed again, so chained mappings end fully decomposed.
        if (compat) {
            const auto it = t.Compatibility.find(c);
            if (it != t.Compatibility.end()) {
                for (char16_t d : it->second)
                    Decompose(t, d, compat, out, depth + 1);
                return;
            }
        }
        const auto it = t.Canonical.find(c);
        if (it != t.Canonical.end()) {
            for (char16_t d : it->second)
                Decompose(t, d, compat, out, depth + 1);
            return;
        }
    }
    out += c;
}

// The canonical composite of a pair, Hangul included; 0 when there is none.
char16_t Compose(const TUnicodeTables& t, char16_t a, char16_t b) {
    // Leading consonant plus vowel gives the syllable with no trailing part: 0x1100 with 0x1161
    // gives 0xAC00.
    if (a >= LBase && a < LBase + LCount && b >= VBase && b < VBase + VCount)
        return char16_t(SBase + ((a - LBase) * VCount + (b - VBase)) * TCount);
    // Only a syllable with no trailing part takes a trailing consonant. TBase itself stands for
    // none, so b must lie strictly above it: 0xAC00 with 0x11A8 gives 0xAC01.
    if (a >= SBase && a < SBase + SCount && (a - SBase) % TCount == 0 && b > TBase &&
        b < TBase + TCount)
        return char16_t(a + (b - TBase));
    const auto it = t.Composition.find((uint32_t(a) << 16) | b);
    return it == t.Composition.end() ? 0 : it->second;
}

// A unit with no fold entry folds to itself.
char16_t Fold(const TUnicodeTables& t, char16_t c) {
    const auto it = t.Fold.find(c);
    return it == t.Fold.end() ? c : it->second;
}

// Moves surrogates above the private-use and compatibility area for code point order.
int OrderKey(char16_t c) {
    // After this mapping, units compare in code point order: 0xD800 becomes 0xF800 and 0xE000
    // becomes 0xD800. Each surrogate, and so each supplementary character, then sorts above every
    // BMP unit.
    if (c >= 0xD800 && c <= 0xDFFF)
        return c + 0x2000;
    if (c >= 0xE000)
        return c - 0x800;
    return c;
}

} // namespace

namespace {

// Only Windows-1251, Windows-1252 and code page 28591 are recognized here; false sends the caller
// to the general path.
bool SingleBytePage(unsigned codePage, TCodePage& page) {
    switch (codePage) {
    case 1251:
        page = TCodePage::Windows1251;
        return true;
    case 1252:
        page = TCodePage::Windows1252;
        return true;
    case 28591:
        page = TCodePage::Latin1;
        return true;
    default:
        return false;
    }
}

} // namespace

// CP_ACP and CP_UTF8 are decoded as UTF-8. So is any page that CodePageToUtf16 cannot convert.
void StringToWideString(std::string_view s, unsigned codePage, WideString& w) {
    TCodePage page;
    if (SingleBytePage(codePage, page))
        w = Utf8ToUtf16(SingleByteToUtf8(s, page));
    else if (codePage == CP_ACP || codePage == CP_UTF8 || !CodePageToUtf16(s, codePage, w))
        w = Utf8ToUtf16(s);
}

// The mirror of StringToWideString: CP_ACP, CP_UTF8 and pages Utf16ToCodePage cannot convert all
// produce UTF-8.
void WideStringToString(std::u16string_view w, unsigned codePage, std::string& s) {
    TCodePage page;
    if (SingleBytePage(codePage, page))
        s = Utf8ToSingleByte(Utf16ToUtf8(w), page);
    else if (codePage == CP_ACP || codePage == CP_UTF8 || !Utf16ToCodePage(w, codePage, s))
        s = Utf16ToUtf8(w);
}

unsigned CodePageFromLocale(uint32_t locale) {
    return LocaleDefaultAnsiCodePage(locale);
}

void TranslateString(std::string_view s, unsigned fromCodePage, unsigned toCodePage,
                     std::string& result) {
    WideString w;
    StringToWideString(s, fromCodePage, w);
    WideStringToString(w, toCodePage, result);
}

WideString UTF8ToWideString(std::string_view s) {
    // The loop below adds each byte and shifts by 6, which leaves the lead and continuation marker
    // bits in the sum. The entry for the sequence length removes them: C3 A9 sums to
    // (0xC3<<6)+0xA9 = 0x3169, and 0x3169 - 0x3080 = 0xE9.
    static const uint32_t offsets[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
    WideString out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t lead = uint8_t(s[i]);
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        // A stray continuation byte (0x80 to 0xBF) counts as a sequence of one; its offset is 0,
        // so its own value is appended.
        const int extra = lead < 0xC0   ? 0
                          : lead < 0xE0 ? 1
                          : lead < 0xF0 ? 2
                          : lead < 0xF8 ? 3
                          : lead < 0xFC ? 4
                                        : 5;
        uint32_t value = 0;
        int taken = 0;
        // Following bytes are taken without checking their marker bits. A sequence cut off by the
        // end of the string uses only the bytes that remain.
        for (; taken <= extra && i < s.size(); ++taken, ++i) {
            value += uint8_t(s[i]);
            if (taken < extra)
                value <<= 6;
        }
        value -= offsets[extra];
        if (value <= 0xFFFF) {
            out += char16_t(value);
        } else if (value <= 0x7FFFFFFF) {
            // Values above 0xFFFF become a surrogate pair: 0x1F600 gives v = 0xF600, so the high
            // unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
            const uint32_t v = value - 0x10000;
            out += char16_t(((v >> 10) + 0xD800) & 0xFFFF);
            out += char16_t(((v & 0x3FF) + 0xDC00) & 0xFFFF);
        } else {
            out += char16_t(0xFFFD);
        }
    }
    return out;
}

std::string WideStringToUTF8(std::u16string_view wide) {
    return Utf16ToUtf8(wide);
}

// Swaps the two bytes of each unit up to the first zero unit; a null pointer changes nothing.
void StrSwapByteOrder(char16_t* p) {
    for (; p && *p; ++p)
        *p = char16_t((*p >> 8) | (*p << 8));
}

WideString WideNormalize(std::u16string_view s, TNormalizationForm form) {
    if (form == TNormalizationForm::nfNone || s.empty())
        return WideString(s);
    const auto& t = Tables();
    const bool compat = form == TNormalizationForm::nfKC || form == TNormalizationForm::nfKD;
    std::u16string d;
    for (char16_t c : s)
        Decompose(t, c, compat, d, 0);
    // Canonical ordering: a stable sort of each run of non-starters by class.
    for (size_t i = 1; i < d.size(); ++i) {
        size_t k = i;
        while (k > 0) {
            const uint8_t ck = CombiningClass(t, d[k]), prev = CombiningClass(t, d[k - 1]);
            if (ck == 0 || prev <= ck)
                break;
            std::swap(d[k], d[k - 1]);
            --k;
        }
    }
    if (form == TNormalizationForm::nfD || form == TNormalizationForm::nfKD)
        return d;
    std::u16string r;
    size_t starterPos = 0;
    // lastClass is 0 right after the starter and otherwise holds the class of the last mark kept
    // uncomposed.
    int lastClass = -1; // -1: no starter yet
    for (char16_t c : d) {
        const int cc = CombiningClass(t, c);
        // A unit may join the last starter when nothing blocks it. Either it follows the starter
        // directly, which lets starters join (such as Hangul leading consonant and vowel), or
        // every mark kept in between has a lower class. Before any starter, nothing composes.
        if (lastClass >= 0 && (lastClass < cc || lastClass == 0)) {
            // A unit that composes is dropped and lastClass stays, so later marks are still tested
            // against the same starter.
            if (char16_t composite = Compose(t, r[starterPos], c)) {
                r[starterPos] = composite;
                continue;
            }
        }
        // A starter that did not compose becomes the new target for the units after it.
        if (cc == 0) {
            starterPos = r.size();
            lastClass = 0;
        } else if (lastClass >= 0) {
            lastClass = cc;
        }
        r += c;
    }
    return r;
}

int WideCaseFoldCompare(std::u16string_view a, std::u16string_view b) {
    const auto& t = Tables();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Only the sign of the result counts. When one string is a prefix of the other, the
        // shorter one sorts first.
        const int ka = OrderKey(Fold(t, a[i])), kb = OrderKey(Fold(t, b[i]));
        if (ka != kb)
            return ka - kb;
    }
    return int(a.size()) - int(b.size());
}

int WideCompareText(std::u16string_view a, std::u16string_view b, uint32_t locale) {
    // CompareStringW returns 1, 2 or 3 for less, equal or greater and 0 on failure. Subtracting 2
    // gives -1, 0 or 1. On failure, AnsiCompareText compares the UTF-8 forms instead.
    if (const int r = CompareStringW(locale, NORM_IGNORECASE, a, b))
        return r - 2;
    return AnsiCompareText(Utf16ToUtf8(a), Utf16ToUtf8(b));
}

// language_ picks both the code page for 8-bit conversions and the locale for comparisons.
TWideStrings::TWideStrings() : language_(GetUserDefaultLCID()) {}

int TWideStrings::AddObject(const WideString& s, TObject* object) {
    const int i = Add(s);
    PutObject(i, object);
    return i;
}

// Returns the first match under the locale's case-insensitive comparison, or -1.
int TWideStrings::IndexOf(const WideString& s) const {
    for (int i = 0; i < Count(); ++i)
        if (WideCompareText(Get(i), s, language_) == 0)
            return i;
    return -1;
}

// EndUpdate runs through TScopeExit, so the update count comes back down even if Put throws. Each
// string moves together with its object.
void TWideStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    const WideString text = Get(index1);
    TObject* object = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text);
    PutObject(index2, object);
}

void TWideStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    const WideString text = Get(curIndex);
    // The object is taken before Delete because the item Insert creates has no object.
    TObject* object = GetObject(curIndex);
    Delete(curIndex);
    Insert(newIndex, text);
    PutObject(newIndex, object);
}

// 8-bit strings are decoded with the code page of this list's language.
void TWideStrings::AddStrings(const TStrings& strings) {
    const unsigned codePage = CodePageFromLocale(language_);
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    for (int i = 0; i < strings.Count(); ++i) {
        WideString w;
        StringToWideString(strings[i], codePage, w);
        Add(w);
    }
}

// Wide text is copied as it is whatever the other list's Language: taking it
// through one 8-bit code page and back through another would turn letters the
// pages do not share into question marks.
void TWideStrings::AddStrings(const TWideStrings& strings) {
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    for (int i = 0; i < strings.Count(); ++i)
        Add(strings[i]);
}

void TWideStrings::Assign(const TStrings& strings) {
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    Clear();
    AddStrings(strings);
}

void TWideStrings::Assign(const TWideStrings& strings) {
    if (&strings == this)
        return;
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    Clear();
    AddStrings(strings);
}

void TWideStrings::AssignTo(TStrings& strings) const {
    const unsigned codePage = CodePageFromLocale(language_);
    strings.BeginUpdate();
    TScopeExit end([&strings] { strings.EndUpdate(); });
    strings.Clear();
    for (int i = 0; i < Count(); ++i) {
        std::string s;
        WideStringToString(Get(i), codePage, s);
        strings.Add(std::move(s));
    }
}

// The update state changes while the count is still 0, so that the list's
// Changing and Changed are told.
void TWideStrings::BeginUpdate() {
    if (updateCount_ == 0)
        SetUpdateState(true);
    ++updateCount_;
}

void TWideStrings::EndUpdate() {
    // The count is checked first, so an EndUpdate without a matching BeginUpdate leaves the state
    // as it is.
    if (updateCount_ > 0 && --updateCount_ == 0)
        SetUpdateState(false);
}

void TWideStrings::ConfirmConversion(bool& allowed) {
    if (OnConfirmConversion)
        OnConfirmConversion(*this, allowed);
}

// The separator follows every item, the last one included.
WideString TWideStrings::GetSeparatedText(std::u16string_view separator) const {
    WideString r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        r += separator;
    }
    return r;
}

void TWideStrings::SetText(std::u16string_view text) {
    BeginUpdate();
    TScopeExit end([this] { EndUpdate(); });
    Clear();
    size_t start = 0;
    size_t i = 0;
    // LF, VT, FF, CR, U+2028 and U+2029 each end a line; CR followed by LF counts as one break.
    auto isBreak = [](char16_t c) {
        return c == 10 || c == 11 || c == 12 || c == 13 || c == 0x2028 || c == 0x2029;
    };
    while (i < text.size()) {
        if (isBreak(text[i])) {
            Add(WideString(text.substr(start, i - start)));
            if (text[i] == 13 && i + 1 < text.size() && text[i + 1] == 10)
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text ending in a break adds no empty last line: "a\r\nb\n" gives "a" and "b", while "a\n\nb"
    // gives "a", an empty string and "b".
    if (start < text.size())
        Add(WideString(text.substr(start)));
}

void TWideStrings::SaveToBytes(std::string& out) {
    const WideString text = Text();
    // The 8-bit form is kept if it decodes back to the same text, or if OnConfirmConversion leaves
    // allowed true. Otherwise out is overwritten with UTF-16LE behind the FF FE byte order mark.
    if (!SaveUnicode) {
        const unsigned codePage = CodePageFromLocale(language_);
        WideStringToString(text, codePage, out);
        WideString back;
        StringToWideString(out, codePage, back);
        bool allowed = true;
        if (back != text)
            ConfirmConversion(allowed);
        if (allowed)
            return;
    }
    out = "\xFF\xFE";
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
}

void TWideStrings::SaveToStream(TStream& stream) {
    std::string bytes;
    SaveToBytes(bytes);
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TWideStrings::SaveToFile(std::string_view fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TWideStrings::LoadFromStream(TStream& stream) {
    std::string bytes;
    char buffer[65536];
    for (int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(n));
    LoadFromBytes(bytes);
}

void TWideStrings::LoadFromFile(std::string_view fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream);
}

// FF FE is read as little-endian UTF-16 and FE FF as big-endian. A trailing odd byte is dropped,
// and anything without a mark is read as UTF-8.
void TWideStrings::LoadFromBytes(std::string_view bytes) {
    WideString text;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    } else if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1]));
    } else {
        text = Utf8ToUtf16(bytes);
    }
    SetText(text);
}

// allowEnd lets Insert use Count itself to append.
void TWideStringList::CheckIndex(int index, bool allowEnd) const {
    if (index < 0 || index > Count() || (!allowEnd && index == Count()))
        throw EListError(Format("List index out of bounds (%d)", {index}));
}

// Events are held back while the update count is above zero, so a batch raises one Changing and
// one Changed through SetUpdateState.
void TWideStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(*this);
}

void TWideStringList::Changed() {
    if (UpdateCount() == 0 && OnChange)
        OnChange(*this);
}

void TWideStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

// Empty strings skip normalization; every other string is stored in the list's NormalizationForm.
WideString TWideStringList::Prepared(const WideString& s) const {
    return s.empty() ? s : WideNormalize(s, NormalizationForm);
}

const WideString& TWideStringList::Get(int index) const {
    CheckIndex(index, false);
    return items_[size_t(index)].Text;
}

// Sorted lists refuse Put and Insert, since a string placed by index could break the order.
void TWideStringList::Put(int index, const WideString& s) {
    if (sorted_)
        throw EListError("Operation not allowed on sorted list");
    CheckIndex(index, false);
    WideString text = Prepared(s);
    Changing();
    items_[size_t(index)].Text = std::move(text);
    Changed();
}

TObject* TWideStringList::GetObject(int index) const {
    CheckIndex(index, false);
    return items_[size_t(index)].Object;
}

void TWideStringList::PutObject(int index, TObject* object) {
    CheckIndex(index, false);
    Changing();
    items_[size_t(index)].Object = object;
    Changed();
}

void TWideStringList::Insert(int index, const WideString& s) {
    if (sorted_)
        throw EListError("Operation not allowed on sorted list");
    CheckIndex(index, true);
    WideString text = Prepared(s);
    Changing();
    items_.insert(items_.begin() + index, TItem{std::move(text), nullptr});
    Changed();
}

void TWideStringList::Delete(int index) {
    CheckIndex(index, false);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TWideStringList::Clear() {
    if (items_.empty())
        return;
    Changing();
    items_.clear();
    Changed();
}

int TWideStringList::Add(const WideString& s) {
    WideString text = Prepared(s);
    int index = Count();
    // On a sorted list, Find sets index to the place the text belongs. dupIgnore returns the
    // existing index without adding, dupError throws, and dupAccept inserts there. An unsorted
    // list appends at Count.
    if (sorted_ && Find(text, index)) {
        if (Duplicates == TDuplicates::dupIgnore)
            return index;
        if (Duplicates == TDuplicates::dupError)
            throw EListError("String list does not allow duplicates");
    }
    Changing();
    items_.insert(items_.begin() + index, TItem{std::move(text), nullptr});
    Changed();
    return index;
}

void TWideStringList::Exchange(int index1, int index2) {
    CheckIndex(index1, false);
    CheckIndex(index2, false);
    Changing();
    std::swap(items_[size_t(index1)], items_[size_t(index2)]);
    Changed();
}

// A capacity below Count is ignored; one equal to Count releases spare room.
void TWideStringList::SetCapacity(int value) {
    if (value > Count())
        items_.reserve(size_t(value));
    else if (value == Count())
        items_.shrink_to_fit();
}

// A sorted list is sorted again because the order depends on the language's comparison.
void TWideStringList::SetLanguage(uint32_t value) {
    if (value == Language())
        return;
    TWideStrings::SetLanguage(value);
    if (sorted_)
        SortItems();
}

int TWideStringList::IndexOf(const WideString& s) const {
    if (!sorted_)
        return TWideStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

// Find compares with the same language as SortItems, so the search agrees with the stored order.
bool TWideStringList::Find(const WideString& s, int& index) const {
    const uint32_t language = Language();
    return FindInSorted(
        Count(), Duplicates == TDuplicates::dupAccept,
        [&](int i) { return WideCompareText(items_[size_t(i)].Text, s, language); }, index);
}

void TWideStringList::SortItems() {
    if (Count() < 2)
        return;
    Changing();
    const uint32_t language = Language();
    // stable_sort keeps strings that compare equal in their previous relative order.
    std::stable_sort(items_.begin(), items_.end(), [language](const TItem& a, const TItem& b) {
        return WideCompareText(a.Text, b.Text, language) < 0;
    });
    Changed();
}

void TWideStringList::Sort() {
    if (!sorted_)
        SortItems();
}

// Sorting happens before the flag is set. Turning sorting off keeps the current order.
void TWideStringList::SetSorted(bool value) {
    if (value && !sorted_)
        SortItems();
    sorted_ = value;
}
