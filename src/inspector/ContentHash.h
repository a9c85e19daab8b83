// A fingerprint of a file's bytes, taken as they pass by in pieces of any size: the same
// bytes give the same value however they are cut, and nearly any change gives another.
// Not a defence against anyone who means to collide it: it tells whether a database on the
// card is still the one this program read or wrote there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class TContentHash {
public:
    void Add(std::string_view bytes);
    // The bytes added so far, their count with them.
    uint64_t Value() const;

private:
    void Mix(uint64_t word);

    uint64_t h_ = 0x243F6A8885A308D3ULL;
    uint64_t length_ = 0;
    uint64_t pending_ = 0; // the bytes of an unfinished word, the first in the lowest byte
    unsigned pendingBytes_ = 0;
};

// A database file as it was seen: whether it was there, its size and its fingerprint.
struct TDatabasePrint {
    bool Exists = false;
    uint64_t Size = 0;
    uint64_t Hash = 0;
    bool operator==(const TDatabasePrint&) const = default;
};
