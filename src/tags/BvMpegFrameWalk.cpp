/*
 * Counts MPEG audio frames and their samples across a stream fed in blocks, to derive its playing
 * time. Positions are absolute stream offsets. Bytes a later block may still need are kept in a
 * carry buffer, which Get and FindFF read as if it came right before the block. A leading ID3v2
 * tag is skipped first. The walk then looks for a header confirmed by a second one a frame length
 * later, locks onto that stream and follows frame lengths, returning to scanning when a header
 * does not match. A first frame carrying a Xing, Info or VBRI header is not counted, and
 * Milliseconds turns the sample total into time.
 */
#include "BvMpegFrameWalk.h"

#include <algorithm>
#include <cstring>

namespace {

// Bitrates in kbps, one row per kind of stream, since Parse stores the entry as BitrateKbps.
// Indices 0 and 15 never reach the lookup.
const int Bitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
// Row by (MPEG-1 or not, layer field).
const int RowOf[2][4] = {{0, 4, 4, 3}, {0, 2, 1, 0}};
// Sample rates by version field and rate index. The row for version field 1 is all zero because
// Parse rejects that version before the lookup.
const int SampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// Reads a 28-bit size spread over four bytes of seven bits each, ignoring each top bit: bytes 00
// 00 02 01 give 2*128+1 = 257.
uint32_t SyncSafe(const uint8_t* p) {
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) |
           (uint32_t(p[2] & 0x7F) << 7) | uint32_t(p[3] & 0x7F);
}

} // namespace

bool TBvMpegFrameHeader::Parse(const uint8_t* h, bool* freeFormat) {
    // Only the first three bytes are examined. Members are written only on success, and freeFormat
    // is only ever set, so the caller has to clear it.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    // Bitrate index 0 gives no length to compute, so the header is reported as free format and
    // refused.
    if (bitrateIndex == 0) {
        if (freeFormat)
            *freeFormat = true;
        return false;
    }
    // An MPEG-1 header (version field 3) with layer field 1 selects row RowOf[1][1], which is 2.
    const int bitrate = Bitrates[RowOf[version == 3][layer]][bitrateIndex];
    const int rate = SampleRates[version][rateIndex];
    const int padding = (h[2] >> 1) & 1;
    VersionCode = version;
    LayerCode = layer;
    RateIndex = rateIndex;
    SampleRateHz = rate;
    BitrateKbps = bitrate;
    if (layer == 3) {
        Samples = 384;
        // The padding adds a whole four-byte slot: at 32 kbps and 32000 Hz, 12000*32/32000 = 12
        // slots, so 48 bytes, or 52 with padding.
        Length = (12000 * bitrate / rate + padding) * 4;
    } else if (layer == 2 || version == 3) {
        Samples = 1152;
        // Version field 3 with layer field 1, at 128 kbps and 44100 Hz: 144000*128/44100 truncates
        // to 417 bytes, or 418 with padding.
        Length = 144000 * bitrate / rate + padding;
    } else {
        Samples = 576;
        // Other versions with layer field 1, at 64 kbps and 22050 Hz: 72000*64/22050 truncates to
        // 208 bytes.
        Length = 72000 * bitrate / rate + padding;
    }
    return true;
}

bool TBvMpegFrameWalk::Get(uint64_t at, size_t n, uint8_t* out) const {
    const uint64_t carryEnd = carryStart_ + carry_.size();
    // Fails when any byte lies before the carry or past the block. The carry ends exactly where
    // the block begins, so every position in between is covered.
    if (at < carryStart_ || at + n > blockStart_ + blockSize_)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t p = at + i;
        out[i] = p < carryEnd ? carry_[size_t(p - carryStart_)] : block_[size_t(p - blockStart_)];
    }
    return true;
}

// Absolute position of the next 0xFF at or after from, searching the carry and then the block; the
// block's end when there is none.
uint64_t TBvMpegFrameWalk::FindFF(uint64_t from) const {
    const uint64_t carryEnd = carryStart_ + carry_.size();
    if (from < carryEnd) {
        const void* hit =
            std::memchr(carry_.data() + (from - carryStart_), 0xFF, size_t(carryEnd - from));
        if (hit)
            return carryStart_ + uint64_t(static_cast<const uint8_t*>(hit) - carry_.data());
        from = carryEnd;
    }
    const uint64_t end = blockStart_ + blockSize_;
    if (from >= end)
        return end;
    const void* hit = std::memchr(block_ + (from - blockStart_), 0xFF, size_t(end - from));
    return hit ? blockStart_ + uint64_t(static_cast<const uint8_t*>(hit) - block_) : end;
}

void TBvMpegFrameWalk::Count(const TBvMpegFrameHeader& h, uint64_t at, bool first) {
    if (first) {
        // The encoder's VBR header rides in a frame of its own that plays nothing.
        uint8_t mode = 0;
        // A failed read leaves mode at 0, which counts as not single channel.
        Get(at + 3, 1, &mode);
        const bool single = (mode >> 6) == 3;
        // The signature follows the side information, whose size depends on version and channel
        // mode: for MPEG-1 it is 36 bytes from the sync (stereo) or 21 (single channel), and for
        // the others 21 or 13.
        const uint64_t xing = at + (h.VersionCode == 3 ? (single ? 21 : 36) : (single ? 13 : 21));
        uint8_t sig[4];
        if ((Get(xing, 4, sig) &&
             (std::memcmp(sig, "Xing", 4) == 0 || std::memcmp(sig, "Info", 4) == 0)) ||
            (Get(at + 36, 4, sig) && std::memcmp(sig, "VBRI", 4) == 0))
            return;
    }
    ++frames_;
    samples_ += h.Samples;
}

void TBvMpegFrameWalk::Feed(const uint8_t* data, size_t size) {
    block_ = data;
    // The block continues where the carry ends, so absolute positions run on across calls.
    blockStart_ = carryStart_ + carry_.size();
    blockSize_ = size;
    const uint64_t end = blockStart_ + size;
    uint8_t h[4];
    for (;;) {
        if (state_ == TState::Start) {
            uint8_t tag[10];
            // The walk waits until ten bytes have arrived; in this state the whole input is
            // carried from position 0.
            if (!Get(0, 10, tag))
                break;
            // The audio search starts after the tag: its size field plus the 10-byte header, plus
            // 10 more when flag 0x10 marks a footer. A size of 257 puts the start at 267, or at
            // 277 with the footer.
            next_ = 0;
            // A tag ahead of the audio may hold anything, pictures with their own syncs.
            if (std::memcmp(tag, "ID3", 3) == 0 && tag[3] != 0xFF && tag[4] != 0xFF)
                next_ = 10 + uint64_t(SyncSafe(tag + 6)) + ((tag[5] & 0x10) ? 10 : 0);
            state_ = TState::Scan;
        }
        if (state_ == TState::Locked) {
            // Headers wholly inside the block: the stream's own kind, looked up by the
            // byte that holds the bitrate, the rate and the padding.
            if (next_ >= blockStart_) {
                // Locals, so the loop keeps them in registers.
                const uint8_t* const data = block_;
                // Frame lengths indexed by a header's third byte for the locked stream; 0 marks a
                // value that does not belong to it.
                const uint16_t* const lengths = lengths_;
                // The locked stream's second header byte with its lowest bit cleared, so frames
                // match whichever value that bit holds.
                const uint8_t byte1 = streamByte1_;
                const size_t last = blockSize_ >= 4 ? blockSize_ - 4 : 0;
                size_t at = size_t(next_ - blockStart_);
                int64_t frames = 0;
                // A header is taken here only when its first four bytes lie inside the block; a
                // header straddling the end goes through Get below.
                while (blockSize_ >= 4 && at <= last) {
                    const uint8_t* b = data + at;
                    const int length = lengths[b[2]];
                    if (b[0] != 0xFF || (b[1] & 0xFE) != byte1 || length == 0)
                        break;
                    ++frames;
                    at += size_t(length);
                }
                frames_ += frames;
                samples_ += frames * stream_.Samples;
                // next_ now points at the first header that did not match, or at one past the
                // block's fast range.
                next_ = blockStart_ + at;
            }
            // The due header is not complete yet; it stays in the carry, or lies ahead, for the
            // next block.
            if (next_ + 4 > end)
                break;
            TBvMpegFrameHeader frame;
            Get(next_, 4, h);
            // A header that straddles carry and block, or that stopped the fast loop, gets a full
            // parse to decide whether the stream goes on.
            if (frame.Parse(h) && frame.SameStream(stream_)) {
                Count(frame, next_, false);
                next_ += uint64_t(frame.Length);
                continue;
            }
            // Lost: what follows is searched as at the start, for a confirmed frame.
            state_ = TState::Scan;
        }
        // Scan.
        if (next_ < carryStart_)
            next_ = carryStart_;
        if (next_ >= end)
            break; // a tag's end still ahead
        const uint64_t p = FindFF(next_);
        next_ = p;
        // Fewer than four bytes follow the candidate: next_ stays on it, so the carry keeps it for
        // the next block.
        if (p + 4 > end)
            break;
        Get(p, 4, h);
        const uint8_t h1 = h[1];
        TBvMpegFrameHeader first;
        bool freeFormat = false;
        // Once locked, a valid header of another stream is treated like any other stray byte.
        if (!first.Parse(h, &freeFormat) || (locked_ && !first.SameStream(stream_))) {
            if (freeFormat && !locked_) {
                // A stray sync in other bytes looks free now and then; a stream of free
                // frames repeats its header (the padding bit aside).
                const uint32_t seen = (uint32_t(h[1]) << 16) | (uint32_t(h[2] & 0xFD) << 8) | h[3];
                // seen is bytes 1 to 3 with the padding bit of byte 2 masked out. Two candidates
                // in a row with equal values set the flag, which is never cleared.
                freeFormat_ = freeFormat_ || (freeHeader_ == seen);
                freeHeader_ = seen;
            }
            // Move one byte past the failed candidate.
            ++next_;
            continue;
        }
        const uint64_t q = p + uint64_t(first.Length);
        // q is where the next header must start. When it lies beyond the block, next_ stays on the
        // candidate, so the check repeats once more bytes arrive.
        if (q + 4 > end)
            break; // the confirmation comes with the next block
        Get(q, 4, h);
        TBvMpegFrameHeader second;
        // A sync pattern on its own is rejected unless a matching header follows exactly one frame
        // length later.
        if (!second.Parse(h) || !second.SameStream(first)) {
            ++next_;
            continue;
        }
        // Only the very first lock checks for a VBR header frame; after a relock the stream is
        // already known.
        const bool firstOfStream = !locked_;
        if (!locked_) {
            stream_ = first;
            streamByte1_ = h1 & 0xFE;
            // Built once per walk by parsing the locked second byte with every possible third
            // byte. The fourth byte plays no part in the length, so 0 serves there.
            for (int byte2 = 0; byte2 < 256; ++byte2) {
                const uint8_t probe[4] = {0xFF, uint8_t(h1), uint8_t(byte2), 0};
                TBvMpegFrameHeader other;
                lengths_[byte2] =
                    other.Parse(probe) && other.SameStream(stream_) ? uint16_t(other.Length) : 0;
            }
        }
        locked_ = true;
        Count(first, p, firstOfStream);
        next_ = q;
        state_ = TState::Locked;
    }
    // Keep what a later block may need: from the due header or the candidate on.
    // Into the spare buffer, which keeps its room from block to block.
    const uint64_t keep = state_ == TState::Start ? 0 : std::min(next_, end);
    // keep is 0 in the start state, so the tag check can still read position 0 once more bytes
    // come.
    spare_.resize(keep < end ? size_t(end - keep) : 0);
    if (!spare_.empty())
        Get(keep, spare_.size(), spare_.data());
    // The copy must come before the swap, because Get reads the old carry. After the swap the old
    // carry becomes the spare, so its capacity is reused next time.
    carry_.swap(spare_);
    carryStart_ = keep;
    block_ = nullptr;
    // Keeps Get covering the carry between calls; the next Feed recomputes the same value as
    // carryStart_ plus the carry's size.
    blockStart_ = end;
    blockSize_ = 0;
}

int64_t TBvMpegFrameWalk::Milliseconds() const {
    if (frames_ == 0 || stream_.SampleRateHz <= 0)
        return 0;
    // For example, 1000 frames of 1152 samples at 44100 Hz give 1152000*1000/44100, which
    // truncates to 26122 ms.
    return samples_ * 1000 / stream_.SampleRateHz;
}
