// The chosen lines of a list view, a bit a line, as the window's list boxes hold them:
// handing a choice over costs a word per 64 lines however many lines are chosen, where a
// set of line numbers cost a node per chosen line each time a command began. It reads as
// an ordered set of line numbers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

class TLineSelection {
public:
    using TWords = std::vector<uint64_t>;

    TLineSelection() = default;
    TLineSelection(std::initializer_list<int> lines) {
        for (int line : lines)
            insert(line);
    }
    template <class It> TLineSelection(It first, It last) {
        for (; first != last; ++first)
            insert(*first);
    }
    // Bit i of word w is line 64 * w + i.
    static TLineSelection FromWords(TWords words) {
        TLineSelection s;
        s.words_ = std::move(words);
        for (uint64_t w : s.words_)
            s.count_ += static_cast<size_t>(std::popcount(w));
        return s;
    }
    const TWords& Words() const { return words_; }

    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    size_t count(int line) const {
        if (line < 0 || static_cast<size_t>(line) / 64 >= words_.size())
            return 0;
        return (words_[static_cast<size_t>(line) / 64] >> (static_cast<unsigned>(line) % 64)) & 1;
    }
    // A negative line is no line and is left out.
    void insert(int line) {
        if (line < 0)
            return;
        const size_t w = static_cast<size_t>(line) / 64;
        if (w >= words_.size())
            words_.resize(w + 1, 0);
        const uint64_t bit = uint64_t{1} << (static_cast<unsigned>(line) % 64);
        if (!(words_[w] & bit)) {
            words_[w] |= bit;
            ++count_;
        }
    }
    void erase(int line) {
        if (count(line)) {
            words_[static_cast<size_t>(line) / 64] &=
                ~(uint64_t{1} << (static_cast<unsigned>(line) % 64));
            --count_;
        }
    }
    void clear() {
        words_.clear();
        count_ = 0;
    }
    // Lines first to last, both included.
    void InsertRange(int first, int last);
    // Leaves out every line at or past `lines`.
    void KeepBelow(int lines);
    // Every line below `lines` that was not chosen is, and every one that was is not.
    void Invert(int lines);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;
        const_iterator() = default;
        const_iterator(const TWords* words, size_t w) : words_(words), w_(w) {
            bits_ = w_ < words_->size() ? (*words_)[w_] : 0;
            Settle();
        }
        int operator*() const { return static_cast<int>(w_ * 64) + std::countr_zero(bits_); }
        const_iterator& operator++() {
            bits_ &= bits_ - 1;
            Settle();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return w_ == o.w_ && bits_ == o.bits_; }

    private:
        void Settle() {
            while (bits_ == 0 && w_ < words_->size()) {
                if (++w_ < words_->size())
                    bits_ = (*words_)[w_];
            }
        }
        const TWords* words_ = nullptr;
        size_t w_ = 0;
        uint64_t bits_ = 0;
    };
    const_iterator begin() const { return {&words_, 0}; }
    const_iterator end() const { return {&words_, words_.size()}; }

    // The same lines chosen (the words' lengths aside).
    bool operator==(const TLineSelection& other) const;

private:
    TWords words_;
    size_t count_ = 0;
};
