/*
 * Packs the bytes into 64-bit words, first byte lowest, and mixes each into h_; a tail of under
 * eight bytes waits in pending_ until the next Add completes it, so where the pieces are cut
 * changes no word. Value folds in the tail and length_ without changing the state, so it can be
 * read between pieces.
 */
#include "ContentHash.h"

#include <bit>
#include <cstring>

void TContentHash::Mix(uint64_t word) {
    word *= 0x87C37B91114253D5ULL;
    word = std::rotl(word, 31);
    word *= 0x4CF5AD432745937FULL;
    h_ ^= word;
    h_ = std::rotl(h_, 27) * 5 + 0x52DCE729;
}

void TContentHash::Add(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    length_ += n;
    // The word the last piece left unfinished is completed first.
    while (pendingBytes_ > 0 && n > 0) {
        pending_ |= uint64_t{*p++} << (8 * pendingBytes_);
        --n;
        if (++pendingBytes_ == 8) {
            Mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word = 0;
        // Built from p[7] down, p[0] lands in the lowest byte, the same order pending_ uses.
        for (int i = 7; i >= 0; --i)
            word = word << 8 | p[i];
        Mix(word);
    }
    for (size_t i = 0; i < n; ++i)
        pending_ |= uint64_t{p[i]} << (8 * pendingBytes_++);
}

uint64_t TContentHash::Value() const {
    uint64_t h = h_ ^ (pending_ * 0x9E3779B97F4A7C15ULL) ^ length_;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}
