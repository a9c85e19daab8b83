/*
 * Holds a set of selected line numbers as bits in 64-bit words, with count_ kept equal to the
 * number of set bits. Words past the end of words_ count as zeros, so two selections with
 * different word counts can still be equal.
 */
#include "LineSelection.h"

#include <algorithm>

void TLineSelection::InsertRange(int first, int last) {
    // A negative first is clamped to 0; a range that ends before it adds nothing.
    first = std::max(first, 0);
    if (last < first)
        return;
    const size_t lastWord = static_cast<size_t>(last) / 64;
    if (lastWord >= words_.size())
        words_.resize(lastWord + 1, 0);
    for (size_t w = static_cast<size_t>(first) / 64; w <= lastWord; ++w) {
        const int base = static_cast<int>(w * 64);
        const unsigned lo = static_cast<unsigned>(std::max(first - base, 0));
        const unsigned hi = static_cast<unsigned>(std::min(last - base, 63));
        // For first 70 and last 130, word 1 gets bits 6 to 63 and word 2 gets bits 0 to 2. The
        // case hi == 63 is separate because shifting by 64 is undefined.
        const uint64_t mask =
            (hi == 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1) & ~((uint64_t{1} << lo) - 1);
        // Only bits not already set are counted, so selecting a line twice does not count it
        // twice.
        count_ += static_cast<size_t>(std::popcount(mask & ~words_[w]));
        words_[w] |= mask;
    }
}

void TLineSelection::KeepBelow(int lines) {
    if (lines <= 0) {
        clear();
        return;
    }
    // For 100 lines, two words are kept and the last one keeps bits 0 to 35.
    const size_t keep = (static_cast<size_t>(lines) + 63) / 64;
    if (words_.size() > keep)
        words_.resize(keep);
    if (lines % 64 != 0 && words_.size() == keep)
        words_.back() &= (uint64_t{1} << (lines % 64)) - 1;
    count_ = 0;
    for (uint64_t w : words_)
        count_ += static_cast<size_t>(std::popcount(w));
}

void TLineSelection::Invert(int lines) {
    KeepBelow(lines);
    if (lines <= 0)
        return;
    // Grows to cover every line with zeros, so lines in missing words become selected after the
    // flip.
    words_.resize((static_cast<size_t>(lines) + 63) / 64, 0);
    for (uint64_t& w : words_)
        w = ~w;
    if (lines % 64 != 0)
        words_.back() &= (uint64_t{1} << (lines % 64)) - 1;
    count_ = static_cast<size_t>(lines) - count_;
}

bool TLineSelection::operator==(const TLineSelection& other) const {
    if (count_ != other.count_)
        return false;
    const size_t common = std::min(words_.size(), other.words_.size());
    if (!std::equal(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(common),
                    other.words_.begin()))
        return false;
    // The longer selection's extra words must all be zero for the two to be equal.
    const TWords& longer = words_.size() > common ? words_ : other.words_;
    return std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(common), longer.end(),
                       [](uint64_t w) { return w == 0; });
}
