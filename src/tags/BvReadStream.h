// The little the tag reader needs from a file: positioned reads and the size.
// Tests and the fuzz target read from bytes in memory; the components open
// files through OpenTagFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TBvReadStream {
public:
    virtual ~TBvReadStream() = default;
    // Reads up to count bytes at the position; returns how many came.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Moves to an absolute position (past the end is allowed; reads there give 0).
    virtual int64_t Seek(int64_t position) = 0;
    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    // The first offset at or after position that may hold a byte other than zero: past a
    // hole of a sparse file, the size when only a hole follows. A stream that cannot tell
    // returns the position itself.
    virtual int64_t NextData(int64_t position) { return position; }
    // The count bytes at position (fewer where the stream ends) where the stream already
    // holds them in memory, or may load them there, without a copy; an empty view when
    // it cannot. Valid until the next call on the stream. The position does not move.
    virtual std::string_view View(int64_t position, int64_t count) {
        (void)position, (void)count;
        return {};
    }
    // What keeps the bytes of the last View alive after the stream moves on or is gone, so
    // a reader may keep them without a copy; null when nothing does.
    virtual std::shared_ptr<const void> ViewOwner() const { return nullptr; }
};

// Bytes in memory; the caller keeps them alive.
class TBvBytesStream : public TBvReadStream {
public:
    explicit TBvBytesStream(std::string_view bytes) : bytes_(bytes) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t position) override;
    int64_t Position() const override { return position_; }
    int64_t Size() const override { return int64_t(bytes_.size()); }
    std::string_view View(int64_t position, int64_t count) override;
    // How many bytes were handed out, to show that a reader skips the audio.
    int64_t BytesRead() const { return bytesRead_; }

private:
    std::string_view bytes_;
    int64_t position_ = 0;
    int64_t bytesRead_ = 0;
};

// Opens a file for reading. The name is in the program's Windows form
// ("C:\music\a.mp3"). Raises EFOpenError when it cannot, and "... is not a file"
// for anything but a regular file (after following links), without blocking.
std::unique_ptr<TBvReadStream> OpenTagFile(const std::string& fileName);
