/*
 * Does file work below a drive's root folder by opening each path one level at a time with
 * descriptor-relative calls (openat, fstatat, unlinkat, renameat) and O_NOFOLLOW, so that no
 * symbolic link below the root is followed. TContainedRoot turns a Windows path into Linux levels
 * with Levels, and OpenLevels walks them from a fresh descriptor of the root. OpenParent then
 * matches the last name without regard to case, either by listing the folder (EntryNameIn) or
 * through a shared TKnownNames cache. The Contained* routines build on these. A replacement is
 * written as a locked temporary beside the target, renamed over it and kept, and deletions recurse
 * through EmptyFolder and DeleteTreeBelow. flock locks on temporaries and temp folders let
 * RemoveLeftovers tell what a living process holds from what a killed one left, and each creation
 * locks its entry and then checks that the name still leads to it.
 */
#include "SafeFiles.h"

#include "Drives.h"
#include "Files.h"
#include "TextCodec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// DecodeUtf8 moves pos past each decoded character, which is what ends the loop; each code point
// is lowercased, and two names match without regard to case when their folded strings are equal.
std::u32string Folded(std::string_view s) {
    std::u32string out;
    size_t pos = 0;
    while (pos < s.size())
        out += UnicodeToLower(DecodeUtf8(s, pos));
    return out;
}

// errno is mapped to a Windows error code so the text is that code's system message, like the
// SysErrorMessage texts used elsewhere in this file.
std::string ErrnoText(int err) {
    return SysErrorMessage(ErrnoToWinError(err));
}

// Lists an open folder without moving the caller's descriptor.
std::vector<std::string> ListNames(int folderFd) {
    std::vector<std::string> names;
    // Opening "." gives a second descriptor for the same folder; fdopendir takes it over and
    // closedir closes it, so folderFd's position and lifetime are untouched. On failure an empty
    // list comes back, which callers treat like an empty folder.
    int copy = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    // fdopendir did not take the copy, so it must be closed here.
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(std::move(n));
    }
    ::closedir(dir);
    // Byte order matters: FolderOf keeps the first of names alike but for case, and EntryNameIn
    // returns the first match, so both pick the lowest name.
    std::sort(names.begin(), names.end());
    return names;
}

// Declared ahead because EmptyFolder and DeleteTreeBelow call each other.
bool DeleteTreeBelow(int parentFd, const std::string& name);

// Deletes every entry of an open folder; links and files are unlinked, folders on
// the same volume entered without following anything.
bool EmptyFolder(int folderFd) {
    // The folder's own device is what each subfolder is compared with.
    struct stat self;
    if (::fstat(folderFd, &self) != 0)
        return false;
    bool ok = true;
    for (const std::string& name : ListNames(folderFd)) {
        struct stat st;
        // An entry gone since the listing is skipped and does not count as a failure.
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // With AT_SYMLINK_NOFOLLOW a link to a folder is not S_ISDIR here, so it is unlinked like
        // a file. ok stays on the right of each && so one failure does not stop the remaining
        // entries.
        if (S_ISDIR(st.st_mode)) {
            // Another volume mounted below is never entered.
            ok = st.st_dev == self.st_dev && DeleteTreeBelow(folderFd, name) && ok;
        } else {
            ok = ::unlinkat(folderFd, name.c_str(), 0) == 0 && ok;
        }
    }
    // False when any entry failed or a folder on another volume was met; all the other entries are
    // still deleted.
    return ok;
}

bool DeleteTreeBelow(int parentFd, const std::string& name) {
    // O_NOFOLLOW makes a link fail to open instead of being entered, and O_DIRECTORY makes a
    // non-folder fail; both cases fall to the unlink below.
    int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Turned into a link or a file meanwhile: it goes as what it is now.
        return errno == ENOENT || ::unlinkat(parentFd, name.c_str(), 0) == 0;
    }
    // ENOENT in the branch above counts as success, because nothing is left under the name.
    TFileHandle folder(fd);
    const bool emptied = EmptyFolder(folder.Get());
    // The descriptor is closed before the folder is removed; the AT_REMOVEDIR removal can only
    // succeed when EmptyFolder left the folder empty.
    folder.Close();
    return emptied && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

// A new file with a unique name, prefix + 16 hex digits, not yet locked; -1 with errno.
int CreateUniqueFileIn(int folderFd, const std::string& prefix, unsigned mode, std::string& name) {
    // Shared by every thread: each fetch_add yields a different value mixed into the first half,
    // so two draws that return the same random number still give different first halves.
    static std::atomic<uint64_t> counter{0};
    // Each thread has its own generator, seeded from random_device with the process id mixed into
    // the upper 32 bits.
    thread_local std::mt19937_64 random{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        // Each half is cut to 32 bits and printed as 8 lowercase hex digits, giving the 16 digits
        // IsReplacementName checks; the buffer holds them and the terminator.
        std::snprintf(suffix, sizeof suffix, "%08x%08x",
                      static_cast<unsigned>(random() ^ counter.fetch_add(1)),
                      static_cast<unsigned>(random()));
        std::string candidate = prefix + suffix;
        // O_CREAT with O_EXCL fails with EEXIST when the name is taken by anything, a link
        // included, so an existing entry is never opened or truncated.
        int fd = ::openat(folderFd, candidate.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        // Any error other than a taken name ends the attempts at once, with errno as the open left
        // it.
        if (errno != EEXIST)
            return -1;
    }
    // After 100 taken names the caller sees EEXIST.
    errno = EEXIST;
    return -1;
}

// Whether name in folderFd is the entry fd has open.
bool NamesOpenEntry(int folderFd, const std::string& name, int fd) {
    // Compares the device and inode of the open descriptor with what the name leads to now,
    // without following a link; a failed stat of either, as for a name that is gone, gives false.
    struct stat opened, now;
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == now.st_dev && opened.st_ino == now.st_ino;
}

// The same, locked; see TReplacementFile::Create.
int CreateLockedUniqueFileIn(int folderFd, const std::string& prefix, unsigned mode,
                             std::string& name) {
    // Each attempt makes a fresh name. A failed create ends all attempts, with errno as
    // CreateUniqueFileIn set it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate;
        // A rejected attempt's descriptor is closed when file leaves scope; only a success
        // releases it, still locked, to the caller.
        TFileHandle file(CreateUniqueFileIn(folderFd, prefix, mode, candidate));
        if (!file.Valid())
            return -1;
        // A clean-up holding it removes it; one that removed it already left a name that
        // no longer leads here. Either way the next name is tried.
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 &&
            NamesOpenEntry(folderFd, candidate, file.Get())) {
            name = std::move(candidate);
            return file.Release();
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
        // Close first drops the descriptor held now. The self-assignment check keeps an object
        // from closing the very descriptor it is about to take over.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Returns close's result, but fd_ becomes -1 even when close fails, so the destructor's own Close
// does nothing afterwards.
int TFileHandle::Close() {
    int r = 0;
    if (fd_ >= 0)
        r = ::close(fd_);
    fd_ = -1;
    return r;
}

// A name present as written is returned without listing. Otherwise the first listed entry, in byte
// order, whose fold equals name's is taken: asking for "readme.txt" where only "README.TXT" exists
// gives "README.TXT". With no match the name comes back unchanged for a caller that creates it.
std::string EntryNameIn(int folderFd, const std::string& name) {
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    const std::u32string want = Folded(name);
    for (const std::string& entry : ListNames(folderFd))
        if (Folded(entry) == want)
            return entry;
    return name;
}

// ---- Contained root -----------------------------------------------------------

TContainedRoot TContainedRoot::OfDrive(std::string_view windowsPath) {
    // DriveLetterOf gives 0 for a path without a drive letter.
    const char letter = DriveLetterOf(windowsPath);
    if (!letter)
        throw EInOutError(Format("The path \"%s\" names no drive", {windowsPath}));
    // windowsRoot_ is the letter, a colon and a backslash. Trailing slashes of its Linux form are
    // stripped so that linuxRoot_ has none, except a bare "/", which the size check keeps.
    const std::string windowsRoot = std::string(1, letter) + ":\\";
    std::string linuxRoot = ToLinuxPath(windowsRoot);
    while (linuxRoot.size() > 1 && linuxRoot.back() == '/')
        linuxRoot.pop_back();
    return TContainedRoot(linuxRoot, windowsRoot);
}

std::vector<std::string> TContainedRoot::Levels(std::string_view windowsPath) const {
    // The path's letter is upper-cased before it is compared with windowsRoot_[0]; a path without
    // a drive gives 0 and is refused.
    if (std::toupper(static_cast<unsigned char>(DriveLetterOf(windowsPath))) != windowsRoot_[0])
        throw EInOutError(Format("The path \"%s\" lies outside %s", {windowsPath, windowsRoot_}));
    std::vector<std::string> levels;
    // Dropping the "X:" part leaves a leading separator, which gives an empty first part that is
    // skipped.
    std::string_view rest = windowsPath.substr(2);
    size_t i = 0;
    // The <= lets the part after the last separator be taken. Tracing "E:\a\.\b": the parts are
    // "", "a", ".", "b", and the levels are "a", "b".
    while (i <= rest.size()) {
        size_t j = rest.find_first_of("\\/", i);
        if (j == std::string_view::npos)
            j = rest.size();
        std::string part(rest.substr(i, j - i));
        i = j + 1;
        if (part.empty() || part == ".")
            continue;
        // ".." is refused rather than resolved, so no level can lead above the root.
        if (part == "..")
            throw EInOutError(Format("The path \"%s\" climbs out of its folder", {windowsPath}));
        // Each level is the Linux name the path stands for, as ToLinuxPath reads it: an
        // escaped ":", "\\" or byte is itself again (never a "/" or a ".").
        levels.push_back(UnescapeWindowsName(part));
    }
    return levels;
}

// Walks the first count levels, each opened relative to the one before, and returns the last
// folder reached; count 0 gives the root itself. Given missing and no create, a missing level sets
// it and gives an empty handle. Given firstLink, a link stores its shown path and every other
// failure gives an empty handle instead of raising. With create, missing levels are made with
// mkdirat.
TFileHandle TContainedRoot::OpenLevels(const std::vector<std::string>& levels, size_t count,
                                       bool create, std::string* firstLink, bool* missing) const {
    TFileHandle folder(::open(linuxRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        throw EInOutError(Format("Cannot open %s: %s", {windowsRoot_, ErrnoText(errno)}));
    // shown is the Windows path for messages, built from each level's name as found on disk.
    std::string shown = windowsRoot_.substr(0, 2);
    for (size_t k = 0; k < count; ++k) {
        // Each level is matched without regard to case, so an existing folder in another case is
        // entered rather than a second one being made.
        const std::string name = EntryNameIn(folder.Get(), levels[k]);
        shown += "\\" + name;
        struct stat st;
        if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && missing && !create) {
                *missing = true;
                return TFileHandle();
            }
            if (errno != ENOENT || !create) {
                if (firstLink)
                    return TFileHandle();
                throw EInOutError(Format("Cannot open %s: %s", {shown, ErrnoText(errno)}));
            }
            // EEXIST is accepted because the level may have appeared meanwhile; the openat below
            // checks what is there now. The 0777 mode is narrowed by the umask.
            if (::mkdirat(folder.Get(), name.c_str(), 0777) != 0 && errno != EEXIST)
                throw EInOutError(
                    Format("Unable to create directory %s: %s", {shown, ErrnoText(errno)}));
        } else if (S_ISLNK(st.st_mode)) {
            if (firstLink) {
                *firstLink = shown;
                return TFileHandle();
            }
            throw ELinkRefused(shown);
        }
        // The look above and this open are separate steps, so O_NOFOLLOW and O_DIRECTORY check the
        // entry again at the moment it is opened.
        int next =
            ::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            // A link put there since the look above is refused all the same.
            if (err == ELOOP) {
                if (firstLink) {
                    *firstLink = shown;
                    return TFileHandle();
                }
                throw ELinkRefused(shown);
            }
            if (firstLink)
                return TFileHandle();
            throw EInOutError(Format("Cannot open %s: %s", {shown, ErrnoText(err)}));
        }
        // The move assignment closes the parent's descriptor, so one folder descriptor is held at
        // a time.
        folder = TFileHandle(next);
    }
    return folder;
}

TFileHandle TContainedRoot::OpenFolder(std::string_view windowsPath, bool create) const {
    const std::vector<std::string> levels = Levels(windowsPath);
    // Both out-parameters are null, so every failure raises.
    return OpenLevels(levels, levels.size(), create, nullptr, nullptr);
}

TFileHandle TContainedRoot::OpenParent(std::string_view windowsPath, bool create, std::string& name,
                                       bool* missing, TKnownNames* names, bool* nameKnown) const {
    const std::vector<std::string> levels = Levels(windowsPath);
    if (levels.empty())
        throw EInOutError(Format("The path \"%s\" names no file", {windowsPath}));
    // Opens every level but the last, whose name is then looked up in that folder. When a missing
    // parent gives an empty handle, name is left as it was.
    TFileHandle folder = OpenLevels(levels, levels.size() - 1, create, nullptr, missing);
    if (folder.Valid()) {
        bool known = true;
        if (names) {
            std::string_view parent = windowsPath;
            // The parent is the path up to and including its last separator: "E:\a\b.txt" gives
            // "E:\a\", which FolderKey makes the same key as "E:\a".
            parent = parent.substr(0, parent.find_last_of("\\/") + 1);
            name = names->EntryName(folder.Get(), parent, levels.back(), known);
        } else {
            name = EntryNameIn(folder.Get(), levels.back());
        }
        // Without names, known stays true.
        if (nameKnown)
            *nameKnown = known;
    }
    return folder;
}

// ---- Known names ----------------------------------------------------------------------

std::string TKnownNames::FolderKey(std::string_view windowsFolder) {
    // The key is upper-cased, without trailing separators, so spellings of one folder that differ
    // only in case or trailing separators share a cache entry.
    std::string key = AnsiUpperCase(windowsFolder);
    while (!key.empty() && (key.back() == '\\' || key.back() == '/'))
        key.pop_back();
    return key;
}

TKnownNames::TFolder& TKnownNames::FolderOf(int folderFd, std::string_view windowsFolder) {
    // The folder is listed only when its key is first seen; later calls reuse the cached sets
    // whatever folderFd they pass.
    auto [it, added] = folders_.try_emplace(FolderKey(windowsFolder));
    if (added) {
        // Sorted, so that of names alike but for case the lowest is kept.
        for (std::string& entry : ListNames(folderFd)) {
            it->second.Entries.try_emplace(Folded(entry), entry);
            it->second.Names.insert(std::move(entry));
        }
    }
    return it->second;
}

std::string TKnownNames::EntryName(int folderFd, std::string_view windowsFolder,
                                   const std::string& name, bool& known) {
    // The mutex covers both the first listing and the look-up, so workers sharing this object list
    // each folder once.
    std::lock_guard<std::mutex> guard(lock_);
    TFolder& folder = FolderOf(folderFd, windowsFolder);
    struct stat st;
    // A name present as written is returned as is; it is known only when the listing or Created
    // recorded this exact spelling.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        known = folder.Names.count(name) != 0;
        return name;
    }
    const auto it = folder.Entries.find(Folded(name));
    // An entry the run knew and that is gone since is a new name again.
    if (it != folder.Entries.end() &&
        ::fstatat(folderFd, it->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        known = true;
        return it->second;
    }
    known = false;
    return name;
}

void TKnownNames::Created(std::string_view windowsFolder, const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    // A folder not listed yet will show the entry when it is.
    const auto it = folders_.find(FolderKey(windowsFolder));
    if (it == folders_.end())
        return;
    // try_emplace keeps an entry already recorded for the same fold; Names records the exact
    // spelling so EntryName reports it as known.
    it->second.Entries.try_emplace(Folded(name), name);
    it->second.Names.insert(name);
}

std::string TContainedRoot::FirstLink(std::string_view windowsPath) const {
    const std::vector<std::string> levels = Levels(windowsPath);
    std::string link;
    // OpenLevels stores the shown path of the first link and stops there. Any other failure just
    // ends the walk with link empty, and the handle it returns is dropped.
    OpenLevels(levels, levels.size(), false, &link, nullptr);
    return link;
}

// ---- Contained file routines -------------------------------------------------------

void ContainedForceDirectories(std::string_view windowsFolder) {
    // The handle is closed at once; only the levels made on the way are wanted.
    TContainedRoot::OfDrive(windowsFolder).OpenFolder(windowsFolder, true);
}

bool ContainedDirectoryExists(std::string_view windowsFolder) {
    try {
        // ELinkRefused derives from EInOutError, so a link level also gives false here.
        return TContainedRoot::OfDrive(windowsFolder).OpenFolder(windowsFolder, false).Valid();
    } catch (const EInOutError&) {
        return false;
    }
}

void ContainedReplaceFile(std::string_view windowsPath, std::string_view contents) {
    ContainedReplaceFile(
        windowsPath,
        [contents](const std::function<void(std::string_view)>& write) { write(contents); });
}

// The parent is opened without create, so a missing folder fails before anything is written. The
// temporary is flushed, renamed over the target in the same folder, then kept so its destructor
// leaves the new name alone. The result of the final folder fsync is not checked. If the rename
// fails, written's destructor removes the temporary as the exception leaves.
void ContainedReplaceFile(std::string_view windowsPath, const TContentsProducer& produce) {
    std::string name;
    TFileHandle folder;
    try {
        folder = TContainedRoot::OfDrive(windowsPath).OpenParent(windowsPath, false, name);
    } catch (const ELinkRefused&) {
        // This handler must come first: ELinkRefused is an EInOutError and would otherwise be
        // rewrapped as EFCreateError.
        throw;
    } catch (const EInOutError& e) {
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {windowsPath, e.Message()}));
    }
    TReplacementFile written = WriteReplacementIn(folder.Get(), name, produce, windowsPath);
    if (::renameat(folder.Get(), written.TemporaryName().c_str(), folder.Get(), name.c_str()) !=
        0) {
        const int code = SetLastErrorFromErrno();
        throw EFCreateError(
            Format("Cannot create file \"%s\". %s", {windowsPath, SysErrorMessage(code)}));
    }
    written.Keep();
    ::fsync(folder.Get());
}

// A missing parent level counts as nothing left, as does an entry that is gone. A folder gives
// false, and a link is unlinked itself.
bool ContainedDeleteFile(std::string_view windowsPath) {
    std::string name;
    bool missing = false;
    TFileHandle folder =
        TContainedRoot::OfDrive(windowsPath).OpenParent(windowsPath, false, name, &missing);
    if (missing)
        return true;
    struct stat st;
    if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return false;
    return ::unlinkat(folder.Get(), name.c_str(), 0) == 0;
}

bool ContainedDeleteTree(std::string_view windowsFolder) {
    std::string name;
    TContainedRoot root = TContainedRoot::OfDrive(windowsFolder);
    // No levels means the path is the drive's root.
    if (root.Levels(windowsFolder).empty())
        return false; // never the drive's root
    bool missing = false;
    TFileHandle folder = root.OpenParent(windowsFolder, false, name, &missing);
    if (missing)
        return true;
    struct stat st;
    if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // A file or a link at the named place is unlinked itself, so a link to a folder is never
    // entered.
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folder.Get(), name.c_str(), 0) == 0;
    return DeleteTreeBelow(folder.Get(), name);
}

// ---- Replacement files --------------------------------------------------------------

TReplacementFile TReplacementFile::Create(int folderFd, const std::string& prefix, unsigned mode) {
    std::string name;
    const int fd = CreateLockedUniqueFileIn(folderFd, prefix, mode, name);
    // On failure the name stays empty, so the destructor unlinks nothing.
    return TReplacementFile(fd, folderFd, fd < 0 ? std::string() : std::move(name));
}

TReplacementFile::~TReplacementFile() {
    // folderFd_ is not owned: it must still be open when this runs, or the unlink goes nowhere.
    if (!kept_ && !name_.empty() && folderFd_ >= 0)
        ::unlinkat(folderFd_, name_.c_str(), 0);
}

TReplacementFile WriteReplacementIn(int folderFd, const std::string& targetName,
                                    std::string_view contents, std::string_view shownName) {
    return WriteReplacementIn(
        folderFd, targetName,
        [contents](const std::function<void(std::string_view)>& write) { write(contents); },
        shownName);
}

TReplacementFile WriteReplacementIn(int folderFd, const std::string& targetName,
                                    const TContentsProducer& produce, std::string_view shownName) {
    struct stat old;
    // Looked at without following: a link counts as existing but is neither a folder nor a regular
    // file, so it is replaced as a link. A folder, or a regular file without the owner's write
    // bit, is refused before anything is created.
    const bool exists = ::fstatat(folderFd, targetName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && (S_ISDIR(old.st_mode) || (S_ISREG(old.st_mode) && !(old.st_mode & S_IWUSR)))) {
        throw EFCreateError(Format("Cannot create file \"%s\". %s",
                                   {shownName, SysErrorMessage(ERROR_ACCESS_DENIED)}));
    }
    // Kept short so the temporary name fits where the target's does.
    size_t keep = std::min<size_t>(targetName.size(), 200);
    // Backs keep off UTF-8 continuation bytes (10xxxxxx) so the cut falls at the start of a
    // character. If byte 200 continues a character, keep moves back to that character's lead byte,
    // which is then left out.
    while (keep > 0 && keep < targetName.size() &&
           (static_cast<unsigned char>(targetName[keep]) & 0xC0) == 0x80)
        --keep;
    // The prefix is a dot, the first keep bytes and a dot; for a target of up to 200 bytes the
    // name made matches IsReplacementName(name, targetName).
    std::string prefix(1, '.');
    prefix.append(targetName, 0, keep).push_back('.');
    // Locked while it exists under its temporary name: the clean-up at start-up leaves
    // a locked one alone, as it belongs to a process that still runs.
    TReplacementFile file = TReplacementFile::Create(folderFd, prefix, 0666);
    if (!file.Valid()) {
        const int code = SetLastErrorFromErrno();
        throw EFCreateError(
            Format("Cannot create file \"%s\". %s", {shownName, SysErrorMessage(code)}));
    }
    const int fd = file.Fd();
    // fail raises, so file is never returned and its destructor unlinks the temporary as the
    // exception unwinds.
    auto fail = [&](int code) {
        throw EWriteError(
            Format("Cannot write file \"%s\". %s", {shownName, SysErrorMessage(code)}));
    };
    // A replaced file keeps its own mode; a new one gets what a plain create gives it. A
    // card whose file system keeps no modes refuses to set one (a FUSE FAT driver answers
    // "not implemented"): the file is written all the same, with the mode it was created with.
    if (exists && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0 &&
        errno != ENOSYS && errno != EPERM && errno != EOPNOTSUPP)
        fail(SetLastErrorFromErrno());
    // Each piece is written whole, looping on short writes; EINTR retries, and a zero-byte write
    // is reported as ENOSPC. What produce raises passes through, and the temporary is removed in
    // the same way.
    produce([&](std::string_view piece) {
        for (size_t done = 0; done < piece.size();) {
            ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                fail(SetLastErrorFromErrno());
            }
            done += static_cast<size_t>(n);
        }
    });
    // Flushed before returning, so the caller's rename never puts unflushed data under the
    // target's name.
    if (::fsync(fd) != 0)
        fail(SetLastErrorFromErrno());
    // The move constructor marks the moved-from object kept, so only the returned object can
    // unlink the temporary.
    return file;
}

// ---- Locks --------------------------------------------------------------------------

bool TFolderLock::TryLockHandle(TFileHandle handle) {
    // The handle is taken by value: when the lock fails it is closed as the parameter dies, so a
    // failed try holds nothing.
    if (!handle.Valid())
        return false;
    if (::flock(handle.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Replacing handle_ closes any descriptor held before, dropping its lock.
    handle_ = std::move(handle);
    return true;
}

bool TFolderLock::TryLock(const std::string& linuxFolder) {
    // flock locks belong to an open file description, so a second open of a folder this object
    // already locks would conflict with itself; unlocking first avoids that.
    Unlock();
    // Opened without O_DIRECTORY, so a file can be locked as well.
    TFileHandle handle(::open(linuxFolder.c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle.Valid())
        throw EInOutError(Format("Cannot open %s: %s", {linuxFolder, ErrnoText(errno)}));
    return TryLockHandle(std::move(handle));
}

bool TFolderLock::Lock(const std::string& linuxFolder, int timeoutMs) {
    // Polls every 20 ms. A timeout of 0 gives exactly one try, and a failed open raises out of the
    // wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (TryLock(linuxFolder))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TFolderLock::Unlock() {
    handle_.Close();
}

// lstat compares a link at linuxPath as itself, so a name turned into a link does not pass.
bool TFolderLock::HoldsEntry(const std::string& linuxPath) const {
    struct stat locked, now;
    return handle_.Valid() && ::fstat(handle_.Get(), &locked) == 0 &&
           ::lstat(linuxPath.c_str(), &now) == 0 && locked.st_dev == now.st_dev &&
           locked.st_ino == now.st_ino;
}

std::string CreateLockedTempFolder(std::string_view prefix, TFolderLock& lock) {
    // A failed attempt drops the lock and leaves the folder it made where it is; after 100
    // attempts it raises.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = CreateTempFolder(prefix);
        const std::string linuxFolder = ToLinuxPath(folder);
        // A clean-up that holds the folder is removing it; one that was quicker left the
        // name leading nowhere. Either way a fresh folder is made.
        TFileHandle handle(
            ::open(linuxFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (lock.TryLockHandle(std::move(handle)) && lock.HoldsEntry(linuxFolder))
            return folder;
        lock.Unlock();
    }
    throw EInOutError("Unable to create a temporary folder that stays in place.");
}

// ---- Leftovers ----------------------------------------------------------------------

namespace {

// Opens an entry without following a link and takes its lock when nobody holds it.
// The entry must still be the one opened, so a name reused meanwhile is left alone.
bool LockedByNobody(int folderFd, const std::string& name, bool folder, TFileHandle& handle) {
    // O_NONBLOCK keeps the open from waiting when the entry has turned into something else, such
    // as a FIFO, since the caller's look.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : 0);
    handle = TFileHandle(::openat(folderFd, name.c_str(), flags));
    if (!handle.Valid() || ::flock(handle.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // The lock stays with handle, so the caller deletes the entry while holding it.
    return NamesOpenEntry(folderFd, name, handle.Get());
}

int RemoveLeftovers(const TFileHandle& folder,
                    const std::function<bool(const std::string&)>& isLeftover, bool folders) {
    if (!folder.Valid())
        return 0;
    int removed = 0;
    for (const std::string& name : ListNames(folder.Get())) {
        if (!isLeftover(name))
            continue;
        struct stat st;
        if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Folders must be directories owned by the running user; files must be regular files, so
        // links and anything else are left.
        if (folders ? !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() : !S_ISREG(st.st_mode))
            continue;
        TFileHandle entry;
        if (!LockedByNobody(folder.Get(), name, folders, entry))
            continue;
        // entry still holds the lock while the entry is removed.
        const bool gone = folders ? DeleteTreeBelow(folder.Get(), name)
                                  : ::unlinkat(folder.Get(), name.c_str(), 0) == 0;
        if (gone)
            ++removed;
    }
    return removed;
}

} // namespace

int RemoveUnlockedLeftovers(const std::string& linuxFolder,
                            const std::function<bool(const std::string& name)>& isLeftover) {
    // A folder that cannot be opened gives an invalid handle, and so 0 removed.
    return RemoveLeftovers(
        TFileHandle(::open(linuxFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), isLeftover,
        false);
}

int RemoveUnlockedLeftoversIn(const TFileHandle& folder,
                              const std::function<bool(const std::string& name)>& isLeftover) {
    return RemoveLeftovers(folder, isLeftover, false);
}

int RemoveUnlockedLeftoverFolders(const std::string& linuxFolder,
                                  const std::function<bool(const std::string& name)>& isLeftover) {
    return RemoveLeftovers(
        TFileHandle(::open(linuxFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), isLeftover,
        true);
}

bool IsHexDigits(std::string_view text, size_t count) {
    // Digits of either case pass; with count 0 only empty text passes.
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

bool IsReplacementName(std::string_view name, std::string_view target) {
    // A dot, the target, a dot and 16 digits: target "a.txt" needs 23 characters, as in
    // ".a.txt.0123456789abcdef". The size check comes first, so the index of the second dot is
    // always in range.
    const size_t length = 1 + target.size() + 1 + 16;
    return name.size() == length && name[0] == '.' && name[1 + target.size()] == '.' &&
           Folded(name.substr(1, target.size())) == Folded(target) &&
           IsHexDigits(name.substr(length - 16), 16);
}
