/*
 * Windows-form file routines over Linux paths. Paths go through ResolvePath, which keeps each
 * component that exists as written and otherwise picks an entry equal to it after FoldName.
 * Failures are reported as Windows error numbers through SetLastError, and callers catch the
 * EInOutError that resolving may raise. FindFirst and FindFile share FindEntries, which stores a
 * sorted snapshot of matching entries in a TFindState that the TSearchRec owns. FindNext walks
 * that snapshot and FindClose drops it. The command line sits in a vector guarded by a mutex.
 */
#include "Files.h"
#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A snapshot taken when the search starts. Entries created or removed later are not seen, and next
// is the index FillRec hands out next.
struct TFindState {
    struct Entry {
        std::string name;
        int attr;
        int64_t size;
        time_t mtime;
    };
    std::vector<Entry> entries;
    size_t next = 0;
};

namespace {

// Attributes an entry is hidden by unless the caller asks for them. With attr faAnyFile (0x3F)
// nothing is excluded; with attr 0 hidden, system, volume and directory entries are all dropped.
constexpr int faSpecial = faHidden | faSysFile | faVolumeID | faDirectory;

// One backtrack point: on a mismatch after a "*", the star takes one more name character and
// matching resumes just after it. For "abcd" against "a*d", the star takes "b", then "bc", then
// "d" matches at the end.
bool MatchFolded(const std::u32string& n, size_t ni, const std::u32string& m, size_t mi) {
    // Iterative "*" matching with one backtrack point.
    size_t starM = std::u32string::npos, starN = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == U'?' || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == U'*') {
            starM = mi++;
            starN = ni;
        } else if (starM != std::u32string::npos) {
            mi = starM + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the mask match the empty rest of the name.
    while (mi < m.size() && m[mi] == U'*')
        ++mi;
    return mi == m.size();
}

bool HasWildcards(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// A regular file gets archive; anything that is neither folder nor regular file gets system. The
// size check and the ".." test keep "." and ".." from counting as hidden.
int AttrOf(const std::string& name, const struct stat& st) {
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= faArchive;
    else
        attr |= faSysFile;
    if (!(st.st_mode & S_IWUSR))
        attr |= faReadOnly;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attr |= faHidden;
    return attr;
}

// Splits a Windows-form path into its folder part (with the delimiter) and the last name.
void SplitLast(std::string_view path, std::string& folder, std::string& name) {
    // ":" also delimits, so "E:x.mp3" gives folder "E:" and name "x.mp3".
    size_t cut = path.find_last_of("\\/:");
    if (cut == std::string_view::npos) {
        folder.clear();
        name = std::string(path);
    } else {
        folder = std::string(path.substr(0, cut + 1));
        name = std::string(path.substr(cut + 1));
    }
}

std::string LinuxFolderOf(const std::string& folder) {
    // An empty folder part means the current folder.
    if (folder.empty())
        return ".";
    std::string p = ResolvePath(folder);
    return p.empty() ? std::string(".") : p;
}

// Packs the fields as year minus 1980 in bits 25 to 31, month in bits 21 to 24, day in 16 to 20,
// hour in 11 to 15, minute in 5 to 10, and seconds halved in 0 to 4. A time before 1980, or a
// failing localtime_r, gives month 1, day 1, year 0. Years past the 7-bit range are clamped to
// 127.
int32_t PackDosTime(time_t t) {
    struct tm lt;
    if (!localtime_r(&t, &lt) || lt.tm_year < 80)
        return (1 << 21) | (1 << 16);
    if (lt.tm_year > 80 + 127)
        lt.tm_year = 80 + 127;
    return static_cast<int32_t>(
        (static_cast<uint32_t>(lt.tm_year - 80) << 25) |
        (static_cast<uint32_t>(lt.tm_mon + 1) << 21) | (static_cast<uint32_t>(lt.tm_mday) << 16) |
        (static_cast<uint32_t>(lt.tm_hour) << 11) | (static_cast<uint32_t>(lt.tm_min) << 5) |
        static_cast<uint32_t>(lt.tm_sec / 2));
}

TDateTime TimeToDateTime(time_t t) {
    struct tm lt;
    localtime_r(&t, &lt);
    // tm_gmtoff moves the Unix seconds to local wall-clock time before they are divided into days.
    return static_cast<double>(t + lt.tm_gmtoff) / 86400.0 + 25569.0;
}

void FillRec(TSearchRec& rec) {
    // The caller must ensure next is below entries.size(). FindNext checks this, and FindEntries
    // calls it only with a non-empty snapshot.
    const auto& e = rec.FindHandle->entries[rec.FindHandle->next++];
    // The raw name may hold a backslash or bytes that are not UTF-8; its escaped form
    // is what leads back to this very file.
    rec.Name = EscapeLinuxName(e.name);
    rec.Attr = e.attr;
    rec.Size = e.size;
    rec.Time = PackDosTime(e.mtime);
    rec.TimeStamp = TimeToDateTime(e.mtime);
}

bool StatEntry(const std::string& path, struct stat& st) {
    // stat follows a link, so a working link reports its target's type, size and time.
    if (::stat(path.c_str(), &st) == 0)
        return true;
    // A dangling symbolic link is still an entry of the folder.
    return ::lstat(path.c_str(), &st) == 0;
}

std::mutex commandLineMutex;
std::vector<std::string> commandLine;

} // namespace

// Each UTF-8 sequence is decoded and lowered. A lone invalid byte such as 0xE9 becomes U+DCE9, so
// two names that differ only in such bytes stay different.
std::u32string FoldName(std::string_view s) {
    std::u32string out;
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t at = pos;
        const char32_t c = DecodeUtf8(s, pos);
        // A byte that is not UTF-8 stays itself: "x\xe9" and "x\xe8" are two names, not
        // both "x" and a replacement character. A real U+FFFD takes three bytes.
        if (c == 0xFFFD && pos == at + 1)
            out += static_cast<char32_t>(0xDC00 + static_cast<unsigned char>(s[at]));
        else
            out += UnicodeToLower(c);
    }
    return out;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    // Both masks match every name, including one without a dot.
    if (mask == "*" || mask == "*.*")
        return true;
    std::u32string n = FoldName(name), m = FoldName(mask);
    if (MatchFolded(n, 0, m, 0))
        return true;
    // "name.*" also matches "name", and "name." matches "name" without an extension.
    if (m.size() >= 2 && m.ends_with(U".*"))
        return MatchFolded(n, 0, m.substr(0, m.size() - 2), 0);
    // This is tried only for a name with no dot: "readme" matches "readme.", but "readme.txt" does
    // not.
    if (m.size() >= 2 && m.back() == U'.' && n.find(U'.') == std::u32string::npos)
        return MatchFolded(n, 0, m.substr(0, m.size() - 1), 0);
    return false;
}

std::string ResolvePath(std::string_view windowsPath) {
    std::string path = ToLinuxPath(windowsPath);
    struct stat st;
    // An empty path, or one that exists exactly as written, is returned without any folder scan.
    if (path.empty() || ::lstat(path.c_str(), &st) == 0)
        return path;
    const bool trailing = path.size() > 1 && path.back() == '/';
    // A relative path starts from nothing, and the scan then opens "." for its first component.
    std::string out = path[0] == '/' ? "/" : "";
    size_t i = path[0] == '/' ? 1 : 0;
    bool missing = false;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        i = j + 1;
        // Empty components from doubled or trailing slashes are dropped.
        if (part.empty())
            continue;
        std::string candidate = out + part;
        // Only the first component missing as written triggers a scan of its parent, and the first
        // readdir entry with an equal folded name wins. If none matches, missing stays true and
        // every later component is appended as written without further checks.
        if (!missing && ::lstat(candidate.c_str(), &st) != 0) {
            missing = true;
            if (DIR* d = ::opendir(out.empty() ? "." : out.c_str())) {
                std::u32string want = FoldName(part);
                while (dirent* e = ::readdir(d)) {
                    if (FoldName(e->d_name) == want) {
                        candidate = out + e->d_name;
                        missing = false;
                        break;
                    }
                }
                ::closedir(d);
            }
        }
        out = candidate + "/";
    }
    // Removes the "/" appended after the last component unless the input ended in one; a lone "/"
    // is kept.
    if (!trailing && out.size() > 1)
        out.pop_back();
    return out;
}

namespace {

// The search behind FindFirst and FindFile. A literal search takes the last name as it is:
// "?" and "*" are characters of it, and only an entry of that very name (case ignored
// where the name as written is not there) is found.
int FindEntries(std::string_view path, int attr, TSearchRec& rec, bool literal) {
    // Closing first means a reused record never keeps an old snapshot, even when this search
    // fails.
    FindClose(rec);
    std::string folder, mask;
    SplitLast(path, folder, mask);
    rec.ExcludeAttr = ~attr & faSpecial;
    // A path ending in a delimiter has no name to look for, so it gives 2.
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ERROR_FILE_NOT_FOUND;
    }
    std::string dir;
    try {
        dir = LinuxFolderOf(folder);
    } catch (const EInOutError&) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return ERROR_PATH_NOT_FOUND;
    }
    auto state = std::make_shared<TFindState>();
    // Avoids "//" when the folder is the root.
    const std::string prefix = dir == "/" ? "/" : dir + "/";
    // Stats each candidate, drops it if its attributes are excluded, and records size 0 for
    // anything that is not a regular file.
    auto consider = [&](const std::string& name) {
        struct stat st;
        if (!StatEntry(prefix + name, st))
            return;
        int a = AttrOf(name, st);
        if (a & rec.ExcludeAttr)
            return;
        int64_t size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
        state->entries.push_back({name, a, size, st.st_mtime});
    };

    struct stat st;
    const std::string linuxMask = UnescapeWindowsName(mask);
    // A name without wildcards, or a literal search, that exists as written yields just that entry
    // with no listing. "." and ".." always go through the listing so the root rule applies to
    // them.
    if ((literal || !HasWildcards(mask)) && mask != "." && mask != ".." &&
        ::lstat((prefix + linuxMask).c_str(), &st) == 0) {
        consider(linuxMask);
    } else {
        DIR* d = ::opendir(dir.c_str());
        if (!d) {
            int code =
                errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWinError(errno);
            SetLastError(code);
            return code;
        }
        const bool root = IsDriveRootFolder(dir);
        // For a literal search the whole name is compared after folding, so "A?.MP3" matches
        // "a?.mp3" and never "ab.mp3".
        const std::u32string wanted = literal ? FoldName(linuxMask) : std::u32string();
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            // At a drive root, "." and ".." are left out of the results.
            if (root && (name == "." || name == ".."))
                continue;
            if (literal ? FoldName(name) == wanted : MatchesMask(name, mask))
                names.push_back(std::move(name));
        }
        ::closedir(d);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // "." and ".." sort before every other name ("." first), and the rest follow in byte
            // order.
            bool da = a == "." || a == "..", db = b == "." || b == "..";
            return da != db ? da : a < b;
        });
        for (const auto& n : names)
            consider(n);
    }
    // Nothing matched, or every match was excluded by its attributes: 2.
    if (state->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ERROR_FILE_NOT_FOUND;
    }
    // The snapshot is attached and its first entry filled, which leaves next at 1.
    rec.FindHandle = state;
    FillRec(rec);
    return 0;
}

} // namespace

int FindFirst(std::string_view path, int attr, TSearchRec& rec) {
    return FindEntries(path, attr, rec, false);
}

std::string ExistingFileName(const std::string& fileName) {
    try {
        struct stat st;
        const std::string asWritten = ToLinuxPath(fileName);
        // Returns the name unchanged when it is empty or exists as written; no resolving happens
        // then.
        if (asWritten.empty() || ::lstat(asWritten.c_str(), &st) == 0)
            return fileName;
        const std::string found = ResolvePath(fileName);
        // When found equals asWritten, no component was matched to another entry. When lstat of
        // found fails, no entry was found at all. In both cases the input is returned.
        if (found == asWritten || ::lstat(found.c_str(), &st) != 0)
            return fileName;
        return ToWindowsPath(found);
    } catch (const EInOutError&) {
        return fileName;
    }
}

int FindFile(std::string_view path, int attr, TSearchRec& rec) {
    return FindEntries(path, attr, rec, true);
}

int FindNext(TSearchRec& rec) {
    // This also covers a record that never had a FindFirst, since its handle is null.
    if (!rec.FindHandle || rec.FindHandle->next >= rec.FindHandle->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return ERROR_NO_MORE_FILES;
    }
    FillRec(rec);
    return 0;
}

void FindClose(TSearchRec& rec) {
    rec.FindHandle.reset();
}

int LinuxFileAttr(const std::string& p) {
    struct stat st;
    if (p.empty() || !StatEntry(p, st)) {
        SetLastErrorFromErrno();
        return -1;
    }
    std::string folder, name;
    // On a Linux path SplitLast cuts at "/", so the hidden test sees the last name only.
    SplitLast(p, folder, name);
    return AttrOf(name, st);
}

int FileGetAttr(std::string_view fileName) {
    try {
        return LinuxFileAttr(ResolvePath(fileName));
    } catch (const EInOutError&) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return -1;
    }
}

bool FileSetReadOnly(std::string_view fileName, bool readOnly) {
    try {
        std::string p = ResolvePath(fileName);
        struct stat st;
        if (p.empty() || ::stat(p.c_str(), &st) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        // Setuid, setgid and sticky bits are kept. Making the file read-only clears all three
        // write bits, while clearing read-only sets only the owner's bit.
        mode_t mode = st.st_mode & 07777;
        mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                        : (mode | S_IWUSR);
        if (::chmod(p.c_str(), mode) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    } catch (const EInOutError&) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
}

int FileSetAttr(std::string_view fileName, int attr) {
    // Only the faReadOnly bit of attr is used; on failure the number FileSetReadOnly stored is
    // returned.
    return FileSetReadOnly(fileName, (attr & faReadOnly) != 0) ? 0 : GetLastError();
}

bool FileIsReadOnly(std::string_view fileName) {
    int a = FileGetAttr(fileName);
    return a != -1 && (a & faReadOnly);
}

int32_t FileAge(std::string_view fileName) {
    try {
        std::string p = ResolvePath(fileName);
        struct stat st;
        // A folder gives -1 like a missing file; stat follows links to their target's time.
        if (p.empty() || ::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            return -1;
        return PackDosTime(st.st_mtime);
    } catch (const EInOutError&) {
        return -1;
    }
}

namespace {
// Runs a path operation, turning a refused path into a false result.
template <typename F> bool Guard(F f) {
    try {
        return f();
    } catch (const EInOutError&) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
}
} // namespace

bool CreateDir(std::string_view dir) {
    return Guard([&] {
        std::string p = ResolvePath(dir);
        if (p.empty() || ::mkdir(p.c_str(), 0777) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    });
}

bool ForceDirectories(std::string_view dir) {
    std::string d = ExcludeTrailingPathDelimiter(dir);
    // "\" alone becomes empty here and raises instead of returning false.
    if (d.empty())
        throw EInOutError("Unable to create directory");
    return Guard([&] {
        std::string p = ResolvePath(IncludeTrailingPathDelimiter(d));
        struct stat st;
        // An existing file at this path gives false with no error number set.
        if (::stat(p.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode);
        // Create each missing folder from the top down.
        for (size_t i = 1; i <= p.size(); ++i) {
            if (i < p.size() && p[i] != '/')
                continue;
            std::string part = p.substr(0, i);
            if (part.empty() || part == "/")
                continue;
            if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                SetLastErrorFromErrno();
                return false;
            }
        }
        // The final stat confirms a folder is really there, whatever the loop met on the way.
        return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    });
}

bool RemoveDir(std::string_view dir) {
    return Guard([&] {
        std::string p = ResolvePath(dir);
        // A drive root is refused whether it is recognised in Windows form or as the resolved
        // Linux folder.
        if (p.empty() || IsDriveRoot(dir) || IsDriveRootFolder(p)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (::rmdir(p.c_str()) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    });
}

bool DeleteFile(std::string_view fileName) {
    return Guard([&] {
        std::string p = ResolvePath(fileName);
        struct stat st;
        if (p.empty() || ::lstat(p.c_str(), &st) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        // lstat sees a symbolic link itself, so a link is unlinked whatever its target is.
        // Folders, and regular files without the owner's write bit, give 5.
        if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (::unlink(p.c_str()) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    });
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
    return Guard([&] {
        std::string from = ResolvePath(oldName), to = ResolvePath(newName);
        struct stat a, b;
        if (from.empty() || to.empty() || ::lstat(from.c_str(), &a) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        // Only a change of case of the same entry may land on an existing name.
        if (::lstat(to.c_str(), &b) == 0 && !(a.st_dev == b.st_dev && a.st_ino == b.st_ino)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    });
}

bool CopyFile(std::string_view existing, std::string_view target, bool failIfExists) {
    return Guard([&] {
        std::string from = ResolvePath(existing), to = ResolvePath(target);
        int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        struct stat st;
        // A folder opened for reading is refused with 5 rather than copied.
        if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(in);
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        struct stat tst;
        // A regular target without the owner's write bit is refused before open could truncate it.
        if (::stat(to.c_str(), &tst) == 0 && S_ISREG(tst.st_mode) && !(tst.st_mode & S_IWUSR)) {
            ::close(in);
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
        // The target takes the source's permission bits, and the umask still applies when it is
        // created.
        int out = ::open(to.c_str(), flags, st.st_mode & 0777);
        if (out < 0) {
            SetLastErrorFromErrno();
            ::close(in);
            return false;
        }
        bool ok = true;
        std::vector<char> buf(1 << 16);
        for (;;) {
            ssize_t n = ::read(in, buf.data(), buf.size());
            // Interrupted reads and writes are retried. The inner loop keeps writing until a short
            // write has completed the whole chunk.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            for (ssize_t done = 0; done < n;) {
                ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    ok = false;
                    break;
                }
                done += w;
            }
            if (!ok)
                break;
        }
        if (!ok)
            SetLastErrorFromErrno();
        ::close(in);
        // A failing close of the target also counts as a failed copy.
        if (::close(out) != 0 && ok) {
            SetLastErrorFromErrno();
            ok = false;
        }
        if (!ok)
            ::unlink(to.c_str());
        return ok;
    });
}

std::string ExtractFilePath(std::string_view f) {
    // Only "\" and ":" delimit here, so a Linux "/" stays part of the name.
    size_t cut = f.find_last_of("\\:");
    return cut == std::string_view::npos ? std::string() : std::string(f.substr(0, cut + 1));
}

std::string ExtractFileDir(std::string_view f) {
    // "E:\dir\x" gives "E:\dir", "E:\x" gives "E:\", "\x" gives "\", and "E:x" gives "E:".
    size_t cut = f.find_last_of("\\:");
    if (cut == std::string_view::npos)
        return {};
    // Keep the delimiter of a root ("E:\" or "\") and the colon of "E:".
    if (cut > 0 && f[cut] == '\\' && f.find_last_of("\\:", cut - 1) != cut - 1)
        return std::string(f.substr(0, cut));
    return std::string(f.substr(0, cut + 1));
}

std::string ExtractFileName(std::string_view f) {
    size_t cut = f.find_last_of("\\:");
    return std::string(cut == std::string_view::npos ? f : f.substr(cut + 1));
}

std::string ExtractFileExt(std::string_view f) {
    // Searching dot and delimiters together means a dot inside a folder name is ignored:
    // "E:\a.b\c" has no extension.
    size_t cut = f.find_last_of(".\\:");
    if (cut == std::string_view::npos || f[cut] != '.')
        return {};
    return std::string(f.substr(cut));
}

std::string ExtractFileDrive(std::string_view f) {
    if (DriveLetterOf(f))
        return std::string(f.substr(0, 2));
    return {};
}

std::string ChangeFileExt(std::string_view f, std::string_view ext) {
    size_t cut = f.find_last_of(".\\:");
    // A name with no extension gets ext appended.
    if (cut == std::string_view::npos || f[cut] != '.')
        return std::string(f) + std::string(ext);
    return std::string(f.substr(0, cut)) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view p) {
    std::string s(p);
    if (s.empty() || s.back() != '\\')
        s += '\\';
    return s;
}

std::string ExcludeTrailingPathDelimiter(std::string_view p) {
    std::string s(p);
    if (!s.empty() && s.back() == '\\')
        s.pop_back();
    return s;
}

std::string GetCurrentDir() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf))
        return "C:\\";
    return ToWindowsPath(buf);
}

bool SetCurrentDir(std::string_view dir) {
    return Guard([&] {
        std::string p = ResolvePath(dir);
        if (p.empty() || ::chdir(p.c_str()) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    });
}

std::string ExpandFileName(std::string_view f) {
    if (f.empty())
        return {};
    std::string full;
    if (DriveLetterOf(f)) {
        // "E:x" is taken from the drive's root, becoming "E:\x".
        full = std::string(f.substr(0, 2)) + "\\" + std::string(f.substr(2));
    } else if (f[0] == '\\' || f[0] == '/') {
        std::string cur = GetCurrentDir();
        // A leading delimiter keeps the current folder's first two characters as its drive.
        full = cur.substr(0, 2) + std::string(f);
    } else {
        full = IncludeTrailingPathDelimiter(GetCurrentDir()) + std::string(f);
    }
    std::replace(full.begin(), full.end(), '/', '\\');
    // Resolve "." and ".." below the drive; extra ".." stop at the drive's root.
    std::string drive = full.substr(0, 2);
    std::vector<std::string> parts;
    size_t i = 2;
    // The bound is inclusive so the component after the last "\" is handled. "E:\a\..\..\b" gives
    // "E:\b", because extra ".." are dropped at the root.
    while (i <= full.size()) {
        size_t j = full.find('\\', i);
        if (j == std::string::npos)
            j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = drive;
    for (const auto& p : parts)
        out += "\\" + p;
    // A trailing "\" in the input is kept, and a path with no components ends as "E:\".
    if (parts.empty() || full.back() == '\\')
        out += "\\";
    return out;
}

std::string GetTempFolder() {
    const char* t = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path.
    std::string dir = t && *t == '/' ? t : "/tmp";
    return IncludeTrailingPathDelimiter(ToWindowsPath(dir));
}

std::string CreateTempFolder(std::string_view prefix) {
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t == '/' ? t : "/tmp";
    std::string tmpl = dir + "/" + std::string(prefix) + "-XXXXXX";
    // mkdtemp replaces the six X's and creates the folder with mode 0700; a failure raises with
    // the system message.
    if (!::mkdtemp(tmpl.data())) {
        int code = SetLastErrorFromErrno();
        throw EInOutError("Unable to create a temporary folder in " + dir + ": " +
                          SysErrorMessage(code));
    }
    return ToWindowsPath(tmpl);
}

std::string ProgramFileName() {
    char buf[PATH_MAX];
    // readlink does not terminate the string, so n bytes are copied; a link longer than the buffer
    // is truncated.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return ToWindowsPath(std::string(buf, static_cast<size_t>(n)));
}

std::string ProgramFolder() {
    return ExtractFilePath(ProgramFileName());
}

void SetCommandLine(int argc, char** argv) {
    std::lock_guard lock(commandLineMutex);
    commandLine.assign(argv, argv + argc);
}

int ParamCount() {
    std::lock_guard lock(commandLineMutex);
    // argv[0] is not counted, and the count is 0 before SetCommandLine runs.
    return commandLine.empty() ? 0 : static_cast<int>(commandLine.size()) - 1;
}

std::string ParamStr(int index) {
    if (index == 0)
        return ProgramFileName();
    std::lock_guard lock(commandLineMutex);
    if (index < 0 || index >= static_cast<int>(commandLine.size()))
        return {};
    return commandLine[static_cast<size_t>(index)];
}

TDateTime FileDateToDateTime(int32_t fileDate) {
    auto u = static_cast<uint32_t>(fileDate);
    struct tm lt {};
    lt.tm_year = static_cast<int>(u >> 25) + 80;
    lt.tm_mon = static_cast<int>((u >> 21) & 15) - 1;
    lt.tm_mday = static_cast<int>((u >> 16) & 31);
    lt.tm_hour = static_cast<int>((u >> 11) & 31);
    lt.tm_min = static_cast<int>((u >> 5) & 63);
    lt.tm_sec = static_cast<int>(u & 31) * 2;
    // mktime decides daylight saving itself and normalises out-of-range fields such as a day of 0.
    lt.tm_isdst = -1;
    return TimeToDateTime(::mktime(&lt));
}

int32_t DateTimeToFileDate(TDateTime dt) {
    // Local days back to seconds; mktime gives the offset of that local time.
    auto local = static_cast<time_t>((dt - 25569.0) * 86400.0 + 0.5);
    struct tm lt;
    // local already includes the offset, so gmtime_r reads the wall-clock fields straight back.
    gmtime_r(&local, &lt);
    lt.tm_isdst = -1;
    return PackDosTime(::mktime(&lt));
}
