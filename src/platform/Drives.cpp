/*
 * Maps Windows-form paths onto Linux folders through a drive table of letter, folder and type. The
 * table is built lazily from /proc/self/mountinfo, /sys and BRISVANE_DRIVES (or from a source set
 * for tests) and cached under a shared mutex; RefreshDriveTable and DrivesChanged rebuild it. New
 * volumes get their letters from one TDriveLetterBook kept for the whole run. ToLinuxPath,
 * ToWindowsPath and the drive queries all read the table through WithTable. Name characters that a
 * Windows-form path cannot carry travel as U+F700 plus the byte.
 */
#include "Drives.h"

#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Guards `table`. Readers take it shared; the first load and each refresh take it exclusively.
// `table` stays empty until WithTable or RefreshDriveTable fills it.
std::shared_mutex tableMutex;
std::optional<std::vector<TDriveEntry>> table;

// Read with the system's calls, not a file stream: the drive table is built when the first
// path is turned, and a stream there would set up the locale machinery for every program
// that only opens files.
std::string ReadSmallFile(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from being inherited across exec. A missing or unreadable
    // file gives an empty string, which callers read as "no data".
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string out;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried. Any other error, or end of file, stops the loop and
        // keeps what was read so far.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.append(buffer, size_t(got));
    }
    ::close(fd);
    return out;
}

// mountinfo writes blanks and some other bytes in a field as "\ooo".
std::string UnescapeMountField(std::string_view f) {
    // "my\040card" decodes as 0*64+4*8+0 = 32, a blank, so it becomes "my card". The first digit
    // is limited to 0-3 so the value fits a byte. A backslash without three octal digits after it
    // is copied as is.
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '\\' && i + 3 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '3' &&
            f[i + 2] >= '0' && f[i + 2] <= '7' && f[i + 3] >= '0' && f[i + 3] <= '7') {
            out +=
                static_cast<char>((f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0'));
            i += 3;
        } else {
            out += f[i];
        }
    }
    return out;
}

// Splits only on runs of spaces and yields no empty fields, so "a  b " gives ["a", "b"]. The views
// point into `line` and live only as long as the caller's text.
std::vector<std::string_view> SplitBlank(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Removes "." and empty components, resolves ".." lexically; false when ".."
// would climb above the first component.
bool NormalizeComponents(std::string_view path, char sep1, char sep2,
                         std::vector<std::string>& parts) {
    // The loop runs up to i == size, so the text after the last separator is also read. For
    // example, "/a/./b/../c" gives [a, c] and "/.." gives false. Every call here passes '/' for
    // both separators.
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = i;
        while (j < path.size() && path[j] != sep1 && path[j] != sep2)
            ++j;
        std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        i = j + 1;
    }
    return true;
}

// "/media/x/" becomes "/media/x", while "/" stays "/", matching TDriveEntry's Root rule.
std::string TrimRootSlash(std::string root) {
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// Compares case-insensitively. An unknown word gives nullopt, so the caller keeps the colon and
// the word as part of the path.
std::optional<unsigned> TypeFromWord(std::string_view w) {
    std::string l = LowerCase(w);
    if (l == "removable")
        return DRIVE_REMOVABLE;
    if (l == "fixed")
        return DRIVE_FIXED;
    if (l == "remote")
        return DRIVE_REMOTE;
    if (l == "cdrom")
        return DRIVE_CDROM;
    if (l == "ramdisk")
        return DRIVE_RAMDISK;
    return std::nullopt;
}

// Sysfs flag files hold "1" or "0" and a newline; only the first byte is read. A missing file
// counts as not set.
bool FileSaysOne(const std::string& path) {
    std::string s = ReadSmallFile(path);
    return !s.empty() && s[0] == '1';
}

// Whether the block device with this "major:minor" is removable or hangs on USB.
bool IsRemovableDevice(const std::string& sysRoot, std::string_view majMin) {
    // The /sys/dev/block link resolves to the device's folder in the sysfs tree, and a
    // USB-attached device has "/usb" in that path. When realpath fails, for example for a
    // major:minor that is no block device, the device counts as fixed.
    std::string link = sysRoot + "/dev/block/" + std::string(majMin);
    char buf[PATH_MAX];
    if (!realpath(link.c_str(), buf))
        return false;
    std::string dev = buf;
    if (dev.find("/usb") != std::string::npos)
        return true;
    if (FileSaysOne(dev + "/removable"))
        return true;
    // A partition's flag lies in its disk's folder.
    size_t slash = dev.rfind('/');
    // Looks at the folder one level up, where a partition's disk lies.
    return slash != std::string::npos && FileSaysOne(dev.substr(0, slash) + "/removable");
}

// When set, LoadTable returns this source's table as it is, with no overrides, mounts or sorting.
// It is read and written only under sourceMutex.
std::function<std::vector<TDriveEntry>()> tableSource;
std::mutex sourceMutex;

// No lock guards the handlers or the id counter; the header limits their use to the GUI thread.
// Ids start at 1 and only grow, so an id is never reused and 0 is never one.
std::vector<std::pair<int, std::function<void()>>> changeHandlers;
int nextHandlerId = 1;

std::vector<TDriveEntry> LoadTable() {
    {
        std::lock_guard lock(sourceMutex);
        if (tableSource)
            return tableSource();
    }
    // The variable is read on every load, so a change shows at the next refresh.
    const char* env = std::getenv("BRISVANE_DRIVES");
    // One book for the whole run: volumes keep their letters across every refresh.
    static TDriveLetterBook book;
    // The static book is shared by every load, and RefreshDriveTable loads without holding
    // tableMutex, so Assign calls are serialized here.
    static std::mutex bookMutex;
    std::lock_guard lock(bookMutex);
    return BuildDriveTable(ReadSmallFile("/proc/self/mountinfo"), env ? env : "", "/sys", &book);
}

// Runs f on the current table, loading it on first use.
template <typename F> auto WithTable(F f) {
    {
        // The fast path takes a shared lock. `f` runs under the lock, so a reference into the
        // table must not leave `f`, which is why callers copy entries or strings out.
        std::shared_lock lock(tableMutex);
        if (table)
            return f(*table);
    }
    std::unique_lock lock(tableMutex);
    // Checked again because another thread may have loaded the table between the shared and the
    // exclusive lock.
    if (!table)
        table = LoadTable();
    return f(*table);
}

// The pointer is valid only while the caller still holds tableMutex inside WithTable.
const TDriveEntry* FindLetter(const std::vector<TDriveEntry>& t, char letter) {
    for (const auto& d : t)
        if (d.Letter == letter)
            return &d;
    return nullptr;
}

char UpperLetter(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return c;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string CurrentFolder() {
    char buf[PATH_MAX];
    // When getcwd fails, for example because the folder was removed or its path exceeds PATH_MAX,
    // "/" is used instead.
    if (getcwd(buf, sizeof buf))
        return buf;
    return "/";
}

// A Linux name may hold a backslash, which a Windows-form path reads as a separator, a
// colon, which it reads as the end of a drive letter (the name part of "C:\x\a:b" would be
// "b"), and bytes that are not UTF-8, which the program's text cannot carry. Such a byte b travels
// as the private-use character U+F700 + b, and so does every byte of a name's own
// character from that block, so the mapping back gives the very same name.
constexpr char32_t kByteEscapeBase = 0xF700;

bool IsByteEscape(char32_t cp) {
    // Covers 256 code points, one for each byte value.
    return cp >= kByteEscapeBase && cp <= kByteEscapeBase + 0xFF;
}

void AppendByteEscape(std::string& out, unsigned char b) {
    // A colon (0x3A) becomes U+F73A, which is the three UTF-8 bytes EF 9C BA.
    AppendUtf8(out, kByteEscapeBase + b);
}

} // namespace

// For example, "a:b" becomes "a", U+F73A, "b". A name that already holds U+F73A, bytes EF 9C BA,
// becomes U+F7EF U+F79C U+F7BA; each of those is at least 0x80, so UnescapeWindowsName restores
// the original three bytes.
std::string EscapeLinuxName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b == '\\' || b == ':') {
            AppendByteEscape(out, b);
            ++i;
        } else if (b < 0x80) {
            out += name[i++];
        } else {
            size_t next = i;
            const char32_t cp = DecodeUtf8(name, next);
            // A U+FFFD that consumed one byte marks an invalid byte. A genuine U+FFFD in the name
            // takes three bytes and is copied unchanged.
            const bool malformed = cp == 0xFFFD && next == i + 1;
            if (malformed || IsByteEscape(cp)) {
                for (; i < next; ++i)
                    AppendByteEscape(out, static_cast<unsigned char>(name[i]));
            } else {
                out.append(name.substr(i, next - i));
                i = next;
            }
        }
    }
    return out;
}

// Undoes EscapeLinuxName. Only the escapes of a backslash, a colon and of bytes above 127
// are read back: an escape that would give a "/" or a "." could lead out of the folder.
std::string UnescapeWindowsName(std::string_view name) {
    // Every escape starts with the bytes EF 9C..9F; most names have none.
    if (name.find('\xEF') == std::string_view::npos)
        return std::string(name);
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        size_t next = i;
        const char32_t cp = DecodeUtf8(name, next);
        // The subtraction wraps for code points below the base, but `byte` is only used after
        // IsByteEscape has passed.
        const unsigned byte = static_cast<unsigned>(cp - kByteEscapeBase);
        // An escape below 0x80 other than a backslash or colon (such as U+F72F for "/") is kept as
        // its three bytes, so a component never gains a "/".
        if (IsByteEscape(cp) && (byte == '\\' || byte == ':' || byte >= 0x80))
            out += static_cast<char>(byte);
        else
            out.append(name.substr(i, next - i));
        i = next;
    }
    return out;
}

bool IsNameEscape(char32_t code) {
    return IsByteEscape(code);
}

std::string ShownName(std::string_view name) {
    if (name.find('\xEF') == std::string_view::npos)
        return std::string(name);
    // Works like UnescapeWindowsName but restores only the backslash and colon; escaped high bytes
    // stay private-use characters.
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        size_t next = i;
        const char32_t cp = DecodeUtf8(name, next);
        const unsigned byte = static_cast<unsigned>(cp - kByteEscapeBase);
        if (IsByteEscape(cp) && (byte == '\\' || byte == ':'))
            out += static_cast<char>(byte);
        else
            out.append(name.substr(i, next - i));
        i = next;
    }
    return out;
}

std::vector<TDriveEntry> ParseDriveOverrides(std::string_view text) {
    std::vector<TDriveEntry> out;
    size_t i = 0;
    // Running to i == size reads the item after the last ';'. An empty text gives one empty item,
    // which is skipped.
    while (i <= text.size()) {
        size_t j = text.find(';', i);
        if (j == std::string_view::npos)
            j = text.size();
        std::string item = Trim(text.substr(i, j - i));
        i = j + 1;
        // An item needs a letter, "=" and at least one more character. "e=/tmp/card:removable"
        // gives E, DRIVE_REMOVABLE and "/tmp/card".
        if (item.size() < 3 || !IsLetter(item[0]) || item[1] != '=')
            continue;
        TDriveEntry e;
        e.Letter = UpperLetter(item[0]);
        if (e.Letter == 'A' || e.Letter == 'B')
            continue;
        std::string path = item.substr(2);
        e.Type = DRIVE_FIXED;
        // Only the last colon is considered, and only a known type word is cut off. "F=/mnt/a:b"
        // keeps the root "/mnt/a:b" as a fixed drive.
        size_t colon = path.rfind(':');
        if (colon != std::string::npos) {
            if (auto t = TypeFromWord(path.substr(colon + 1))) {
                e.Type = *t;
                path.resize(colon);
            }
        }
        // Relative roots are skipped.
        if (path.empty() || path[0] != '/')
            continue;
        std::vector<std::string> parts;
        // "/mnt/../x/" becomes "/x"; a root that climbs above "/", such as "/..", is skipped.
        if (!NormalizeComponents(path, '/', '/', parts))
            continue;
        e.Root.clear();
        for (const auto& p : parts)
            e.Root += "/" + p;
        if (e.Root.empty())
            e.Root = "/";
        // A later item for the same letter replaces an earlier one and moves to the end of the
        // list.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const TDriveEntry& d) { return d.Letter == e.Letter; }),
                  out.end());
        out.push_back(e);
    }
    return out;
}

std::vector<char> TDriveLetterBook::Assign(const std::vector<std::string>& roots,
                                           const std::string& taken) {
    // The result runs in three passes: returning volumes reclaim their letters, then letters are
    // picked for the rest, then given_ is updated.
    std::vector<char> out(roots.size(), 0);
    std::string held = taken;
    auto lastLetterOf = [&](const std::string& root) -> char {
        for (const auto& [r, l] : given_)
            if (r == root)
                return l;
        return 0;
    };
    // Volumes seen before take their letter back first, so a new volume cannot take it.
    for (size_t i = 0; i < roots.size(); ++i) {
        const char l = lastLetterOf(roots[i]);
        // A remembered letter that an override or an earlier root now holds is not given; that
        // root falls through to the next pass.
        if (l && held.find(l) == std::string::npos) {
            out[i] = l;
            held += l;
        }
    }
    auto everGiven = [&](char l) {
        return std::any_of(given_.begin(), given_.end(),
                           [l](const auto& g) { return g.second == l; });
    };
    // Suppose given_ holds (/media/a, D) and (/media/b, E), /media/a is gone, and /media/c arrives
    // with taken "C". D and E were given before, so /media/c gets F.
    for (size_t i = 0; i < roots.size(); ++i) {
        if (out[i])
            continue;
        char pick = 0;
        for (char l = 'D'; l <= 'Z' && !pick; ++l)
            if (held.find(l) == std::string::npos && !everGiven(l))
                pick = l;
        // Every letter was used this run: the lowest one nobody holds now.
        for (char l = 'D'; l <= 'Z' && !pick; ++l)
            if (held.find(l) == std::string::npos)
                pick = l;
        // Only 23 letters exist from D to Z. A root left with 0 here is not added to the table by
        // BuildDriveTable.
        if (!pick)
            continue;
        out[i] = pick;
        held += pick;
    }
    for (size_t i = 0; i < roots.size(); ++i) {
        if (!out[i])
            continue;
        // A letter now belongs to one root only: its earlier owner gets a new one on return.
        std::erase_if(given_,
                      [&](const auto& g) { return g.second == out[i] || g.first == roots[i]; });
        given_.emplace_back(roots[i], out[i]);
    }
    return out;
}

std::vector<TDriveEntry> BuildDriveTable(std::string_view mountInfo, std::string_view overrides,
                                         const std::string& sysRoot, TDriveLetterBook* book) {
    // C starts as "/" and fixed. An override for C replaces it; other overrides are added.
    std::vector<TDriveEntry> result{{'C', "/", DRIVE_FIXED}};
    std::vector<TDriveEntry> extra = ParseDriveOverrides(overrides);
    for (const auto& e : extra) {
        auto it = std::find_if(result.begin(), result.end(),
                               [&](const TDriveEntry& d) { return d.Letter == e.Letter; });
        if (it != result.end())
            *it = e;
        else
            result.push_back(e);
    }

    struct Mount {
        std::string point;
        unsigned type;
    };
    std::vector<Mount> mounts;
    std::set<std::string> seenDevices;
    for (size_t start = 0; start < mountInfo.size();) {
        size_t end = mountInfo.find('\n', start);
        if (end == std::string_view::npos)
            end = mountInfo.size();
        const std::string_view line = mountInfo.substr(start, end - start);
        start = end + 1;
        // The fields are mount id, parent id, major:minor, root, mount point, options, a varying
        // number of optional fields, "-", fs type, source and super options. The "-" marks where
        // the fixed tail begins.
        auto f = SplitBlank(line);
        auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // Lines too short to hold a mount point, or with no fs type and source after the "-", are
        // skipped.
        if (f.size() < 5 || dash == f.end() || dash + 2 >= f.end())
            continue;
        std::string_view majMin = f[2];
        std::string point = UnescapeMountField(f[4]);
        std::string_view fsType = dash[1];
        std::string_view source = dash[2];
        // What the desktop's automounter puts under /media is a user volume, whatever
        // backs it; elsewhere only block devices count.
        const bool userMount = point.starts_with("/media/") || point.starts_with("/run/media/");
        // "/" is already C. Sources outside /dev, such as tmpfs or proc, count only under /media
        // or /run/media.
        if (point == "/" || (!source.starts_with("/dev/") && !userMount))
            continue;
        // Type 0 means a fixed internal disk, which gets no letter. The device is recorded only
        // once its type is nonzero, and the first mount of a device in file order wins over later
        // bind mounts.
        unsigned type = 0;
        if (fsType == "iso9660" || fsType == "udf")
            type = DRIVE_CDROM;
        else if (userMount || IsRemovableDevice(sysRoot, majMin))
            type = DRIVE_REMOVABLE;
        if (!type || !seenDevices.insert(std::string(majMin)).second)
            continue;
        mounts.push_back({TrimRootSlash(point), type});
    }
    // Sorting by folder makes letter order independent of mountinfo order.
    std::sort(mounts.begin(), mounts.end(),
              [](const Mount& a, const Mount& b) { return a.point < b.point; });
    // A mount whose folder already is an override's root is not listed a second time.
    std::erase_if(mounts, [&](const Mount& m) {
        return std::any_of(result.begin(), result.end(),
                           [&](const TDriveEntry& d) { return d.Root == m.point; });
    });
    std::string taken;
    for (const auto& d : result)
        taken += d.Letter;
    std::vector<std::string> roots;
    for (const auto& m : mounts)
        roots.push_back(m.point);
    // Without a book, each build assigns letters from scratch.
    TDriveLetterBook fresh;
    const std::vector<char> letters = (book ? *book : fresh).Assign(roots, taken);
    for (size_t i = 0; i < mounts.size(); ++i)
        if (letters[i])
            result.push_back({letters[i], mounts[i].point, mounts[i].type});
    std::sort(result.begin(), result.end(),
              [](const TDriveEntry& a, const TDriveEntry& b) { return a.Letter < b.Letter; });
    return result;
}

std::vector<TDriveEntry> GetDriveTable() {
    // Returns a copy, so the caller never holds a reference into the shared table.
    return WithTable([](const std::vector<TDriveEntry>& t) { return t; });
}

void RefreshDriveTable() {
    // Loading happens outside tableMutex, so readers are not blocked while /proc and /sys are
    // read; only the swap is locked.
    auto fresh = LoadTable();
    std::unique_lock lock(tableMutex);
    table = std::move(fresh);
}

void SetDriveTableSource(std::function<std::vector<TDriveEntry>()> source) {
    std::lock_guard lock(sourceMutex);
    // The cached table is left as it is; the new source is used at the next load.
    tableSource = std::move(source);
}

int AddDriveChangeHandler(std::function<void()> handler) {
    const int id = nextHandlerId++;
    changeHandlers.emplace_back(id, std::move(handler));
    return id;
}

void RemoveDriveChangeHandler(int id) {
    std::erase_if(changeHandlers, [id](const auto& h) { return h.first == id; });
}

void DrivesChanged() {
    RefreshDriveTable();
    // A handler may remove itself or others: run the ones still registered, by id.
    std::vector<int> ids;
    for (const auto& h : changeHandlers)
        ids.push_back(h.first);
    for (int id : ids) {
        auto it = std::find_if(changeHandlers.begin(), changeHandlers.end(),
                               [id](const auto& h) { return h.first == id; });
        if (it != changeHandlers.end()) {
            // Erasing the entry would destroy the function while it runs, so a copy is called
            // instead.
            auto handler = it->second; // a copy: the handler may erase its entry
            handler();
        }
    }
}

char DriveLetterOf(std::string_view p) {
    // "e:" gives 'E'; "1:" and ":" give 0.
    if (p.size() >= 2 && IsLetter(p[0]) && p[1] == ':')
        return UpperLetter(p[0]);
    return 0;
}

bool IsDriveRoot(std::string_view p) {
    if (!DriveLetterOf(p))
        return false;
    // "E:", "E:\" and "E:\/" are roots; "E:x" is not.
    std::string_view rest = p.substr(2);
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c == '\\' || c == '/'; });
}

bool IsDriveRootFolder(std::string_view linuxPath) {
    if (linuxPath.empty())
        return false;
    std::string abs(linuxPath);
    if (abs[0] != '/')
        abs = CurrentFolder() + "/" + abs;
    std::vector<std::string> parts;
    // Normalization is lexical only; symlinks are not followed.
    if (!NormalizeComponents(abs, '/', '/', parts))
        return true; // ".." above "/" is "/"
    std::string norm;
    for (const auto& p : parts)
        norm += "/" + p;
    // An empty result is "/".
    if (norm.empty())
        return true;
    return WithTable([&](const std::vector<TDriveEntry>& t) {
        return std::any_of(t.begin(), t.end(),
                           [&](const TDriveEntry& d) { return d.Root == norm; });
    });
}

// With E at "/media/card", "E:\Music\..\a.mp3" builds "/media/card/Music", steps back to
// "/media/card", then gives "/media/card/a.mp3". "E:\.." throws.
std::string ToLinuxPath(std::string_view p) {
    // "\\server\share" and "//x" start with two separators and are rejected.
    if (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/'))
        throw EInOutError(Format("Network paths are not supported: \"%s\"", {p}));
    char letter = DriveLetterOf(p);
    std::string_view rest = p;
    std::string root;
    if (letter) {
        rest = p.substr(2);
        const TDriveEntry* found = nullptr;
        root = WithTable([&](const std::vector<TDriveEntry>& t) {
            found = FindLetter(t, letter);
            return found ? found->Root : std::string();
        });
        if (root.empty())
            throw EInOutError(
                Format("Drive %s: is not available (path \"%s\")", {std::string(1, letter), p}));
        // "E:name" is relative to the drive's current folder, which is its root here.
    } else if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        // A relative path stays relative to the current folder.
        std::string out(rest);
        // Here ".." is not checked, so the result may lead above the current folder.
        std::replace(out.begin(), out.end(), '\\', '/');
        return UnescapeWindowsName(out);
    } else {
        // A path beginning with a separator lies on C, or on "/" when C is unmapped.
        root = WithTable([](const std::vector<TDriveEntry>& t) {
            const TDriveEntry* c = FindLetter(t, 'C');
            return c ? c->Root : std::string("/");
        });
    }
    // The components are put straight behind the root: ".." takes back the last one, as the
    // path is read. No list of parts is made; every file opened comes through here.
    std::string out = root == "/" ? std::string() : root;
    out.reserve(out.size() + rest.size() + 1);
    int parts = 0;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && rest[j] != '\\' && rest[j] != '/')
            ++j;
        const std::string_view part = rest.substr(i, j - i);
        if (part == "..") {
            if (parts == 0)
                throw EInOutError(Format("The path \"%s\" leads out of its drive", {p}));
            // A component holds no "/" of its own: the last one is found back by it.
            out.resize(out.rfind('/'));
            --parts;
        } else if (!part.empty() && part != ".") {
            out += '/';
            if (part.find('\xEF') == std::string_view::npos)
                out.append(part);
            else
                out += UnescapeWindowsName(part);
            ++parts;
        }
        i = j + 1;
    }
    // "C:\" gives "/", while "E:\" gives the bare root "/media/card". "E:\a\" keeps its trailing
    // slash: "/media/card/a/".
    if (out.empty())
        out = "/";
    else if (parts > 0 && (rest.back() == '\\' || rest.back() == '/'))
        out += "/";
    return out;
}

std::string ToWindowsPath(std::string_view linuxPath) {
    std::string abs(linuxPath);
    if (abs.empty() || abs[0] != '/')
        abs = CurrentFolder() + "/" + abs;
    std::vector<std::string> parts;
    NormalizeComponents(abs, '/', '/', parts); // ".." above "/" stays at "/", as the kernel does
    std::string norm;
    for (const auto& part : parts)
        norm += "/" + part;
    if (norm.empty())
        norm = "/";
    bool trailing = linuxPath.size() > 1 && linuxPath.back() == '/' && norm != "/";

    auto best = WithTable([&](const std::vector<TDriveEntry>& t) {
        const TDriveEntry* b = nullptr;
        for (const auto& d : t) {
            // The check for "/" after the root stops "/media/card2" from matching "/media/card".
            // When `norm` starts with Root and is not equal to it, it is longer, so the index is
            // in range.
            bool match = d.Root == "/" || norm == d.Root ||
                         (norm.starts_with(d.Root) && norm[d.Root.size()] == '/');
            // The longest root wins. For "/media/card/Music/x", both "/" and "/media/card" match,
            // so the result is "E:\Music\x".
            if (match && (!b || d.Root.size() > b->Root.size()))
                b = &d;
        }
        return b ? std::optional<TDriveEntry>(*b) : std::nullopt;
    });
    // Only a table with no "/" root can leave a folder unmatched.
    if (!best)
        throw EInOutError(Format("No drive holds the folder \"%s\"", {norm}));
    std::string rest = EscapeLinuxName(best->Root == "/" ? norm : norm.substr(best->Root.size()));
    std::replace(rest.begin(), rest.end(), '/', '\\');
    if (rest.empty())
        rest = "\\";
    std::string out = std::string(1, best->Letter) + ":" + rest;
    // "/media/card/" gives "E:\", which already ends in a backslash and gets no second one.
    if (trailing && out.back() != '\\')
        out += "\\";
    return out;
}

unsigned GetDriveType(std::string_view root) {
    // Only the letter is read, so "E:\x" counts as "E:".
    char letter = DriveLetterOf(root);
    if (!letter)
        return DRIVE_NO_ROOT_DIR;
    auto entry = WithTable([&](const std::vector<TDriveEntry>& t) {
        const TDriveEntry* d = FindLetter(t, letter);
        return d ? std::optional<TDriveEntry>(*d) : std::nullopt;
    });
    struct stat st;
    // A folder that no longer exists, for example after an unmount the table has not yet seen,
    // gives DRIVE_NO_ROOT_DIR.
    if (!entry || stat(entry->Root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return DRIVE_NO_ROOT_DIR;
    return entry->Type;
}

bool NamesIgnoreCase(std::string_view windowsPath) {
    const char letter = DriveLetterOf(windowsPath);
    if (!letter)
        return false;
    return WithTable([letter](const std::vector<TDriveEntry>& t) {
        const TDriveEntry* d = FindLetter(t, letter);
        // Only DRIVE_REMOVABLE counts; a CD-ROM entry gives false.
        return d && d->Type == DRIVE_REMOVABLE;
    });
}

uint32_t GetLogicalDrives() {
    return WithTable([](const std::vector<TDriveEntry>& t) {
        uint32_t mask = 0;
        for (const auto& d : t)
            mask |= 1u << (d.Letter - 'A');
        return mask;
    });
}

std::vector<std::string> GetLogicalDriveStrings() {
    return WithTable([](const std::vector<TDriveEntry>& t) {
        std::vector<std::string> out;
        for (const auto& d : t)
            out.push_back(std::string(1, d.Letter) + ":\\");
        return out;
    });
}

bool GetDiskFreeSpaceEx(std::string_view windowsPath, int64_t& freeForCaller, int64_t& total,
                        int64_t* totalFree) {
    std::string path;
    try {
        // An empty path means "C:\". A path ToLinuxPath rejects is reported as
        // ERROR_PATH_NOT_FOUND.
        path = ToLinuxPath(windowsPath.empty() ? std::string_view("C:\\") : windowsPath);
    } catch (const EInOutError&) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct statvfs vfs;
    if (statvfs(path.c_str(), &vfs) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // The statvfs block counts are in units of f_frsize; f_bsize is used when f_frsize is 0.
    const auto unit = static_cast<int64_t>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    // f_bavail excludes the blocks reserved for privileged users; f_bfree includes them.
    freeForCaller = static_cast<int64_t>(vfs.f_bavail) * unit;
    total = static_cast<int64_t>(vfs.f_blocks) * unit;
    if (totalFree)
        *totalFree = static_cast<int64_t>(vfs.f_bfree) * unit;
    return true;
}

namespace {
std::string DriveNumberRoot(int drive) {
    // Drive 0 is the drive of the current folder: its letter and colon plus a backslash.
    if (drive == 0) {
        std::string cur = ToWindowsPath(CurrentFolder());
        return cur.substr(0, 2) + "\\";
    }
    // 1 gives "A:\" and 26 gives "Z:\"; any other number gives an empty root.
    if (drive < 1 || drive > 26)
        return {};
    return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}
} // namespace

int64_t DiskFree(int drive) {
    std::string root = DriveNumberRoot(drive);
    int64_t freeBytes = 0, total = 0;
    // Gives -1 for a drive number out of range, an unmapped or missing folder, or a failing
    // statvfs.
    if (root.empty() || GetDriveType(root) == DRIVE_NO_ROOT_DIR ||
        !GetDiskFreeSpaceEx(root, freeBytes, total))
        return -1;
    return freeBytes;
}

int64_t DiskSize(int drive) {
    std::string root = DriveNumberRoot(drive);
    int64_t freeBytes = 0, total = 0;
    // The checks are the same as in DiskFree; only the total size is returned.
    if (root.empty() || GetDriveType(root) == DRIVE_NO_ROOT_DIR ||
        !GetDiskFreeSpaceEx(root, freeBytes, total))
        return -1;
    return total;
}
