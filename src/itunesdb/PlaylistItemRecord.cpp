#include "PlaylistItemRecord.h"

#include "DbBytes.h"

#include <chrono>
#include <mutex>

namespace {

std::mutex randomLock;

TItemRandom& RandomEngine() {
    static TItemRandom engine(
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    return engine;
}

} // namespace

TItemRandom::TItemRandom(uint64_t seed) : x_(static_cast<uint32_t>(seed % Modulus)) {
    if (x_ == 0)
        x_ = 1;
}

uint8_t TItemRandom::Byte() {
    // The draws of a byte 0 to 254 that land in the last, partial share of the range
    // are drawn again, so that every byte is as likely as every other.
    constexpr uint32_t range = Modulus - 2; // the draws are 1 to Modulus - 1
    constexpr uint32_t scaling = range / 255;
    constexpr uint32_t past = 255 * scaling;
    uint32_t draw;
    do {
        // Modulo 2^31 - 1 without a division: the high bits fold onto the low ones.
        const uint64_t product = uint64_t{Multiplier} * x_;
        uint32_t next = static_cast<uint32_t>((product & Modulus) + (product >> 31));
        if (next >= Modulus)
            next -= Modulus;
        x_ = next;
        draw = x_ - 1;
    } while (draw >= past);
    return static_cast<uint8_t>(draw / scaling);
}

uint8_t TPlaylistItemRecord::RandomByte() {
    std::lock_guard guard(randomLock);
    return RandomEngine().Byte();
}

void TPlaylistItemRecord::RandomBytes(uint8_t* out, size_t count) {
    std::lock_guard guard(randomLock);
    TItemRandom& engine = RandomEngine();
    for (size_t i = 0; i < count; ++i)
        out[i] = engine.Byte();
}

void TPlaylistItemRecord::Write(char* rec, int32_t trackId, const uint8_t random[2]) {
    using namespace DbBytes;
    Clear(rec, Length);
    PutTag(rec, Tag);
    Put32(rec, Field::HeaderLength, Length);
    Put32(rec, Field::TotalLength, TotalLength);
    Put32(rec, Field::DataRecordCount, 1);
    PutByte(rec, Field::Random, random[0]);
    PutByte(rec, Field::Random + 1, random[1]);
    Put32(rec, Field::TrackId, static_cast<uint32_t>(trackId));
    Put32(rec, Field::Time, 0xBFA7EAE1);
}

void TPlaylistItemRecord::Write(char* rec, int32_t trackId) {
    uint8_t random[2];
    RandomBytes(random, 2);
    Write(rec, trackId, random);
}

std::string TPlaylistItemRecord::Build(int32_t trackId) {
    return DbBytes::Built(Length, [&](char* rec) { Write(rec, trackId); });
}

std::optional<int32_t> TPlaylistItemRecord::Parse(std::string_view bytes) {
    using namespace DbBytes;
    if (!HasRecord(bytes, Tag, Length))
        return std::nullopt;
    return static_cast<int32_t>(Get32(bytes, Field::TrackId));
}
