/*
 * Holds the bytes of a tag, either as its own string or as a view into bytes kept alive by an
 * owner, and copies them into its own string on the first write. Frame brackets limit reads to one
 * frame and check that a written frame has its declared size; only one bracket may be open at a
 * time. Encoding state is a source (the frame's encoding), a set of allowed encodings and a
 * destination chosen from them; string readers convert from source to destination and
 * WriteStringEnc does the same before writing. Free functions undo and apply unsynchronisation and
 * convert string pairs.
 */
#include "BvID3Stream.h"

#include "BvUnicode.h"
#include "TextCodec.h"

#include <algorithm>
#include <cstring>

// Drops each zero byte that follows 0xFF. previousFF carries across calls so a buffer split
// between FF and 00 still decodes. Example: FF 00 E0 gives FF E0; FF 00 00 gives FF 00, since the
// second zero follows a zero.
std::string UnsyncDecode(std::string_view bytes, bool& previousFF) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        if (!(previousFF && b == 0))
            out += c;
        previousFF = b == 0xFF;
    }
    return out;
}

// Adds a zero after 0xFF when the next byte is zero or has its top three bits set. Example: FF E0
// gives FF 00 E0, FF 00 gives FF 00 00.
std::string UnsyncEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (uint8_t(bytes[i]) == 0xFF && i + 1 < bytes.size() &&
            (bytes[i + 1] == 0 || (uint8_t(bytes[i + 1]) & 0xE0) == 0xE0))
            out += '\0';
    }
    // A final 0xFF would join the next frame's first byte into a false sync.
    if (!bytes.empty() && uint8_t(bytes.back()) == 0xFF)
        out += '\0';
    return out;
}

void TBvID3Stream::Assign(std::string bytes) {
    // Takes the string's bytes and drops any owner of an earlier view.
    data_ = std::move(bytes);
    owner_.reset();
    Owned();
    position_ = 0;
    // New contents start outside any frame, also after a frame reader failed.
    readingFrame_ = writingFrame_ = false;
}

// Nothing is copied: the shared owner keeps the bytes alive while the stream and the views
// ReadView returns point into them.
void TBvID3Stream::AssignView(std::string_view bytes, std::shared_ptr<const void> owner) {
    data_.clear();
    owner_ = std::move(owner);
    bytes_ = bytes.data();
    size_ = int64_t(bytes.size());
    position_ = 0;
    // New contents start outside any frame, also after a frame reader failed.
    readingFrame_ = writingFrame_ = false;
}

void TBvID3Stream::Clear() {
    data_.clear();
    owner_.reset();
    Owned();
    position_ = 0;
    readingFrame_ = writingFrame_ = false;
}

// Reads stop at the frame end while a frame bracket is open. Example: frame at 10 of size 5,
// position 13, ReadView(4) returns 2 bytes; at or past the limit it returns nothing and the
// position stays.
std::string_view TBvID3Stream::ReadView(int64_t count) {
    int64_t limit = Size();
    if (readingFrame_)
        limit = std::min(limit, frameStart_ + frameSize_);
    const int64_t n = std::min(count, limit - position_);
    if (n <= 0)
        return {};
    const std::string_view view(bytes_ + position_, size_t(n));
    position_ += n;
    return view;
}

// Returns the bytes actually copied, fewer at a frame or stream end; the fixed-size readers below
// start from zeroed buffers so a short read yields zeros.
int64_t TBvID3Stream::Read(void* buffer, int64_t count) {
    const std::string_view view = ReadView(count);
    if (!view.empty())
        std::memcpy(buffer, view.data(), view.size());
    return int64_t(view.size());
}

void TBvID3Stream::Write(const void* buffer, int64_t count) {
    if (count <= 0)
        return;
    // Writing goes to the stream's own copy.
    if (bytes_ != data_.data()) {
        data_.assign(bytes_, size_t(size_));
        owner_.reset();
    }
    // A position moved past the end is reached by filling the gap with zeros. Writes are not
    // limited by the frame bracket; only EndWriteFrame checks the size.
    if (position_ > int64_t(data_.size()))
        data_.resize(size_t(position_), '\0');
    const size_t at = size_t(position_);
    if (at + size_t(count) > data_.size())
        data_.resize(at + size_t(count));
    std::memcpy(data_.data() + at, buffer, size_t(count));
    Owned();
    position_ += count;
}

void TBvID3Stream::BeginReadFrame(int64_t size) {
    // Brackets do not nest, and a read bracket cannot open while a write bracket is.
    if (readingFrame_ || writingFrame_)
        throw EBvID3Error("Already reading/writing frame");
    frameStart_ = position_;
    frameSize_ = size < 0 ? 0 : size;
    readingFrame_ = true;
}

void TBvID3Stream::EndReadFrame() {
    if (!readingFrame_)
        throw EBvID3Error("Not reading frame");
    // The position jumps to the frame end whatever the reader consumed, so unread trailing bytes
    // are skipped and the next frame starts in place.
    position_ = frameStart_ + frameSize_;
    readingFrame_ = false;
}

void TBvID3Stream::BeginWriteFrame(int64_t size) {
    if (readingFrame_ || writingFrame_)
        throw EBvID3Error("Already reading/writing frame");
    frameStart_ = position_;
    frameSize_ = size;
    writingFrame_ = true;
}

void TBvID3Stream::EndWriteFrame() {
    if (!writingFrame_)
        throw EBvID3Error("Not writing frame");
    // Cleared before the size check, so a failed frame still lets a new bracket begin. Example:
    // declared 20, wrote 18, throws.
    writingFrame_ = false;
    if (position_ - frameStart_ != frameSize_)
        throw EBvID3Error("Frame size differs from actually amount of data written");
    position_ = frameStart_ + frameSize_;
}

int64_t TBvID3Stream::BytesLeft() const {
    // Negative when the position lies past the frame or stream end.
    return readingFrame_ ? frameStart_ + frameSize_ - position_ : Size() - position_;
}

bool TBvID3Stream::CanRead(int64_t count) const {
    if (writingFrame_)
        throw EBvID3Error("Cannot call CanRead while writing");
    const int64_t left = BytesLeft();
    // A count of zero is true even at the end; a negative remainder is always false.
    return left >= 0 && count <= left;
}

uint8_t TBvID3Stream::ReadByte() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

uint32_t TBvID3Stream::ReadBE32() {
    uint8_t b[4] = {};
    Read(b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

uint32_t TBvID3Stream::ReadBE24() {
    uint8_t b[3] = {};
    Read(b, 3);
    return (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2];
}

uint16_t TBvID3Stream::ReadBE16() {
    uint8_t b[2] = {};
    Read(b, 2);
    return uint16_t((b[0] << 8) | b[1]);
}

uint32_t TBvID3Stream::ReadCounter() {
    // Only a counter of exactly four bytes is read; any other length gives 0 and reads nothing.
    return BytesLeft() == 4 ? ReadBE32() : 0;
}

uint64_t TBvID3Stream::ReadSyncSafe(int bytes) {
    uint64_t value = 0;
    // Seven bits per byte, the top bit dropped. Example: 00 00 02 01 gives 257.
    for (int i = 0; i < bytes; ++i)
        value = (value << 7) | (ReadByte() & 0x7F);
    return value;
}

void TBvID3Stream::WriteBE32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Write(b, 4);
}

void TBvID3Stream::WriteBE24(uint32_t v) {
    // 2.2 sizes have three bytes, so values above 0xFFFFFF are refused.
    if (v > 0xFFFFFF)
        throw EBvID3Error("Cannot write value in v2.2; too big");
    const uint8_t b[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Write(b, 3);
}

void TBvID3Stream::WriteBE16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    Write(b, 2);
}

void TBvID3Stream::WriteSyncSafe(uint64_t value, int bytes) {
    // Only the low 7*bytes bits are written. Example: 257 in four bytes gives 00 00 02 01.
    for (int i = bytes - 1; i >= 0; --i)
        WriteByte(uint8_t((value >> (7 * i)) & 0x7F));
}

void TBvID3Stream::SetSourceEncoding(TBvID3Encoding e) {
    source_ = e;
    ChooseDestination();
}

void TBvID3Stream::SetAllowedEncodings(uint8_t allowed) {
    allowed_ = allowed;
    ChooseDestination();
}

void TBvID3Stream::CopyEncodings(const TBvID3Stream& other) {
    allowed_ = other.allowed_;
    source_ = other.source_;
    dest_ = other.dest_;
}

void TBvID3Stream::ChooseDestination() {
    // The source is kept when allowed; otherwise the first allowed of UTF-16, UTF-16BE, UTF-8,
    // Latin-1 wins, each encoding's value being its bit. Example: source UTF-8 with Latin-1 and
    // UTF-16 allowed gives UTF-16.
    if (allowed_ == 0)
        throw EBvID3Error("FAllowedEncodings is empty");
    if (allowed_ & (1u << source_)) {
        dest_ = source_;
        return;
    }
    for (TBvID3Encoding e : {ienUTF_16, ienUTF_16BE, ienUTF_8, ienISO_8859_1})
        if (allowed_ & (1u << e)) {
            dest_ = e;
            return;
        }
    throw EBvID3Error("Could not find allowable encoding");
}

TBvID3Encoding TBvID3Stream::ReadEncoding() {
    // Returns the destination, not the byte read, so the frame keeps its text in the form the
    // strings are converted to; values above 3 throw.
    const uint8_t e = ReadByte();
    if (e > 3)
        throw EBvID3Error("Unknown encoding");
    SetSourceEncoding(TBvID3Encoding(e));
    return dest_;
}

namespace {

// Bytes up to the first zero byte or the end of what may be read, where the stream holds them.
std::string_view ReadZeroTerminated(TBvID3Stream& s, int64_t& consumed) {
    // A position past the end is clamped, so the result is empty and consumed 0. The view points
    // into the stream's bytes; consumed counts the zero byte when one is found.
    const int64_t left = std::max<int64_t>(0, s.BytesLeft());
    const char* start = s.Data() + std::min(s.Position(), s.Size());
    const int64_t avail = std::min(left, s.Size() - std::min(s.Position(), s.Size()));
    const void* zero = std::memchr(start, 0, size_t(avail));
    const int64_t n = zero ? static_cast<const char*>(zero) - start : avail;
    const std::string_view text(start, size_t(n));
    consumed = n + (zero ? 1 : 0);
    s.Seek(s.Position() + consumed);
    return text;
}

// Whole units up to the first zero unit (which is consumed) or the end of what may be read;
// ascii tells whether every unit was below 0x80.
std::u16string ReadUnits(TBvID3Stream& s, bool bigEndian, int64_t& consumed, bool& ascii) {
    // A trailing odd byte is never read. Example: little-endian 41 00 42 00 00 00 gives "AB" and
    // adds 6 to consumed.
    const int64_t from = std::min(s.Position(), s.Size());
    const int64_t avail = std::min(std::max<int64_t>(0, s.BytesLeft()), s.Size() - from);
    const auto* p = reinterpret_cast<const uint8_t*>(s.Data() + from);
    const int64_t units = avail / 2;
    int64_t length = 0;
    while (length < units && (p[2 * length] | p[2 * length + 1]) != 0)
        ++length;
    std::u16string text(size_t(length), u'\0');
    const int hi = bigEndian ? 0 : 1;
    char16_t all = 0;
    for (int64_t i = 0; i < length; ++i) {
        const char16_t unit = char16_t((p[2 * i + hi] << 8) | p[2 * i + 1 - hi]);
        text[size_t(i)] = unit;
        all |= unit;
    }
    ascii = all < 0x80;
    // The zero unit is counted only when one was found before the end.
    const int64_t taken = 2 * (length < units ? length + 1 : length);
    if (taken > 0) {
        consumed += taken;
        s.Seek(from + taken);
    }
    return text;
}

// The byte order of UTF-16 text that came without a mark, told from where its zero
// bytes sit: Latin text has them all in the high byte of each unit, which is the
// second byte little-endian and the first big-endian. Little-endian when unclear,
// as most writers that drop the mark write it so.
bool LooksBigEndian(const TBvID3Stream& s) {
    // Example: "A" as 41 00 counts a zero second byte and reads little-endian; 00 41 reads
    // big-endian; a tie reads little-endian.
    const int64_t from = std::min(s.Position(), s.Size());
    const int64_t avail = std::min(std::max<int64_t>(0, s.BytesLeft()), s.Size() - from);
    const auto* p = reinterpret_cast<const uint8_t*>(s.Data() + from);
    int64_t zeroFirst = 0, zeroSecond = 0;
    for (int64_t i = 0; i + 1 < avail; i += 2) {
        if (p[i] == 0 && p[i + 1] == 0)
            break;
        zeroFirst += p[i] == 0;
        zeroSecond += p[i + 1] == 0;
    }
    return zeroFirst > zeroSecond;
}

} // namespace

// Returns the bytes consumed, mark and terminator included. The pair is filled in source form and
// then converted to the destination form.
int64_t TBvID3Stream::ReadStringEnc(TBvID3StringPair& pair) {
    int64_t consumed = 0;
    // Unicode text of ASCII characters alone is its own UTF-8: it is not converted back.
    bool ascii = false;
    pair = {};
    switch (source_) {
    case ienISO_8859_1:
        pair.Ansi = Latin1ToUtf8(ReadZeroTerminated(*this, consumed));
        break;
    case ienUTF_16: {
        // Fewer than two bytes left give an empty string and 0 consumed.
        if (!CanRead(2))
            break;
        uint8_t bom[2];
        Read(bom, 2);
        consumed = 2;
        if (bom[0] == 0xFF && bom[1] == 0xFE) {
            pair.Wide = ReadUnits(*this, false, consumed, ascii);
        } else if (bom[0] == 0xFE && bom[1] == 0xFF) {
            pair.Wide = ReadUnits(*this, true, consumed, ascii);
        } else {
            // No mark: those two bytes are the first character.
            Seek(Position() - 2);
            consumed = 0;
            pair.Wide = ReadUnits(*this, LooksBigEndian(*this), consumed, ascii);
        }
        break;
    }
    case ienUTF_16BE:
        pair.Wide = ReadUnits(*this, true, consumed, ascii);
        break;
    case ienUTF_8: {
        const std::string_view bytes = ReadZeroTerminated(*this, consumed);
        ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; });
        if (ascii) {
            // Copied a unit at a time into place: an assign from other characters would
            // build a string of its own first.
            pair.Wide.resize(bytes.size());
            for (size_t i = 0; i < bytes.size(); ++i)
                pair.Wide[i] = char16_t(bytes[i]);
        } else {
            pair.Wide = UTF8ToWideString(bytes);
        }
        break;
    }
    }
    // Every unit fits one byte here, so Ansi is filled directly instead of through a UTF-8
    // conversion.
    if (ascii && dest_ == ienISO_8859_1) {
        pair.Ansi.resize(pair.Wide.size());
        for (size_t i = 0; i < pair.Wide.size(); ++i)
            pair.Ansi[i] = char(pair.Wide[i]);
    } else {
        ConvertPair(pair, source_, dest_);
    }
    return consumed;
}

void TBvID3Stream::ReadTwoStrings(TBvID3StringPair& first, TBvID3StringPair& second) {
    ReadStringEnc(first);
    second = {};
    // The second string is read only when a terminator's worth of bytes remains, two for UTF-16;
    // otherwise it stays empty but goes through the same conversion.
    const int need = source_ == ienUTF_16 || source_ == ienUTF_16BE ? 2 : 1;
    if (CanRead(need))
        ReadStringEnc(second);
    else
        ConvertPair(second, source_, dest_);
}

std::string TBvID3Stream::ReadIsoString() {
    int64_t consumed = 0;
    return Latin1ToUtf8(ReadZeroTerminated(*this, consumed));
}

std::string TBvID3Stream::ReadLanguage() {
    // Fewer than three bytes read nothing and give an empty string.
    if (!CanRead(3))
        return std::string();
    char b[3];
    Read(b, 3);
    return Latin1ToUtf8(std::string_view(b, 3));
}

void TBvID3Stream::WriteEncoding() {
    // The destination byte matches what WriteStringEnc writes, so SetSourceEncoding must have
    // chosen it first, as Write does.
    WriteByte(uint8_t(dest_));
}

void TBvID3Stream::WriteStringEnc(const TBvID3StringPair& original) {
    // No terminator is written here; callers add WriteTerminator. UTF-16 is always written
    // little-endian after the mark FF FE, as EncodedLength counts.
    TBvID3StringPair pair = original;
    ConvertPair(pair, source_, dest_);
    switch (dest_) {
    case ienISO_8859_1:
        Write(Utf8ToSingleByte(pair.Ansi, TCodePage::Latin1));
        break;
    case ienUTF_16:
        WriteByte(0xFF);
        WriteByte(0xFE);
        for (char16_t c : pair.Wide) {
            WriteByte(uint8_t(c));
            WriteByte(uint8_t(c >> 8));
        }
        break;
    case ienUTF_16BE:
        for (char16_t c : pair.Wide)
            WriteBE16(c);
        break;
    case ienUTF_8:
        Write(WideStringToUTF8(pair.Wide));
        break;
    }
}

void TBvID3Stream::WriteTerminator() {
    WriteByte(0);
    // One zero byte for Latin-1 and UTF-8, two for the UTF-16 forms, as TerminatorLength gives.
    if (TerminatorLength(dest_) == 2)
        WriteByte(0);
}

void TBvID3Stream::WriteIsoString(std::string_view text, bool terminate) {
    // Unterminated writes serve the 2.2 image format and a picture link, which end at a fixed
    // length or the frame end.
    Write(Utf8ToSingleByte(text, TCodePage::Latin1));
    if (terminate)
        WriteByte(0);
}

void TBvID3Stream::WriteLanguage(std::string_view language) {
    const std::string bytes = Utf8ToSingleByte(language, TCodePage::Latin1);
    // The code must be exactly three bytes after Latin-1 conversion.
    if (bytes.size() != 3)
        throw EBvID3Error("Language is not of length 3");
    Write(bytes);
}

void ConvertPair(TBvID3StringPair& pair, TBvID3Encoding from, TBvID3Encoding to) {
    // Ansi holds the text for Latin-1 and Wide for every Unicode form, so between Unicode
    // encodings nothing changes; otherwise the side for the target is filled from the other.
    // Values above UTF-8 throw.
    if (from > ienUTF_8 || to > ienUTF_8)
        throw EBvID3Error("Unknown encoding");
    if (from == to || (IsUnicodeEncoding(from) && IsUnicodeEncoding(to)))
        return;
    if (from == ienISO_8859_1)
        pair.Wide = Utf8ToUtf16(pair.Ansi);
    else
        pair.Ansi = Utf16ToUtf8(pair.Wide);
}

int64_t EncodedLength(const TBvID3StringPair& pair, TBvID3Encoding e) {
    // The terminator is not counted; UTF-16 adds 2 for its mark. Example: "AB" counts 6 in UTF-16
    // and 4 in UTF-16BE.
    switch (e) {
    case ienISO_8859_1:
        return int64_t(Utf8ToSingleByte(pair.Ansi, TCodePage::Latin1).size());
    case ienUTF_16:
        return 2 * int64_t(pair.Wide.size()) + 2;
    case ienUTF_16BE:
        return 2 * int64_t(pair.Wide.size());
    case ienUTF_8:
        return int64_t(WideStringToUTF8(pair.Wide).size());
    }
    throw EBvID3Error("Unknown encoding");
}
