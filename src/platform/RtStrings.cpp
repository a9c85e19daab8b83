/*
 * Byte-string helpers for UTF-8 text, plus bounded readers for regular files. Case-insensitive
 * search (StrFind, StrReplace with rfIgnoreCase, and StrAfter through MatchLength) decodes both
 * strings into Units. Each Unit holds an upper-cased code point and the byte span it came from, so
 * matches are found by character and reported as 1-based byte positions in the original string.
 * The file readers share OpenRegularFile, which opens without blocking, insists on a regular file
 * within the size bound, and raises EFileRefused otherwise. RegularFileToString and
 * ReadRegularFileInPieces then read to the end, retrying on EINTR and checking the bound again
 * against the bytes actually read.
 */
#include "RtStrings.h"
#include "Files.h"
#include "ScopeExit.h"
#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One decoded character and where its bytes lie; a byte that is no valid UTF-8
// keeps a value of its own, so it only ever matches the same byte.
struct Unit {
    // The code point, upper-cased when folding was asked for. For a byte that is not valid UTF-8
    // it is 0x110000 plus that byte.
    char32_t folded;
    // The byte offset and byte count of this character in the decoded string.
    size_t offset;
    size_t length;
};

char32_t FoldUpper(char32_t c) {
    // Values at or above 0x110000 lie outside Unicode, come from invalid bytes and pass through
    // unchanged.
    return c >= 0x110000 ? c : UnicodeToUpper(c);
}

std::vector<Unit> Decode(std::string_view s, bool fold) {
    std::vector<Unit> out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        size_t start = pos;
        char32_t c = DecodeUtf8(s, pos);
        // A genuine encoded U+FFFD (EF BF BD) keeps its value. Any other U+FFFD result is replaced
        // by 0x110000 plus its first byte, so a lone 0xC3 becomes 0x1100C3 and matches only
        // another lone 0xC3.
        if (c == 0xFFFD && !(pos - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD"))
            c = 0x110000 + static_cast<unsigned char>(s[start]);
        out.push_back({fold ? FoldUpper(c) : c, start, pos - start});
    }
    return out;
}

} // namespace

void StrReplace(std::string& s, std::string_view search, std::string_view replace,
                const TReplaceFlags& flags) {
    if (search.empty()) {
        if (!s.empty())
            throw ERtError("Search string cannot be blank");
        s = std::string(replace);
        return;
    }
    // With a non-empty search, an empty S has nothing to replace.
    if (s.empty())
        return;
    const bool ignoreCase = flags.count(rfIgnoreCase) > 0;
    const bool all = flags.count(rfReplaceAll) > 0;
    std::string out;
    out.reserve(s.size());
    // The case-sensitive path compares raw bytes with find and never decodes.
    if (!ignoreCase) {
        size_t pos = 0;
        for (;;) {
            size_t hit = s.find(search, pos);
            if (hit == std::string::npos)
                break;
            out.append(s, pos, hit - pos);
            out.append(replace);
            // The search resumes after the match, so matches never overlap: replacing "aa" in
            // "aaaa" with rfReplaceAll gives two replacements.
            pos = hit + search.size();
            if (!all)
                break;
        }
        out.append(s, pos, std::string::npos);
        s = std::move(out);
        return;
    }
    // Both sides are folded, so "ä" in the search matches the two-byte "Ä" at offset 0 of "Ärger".
    // The bytes before each match are copied from s unchanged.
    const auto text = Decode(s, true);
    const auto pat = Decode(search, true);
    size_t i = 0;
    size_t copied = 0;
    while (i + pat.size() <= text.size()) {
        bool match = true;
        for (size_t k = 0; k < pat.size() && match; ++k)
            match = text[i + k].folded == pat[k].folded;
        if (!match) {
            ++i;
            continue;
        }
        out.append(s, copied, text[i].offset - copied);
        out.append(replace);
        // The end of the match comes from s's own units, so exactly the bytes of the matched
        // characters in s are replaced, whatever the search's byte length.
        const Unit& last = text[i + pat.size() - 1];
        copied = last.offset + last.length;
        i += pat.size();
        if (!all)
            break;
    }
    out.append(s, copied, std::string::npos);
    s = std::move(out);
}

std::string StrReplaceChar(std::string_view s, char source, char replace) {
    std::string out(s);
    std::replace(out.begin(), out.end(), source, replace);
    return out;
}

std::string StrTrimCharLeft(std::string_view s, char c) {
    size_t i = 0;
    while (i < s.size() && s[i] == c)
        ++i;
    return std::string(s.substr(i));
}

std::string StrTrimCharRight(std::string_view s, char c) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == c)
        --n;
    return std::string(s.substr(0, n));
}

int StrCharCount(std::string_view s, char c) {
    return static_cast<int>(std::count(s.begin(), s.end(), c));
}

int StrFind(std::string_view subStr, std::string_view s, int index) {
    // index is a 1-based byte position, and these bounds are checked in bytes before any decoding.
    if (subStr.empty() || s.empty() || index < 1 || s.size() < subStr.size() ||
        static_cast<size_t>(index) > s.size() - subStr.size() + 1)
        return 0;
    const auto text = Decode(s, true);
    const auto pat = Decode(subStr, true);
    for (size_t i = 0; i + pat.size() <= text.size(); ++i) {
        // A character counts only when it starts at or after index. In "abcabc" with "C" and index
        // 4, the c at offset 2 is skipped and 6 is returned.
        if (text[i].offset + 1 < static_cast<size_t>(index))
            continue;
        bool match = true;
        for (size_t k = 0; k < pat.size() && match; ++k)
            match = text[i + k].folded == pat[k].folded;
        if (match)
            return static_cast<int>(text[i].offset) + 1;
    }
    return 0;
}

namespace {
// The byte length of the match found at pos (1-based) in s.
size_t MatchLength(std::string_view subStr, std::string_view s, int pos) {
    // The pattern's character count is measured out in s from the match onward, giving the match's
    // byte length in s. pos must be a match that StrFind returned, or there may be fewer units
    // than chars.
    const auto text = Decode(s.substr(static_cast<size_t>(pos - 1)), true);
    const size_t chars = Decode(subStr, false).size();
    const Unit& last = text[chars - 1];
    return last.offset + last.length;
}
} // namespace

std::string StrAfter(std::string_view subStr, std::string_view s) {
    int p = StrFind(subStr, s);
    if (p == 0)
        return {};
    // The text after the first case-insensitive match, or empty when there is none.
    return std::string(s.substr(static_cast<size_t>(p - 1) + MatchLength(subStr, s, p)));
}

std::string StrBefore(std::string_view subStr, std::string_view s) {
    int p = StrFind(subStr, s);
    // Without a match, the whole of S is the part before.
    if (p == 0)
        return std::string(s);
    return std::string(s.substr(0, static_cast<size_t>(p - 1)));
}

std::string StrLeft(std::string_view s, int count) {
    if (count <= 0)
        return {};
    // substr clamps, so a count past the end returns all of S.
    return std::string(s.substr(0, static_cast<size_t>(count)));
}

std::string StrRestOf(std::string_view s, int n) {
    // n below 1 is treated as 1: StrRestOf("abc", 2) is "bc", and an n of 4 gives "".
    if (n < 1)
        n = 1;
    if (static_cast<size_t>(n) > s.size())
        return {};
    return std::string(s.substr(static_cast<size_t>(n - 1)));
}

std::string StrChopRight(std::string_view s, int n) {
    if (n <= 0)
        return std::string(s);
    // Chopping as many bytes as S holds, or more, leaves nothing; StrChopRight("abc", 1) is "ab".
    if (static_cast<size_t>(n) >= s.size())
        return {};
    return std::string(s.substr(0, s.size() - static_cast<size_t>(n)));
}

int PCharLength(const char* p) {
    if (!p)
        return 0;
    int n = 0;
    while (p[n])
        ++n;
    return n;
}

void StrCutAtZero(std::string& s) {
    // Everything from the first embedded zero byte onward is dropped.
    size_t z = s.find('\0');
    if (z != std::string::npos)
        s.resize(z);
}

bool CharIsUpperCase(char c) {
    return c >= 'A' && c <= 'Z';
}
bool CharIsLowerCase(char c) {
    return c >= 'a' && c <= 'z';
}
char CharToUpper(char c) {
    return CharIsLowerCase(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

char* StringsToMultiSz(char*& dest, const TStrings& source) {
    // The length is each entry's bytes plus one zero per entry, plus the final zero: {"ab","c"}
    // needs 6 bytes, "ab\0c\0\0". An empty list gives a block of a single zero. An empty entry
    // would write a lone zero that reads as the end of the block, which is why it raises.
    int len = 1;
    for (int i = 0; i < source.Count(); ++i) {
        if (source[i].empty())
            throw ERtError("String list passed to StringsToMultiSz cannot contain empty strings.");
        // PCharLength stops at an embedded zero, so an entry holding one is counted and copied
        // only up to it, the same in both passes.
        len += PCharLength(source[i].c_str()) + 1;
    }
    AllocMultiSz(dest, len);
    char* p = dest;
    for (int i = 0; i < source.Count(); ++i) {
        int n = PCharLength(source[i].c_str());
        std::copy_n(source[i].data(), n, p);
        p += n;
        *p++ = '\0';
    }
    *p = '\0';
    return dest;
}

void AllocMultiSz(char*& dest, int len) {
    // The () zero-fills the block. A len below 1 gives null.
    dest = len < 1 ? nullptr : new char[static_cast<size_t>(len)]();
}

void ReleaseMultiSz(char*& dest) {
    delete[] dest;
    dest = nullptr;
}

void StrToStrings(std::string s, std::string_view sep, TStrings& list, bool allowEmpty) {
    list.BeginUpdate();
    // EndUpdate runs even when Add raises.
    TScopeExit endUpdate([&list] { list.EndUpdate(); });
    list.Clear();
    if (!sep.empty()) {
        // With "," as separator, "a,,b" gives "a","","b" when allowEmpty is true and "a","b" when
        // it is false. A trailing separator adds no empty last entry, and an empty separator
        // leaves S as one entry.
        for (size_t at; (at = s.find(sep)) != std::string::npos;) {
            if (at > 0 || allowEmpty)
                list.Add(s.substr(0, at));
            s.erase(0, at + sep.size());
        }
    }
    if (!s.empty())
        list.Add(s);
}

std::string StringsToStr(const TStrings& list, std::string_view sep, bool allowEmpty) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        // The separator goes after each kept entry, and the last one is removed below:
        // {"a","","b"} with allowEmpty false gives "a,b,", which becomes "a,b". When nothing is
        // kept, out is shorter than the separator and nothing is removed.
        if (!list[i].empty() || allowEmpty) {
            out += list[i];
            out += sep;
        }
    }
    if (list.Count() > 0 && out.size() >= sep.size())
        out.resize(out.size() - sep.size());
    return out;
}

std::string FileToString(std::string_view fileName) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    // The size is taken once, and ReadBuffer must read exactly that many bytes.
    std::string out(static_cast<size_t>(f.Size()), '\0');
    f.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
    return out;
}

void StringToFile(std::string_view fileName, std::string_view contents) {
    TFileStream f(fileName, fmCreate);
    f.WriteBuffer(contents.data(), static_cast<int64_t>(contents.size()));
}

std::string ByteSizeText(int64_t bytes) {
    constexpr int64_t K = 1024;
    auto scaled = [](int64_t value, int64_t unit, const char* name) {
        // One decimal below ten units, none above: "3.5 MB", "700 KB".
        const int64_t tenths = value * 10 / unit;
        if (value < 10 * unit && tenths % 10 != 0)
            return Format("%d.%d %s", {tenths / 10, tenths % 10, std::string(name)});
        return Format("%d %s", {value / unit, std::string(name)});
    };
    if (bytes >= K * K * K)
        return scaled(bytes, K * K * K, "GB");
    if (bytes >= K * K)
        return scaled(bytes, K * K, "MB");
    if (bytes >= K)
        return scaled(bytes, K, "KB");
    return Format("%d bytes", {bytes});
}

namespace {

// Opens the file for reading without waiting on a named pipe; -1 when it is not there.
// Raises EFileRefused when it is no regular file or holds more than maxBytes (size set then).
int OpenRegularFile(const std::string& name, int64_t maxBytes, bool missingIsError, int64_t& size) {
    std::string path;
    try {
        path = ResolvePath(name);
    } catch (const EInOutError&) {
    }
    if (path.empty()) {
        if (!missingIsError)
            return -1;
        throw EFOpenError(
            Format("Cannot open file \"%s\". %s", {name, SysErrorMessage(ERROR_PATH_NOT_FOUND)}));
    }
    // Without O_NONBLOCK the open of a named pipe waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // ENOTDIR, where part of the path is not a folder, also counts as missing.
        if (!missingIsError && (err == ENOENT || err == ENOTDIR))
            return -1;
        throw EFOpenError(Format(
            "Cannot open file \"%s\". %s",
            {name, SysErrorMessage(err == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWinError(err))}));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw EReadError(
            Format("Cannot read file \"%s\". %s", {name, SysErrorMessage(ErrnoToWinError(err))}));
    }
    // The non-blocking open has already succeeded on a pipe or device, so the type is judged
    // through fstat on the open descriptor.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        const char* kind = S_ISFIFO(st.st_mode)                         ? "a named pipe"
                           : S_ISDIR(st.st_mode)                        ? "a folder"
                           : S_ISSOCK(st.st_mode)                       ? "a socket"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                        : "something else";
        throw EFileRefused(
            Format("\"%s\" is %s, not a file, and was not read", {name, std::string(kind)}));
    }
    // size is set before the bound check, so the caller sees it even when the file is refused.
    size = st.st_size;
    if (size > maxBytes) {
        ::close(fd);
        throw TooLargeFile(name, size, maxBytes);
    }
    return fd;
}

} // namespace

EFileRefused TooLargeFile(const std::string& name, int64_t size, int64_t maxBytes) {
    return EFileRefused(Format("\"%s\" is %s, more than the %s such a file can hold, and was "
                               "not read",
                               {name, ByteSizeText(size), ByteSizeText(maxBytes)}));
}

std::string FileRefusal(std::string_view fileName, int64_t maxBytes) {
    try {
        int64_t size = 0;
        // Only EFileRefused produces a message. A missing file returns -1 without raising, and
        // other open errors are swallowed.
        const int fd = OpenRegularFile(std::string(fileName), maxBytes, false, size);
        if (fd >= 0)
            ::close(fd);
    } catch (const EFileRefused& e) {
        return e.Message();
    } catch (const Exception&) {
        // Not readable, but no refusal: reading it says why.
    }
    return {};
}

namespace {

TRegularFileStamp StampOf(const struct stat& st) {
    TRegularFileStamp s;
    s.Device = static_cast<uint64_t>(st.st_dev);
    s.Inode = static_cast<uint64_t>(st.st_ino);
    s.Size = static_cast<int64_t>(st.st_size);
    // Seconds and nanoseconds are combined into one count: 2 s and 5 ns give 2000000005.
    s.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

} // namespace

std::optional<TRegularFileStamp> RegularFileStamp(std::string_view fileName) {
    std::string path;
    try {
        path = ResolvePath(fileName);
    } catch (const EInOutError&) {
        return std::nullopt;
    }
    struct stat st;
    // stat follows links, so a link to a regular file gives its target's stamp.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampOf(st);
}

TRegularFileStamp ReadRegularFileInPieces(std::string_view fileName, int64_t maxBytes,
                                          const std::function<void(std::string_view)>& piece) {
    const std::string name(fileName);
    int64_t size = 0;
    const int fd = OpenRegularFile(name, maxBytes, true, size);
    // The descriptor is closed both on return and when a read or bound error raises.
    TScopeExit closeFile([fd] { ::close(fd); });
    struct stat st;
    TRegularFileStamp stamp;
    // The stamp comes from the open descriptor, so it describes the file actually read. If fstat
    // fails, the stamp keeps its defaults, with Size -1.
    if (::fstat(fd, &st) == 0)
        stamp = StampOf(st);
    std::vector<char> buffer(size_t(1) << 20);
    int64_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(Format("Cannot read file \"%s\". %s",
                                    {name, SysErrorMessage(ErrnoToWinError(errno))}));
        }
        if (n == 0)
            break;
        got += n;
        // A file that grows meanwhile stops at the bound, as RegularFileToString does.
        if (got > maxBytes)
            throw TooLargeFile(name, got, maxBytes);
        piece(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    return stamp;
}

std::string RegularFileToString(std::string_view fileName, int64_t maxBytes) {
    const std::string name(fileName);
    int64_t size = 0;
    const int fd = OpenRegularFile(name, maxBytes, true, size);
    TScopeExit closeFile([fd] { ::close(fd); });
    // Read to the end, not to the size seen: a file that grows meanwhile stops at the bound.
    std::string out(static_cast<size_t>(size), '\0');
    size_t got = 0;
    char more[65536];
    for (;;) {
        const bool intoOut = got < out.size();
        const ssize_t n = intoOut ? ::read(fd, out.data() + got, out.size() - got)
                                  : ::read(fd, more, sizeof more);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(Format("Cannot read file \"%s\". %s",
                                    {name, SysErrorMessage(ErrnoToWinError(errno))}));
        }
        if (n == 0)
            break;
        if (!intoOut)
            out.append(more, static_cast<size_t>(n));
        got += static_cast<size_t>(n);
        // Reading stops once the bound is passed, and the error names the bytes read so far, such
        // as 150 against a maxBytes of 120.
        if (static_cast<int64_t>(got) > maxBytes)
            break;
    }
    if (static_cast<int64_t>(got) > maxBytes)
        throw TooLargeFile(name, static_cast<int64_t>(got), maxBytes);
    // Trims out for a file that shrank after its size was taken.
    out.resize(got);
    return out;
}
