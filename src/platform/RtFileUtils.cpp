/*
 * Carries out the Windows-style file routines with POSIX calls: ResolvePath turns a Windows path
 * into a Linux one, and ToWindowsPath turns it back. Tree deletion checks the starting folder once
 * in DeleteTreeEx and then recurses in DeleteTreeAt on Linux paths using lstat, so links are
 * unlinked and never followed, and folders on another device or at a drive's root are never
 * entered. Existence and size queries go through FindFile, with FindClose after each. Atomic
 * replacement runs in two passes: PrepareReplace writes every file under a temporary name while
 * its folder is held open, and only then are the temporaries renamed over their targets and each
 * touched folder flushed once.
 */
#include "RtFileUtils.h"
#include "RtShell.h"
#include "SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Adds a backslash only when one is missing, so "C:\Data\" stays as it is and "" becomes "\".
std::string PathWithSeparator(std::string_view path) {
    std::string s(path);
    if (s.empty() || s.back() != '\\')
        s += '\\';
    return s;
}

// Strips at most one trailing backslash: "C:\Data\\" becomes "C:\Data\".
std::string PathWithoutSeparator(std::string_view path) {
    std::string s(path);
    if (!s.empty() && s.back() == '\\')
        s.pop_back();
    return s;
}

std::string TempFolderPath() {
    return GetTempFolder();
}

std::string FileGetTempName(std::string_view prefix) {
    try {
        std::string folder = ResolvePath(TempFolderPath());
        // Only the first 3 characters of the prefix are used, so "backup" gives "bacXXXXXX.tmp".
        // The 4 passed to mkstemps keeps the ".tmp" suffix while the six X's are replaced.
        std::string tmpl = folder + std::string(prefix.substr(0, 3)) + "XXXXXX.tmp";
        int fd = ::mkstemps(tmpl.data(), 4);
        if (fd < 0) {
            SetLastErrorFromErrno();
            return {};
        }
        ::close(fd);
        return ToWindowsPath(tmpl);
    } catch (const EInOutError&) {
        return {};
    }
}

// The list is not cleared, so names are appended to what it already holds. Names added before a
// search error stay in the list even when the result is false.
bool ListFolderEntries(std::string_view mask, int attributes, TStrings& list) {
    list.BeginUpdate();
    TSearchRec rec;
    int r = FindFirst(mask, attributes, rec);
    bool ok = r == 0;
    while (r == 0) {
        if (rec.Name != "." && rec.Name != "..")
            list.Add(rec.Name);
        r = FindNext(rec);
    }
    // Being true needs two things: FindFirst found something, and the loop ended with
    // ERROR_NO_MORE_FILES and not with some other error.
    ok = ok && r == ERROR_NO_MORE_FILES;
    FindClose(rec);
    list.EndUpdate();
    return ok;
}

namespace {

// Works on Linux paths below the checked folder, so an entry whose name holds
// a "\\" or ".." can never redirect the deletion elsewhere.
bool DeleteTreeAt(const std::string& linuxDir, const std::string& windowsDir, bool abortOnFailure,
                  const TDeleteTreeProgress& progress) {
    struct stat self;
    if (::lstat(linuxDir.c_str(), &self) != 0)
        return false;
    // The folder's own device is recorded so that a subfolder on another device, such as a mount
    // point, can be recognised and left alone.
    const dev_t device = self.st_dev;
    DIR* dir = ::opendir(linuxDir.c_str());
    if (!dir)
        return false;
    // All names are collected and the folder is closed before anything is deleted, so readdir
    // never runs while entries are being removed. Sorting fixes the order of deletion, of progress
    // calls and of the point where abortOnFailure stops.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(std::move(n));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    bool result = true;
    for (const auto& name : names) {
        const std::string lf = linuxDir + "/" + name;
        const std::string wf = windowsDir + "\\" + name;
        struct stat st;
        bool ok;
        // Because this is lstat, a link to a folder is not S_ISDIR here and falls into the unlink
        // branch.
        if (::lstat(lf.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Another volume mounted below, or another drive's folder, is never entered.
            ok = st.st_dev == device && !IsDriveRootFolder(lf) &&
                 DeleteTreeAt(lf, wf, abortOnFailure, progress);
        } else {
            // The callback receives the Windows path and the attributes and can veto the entry by
            // returning false. A veto counts as a failure and keeps the entry.
            ok = !progress || progress(wf, LinuxFileAttr(lf));
            // A link is removed itself; its target is never touched.
            if (ok && ::lstat(lf.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                !(st.st_mode & S_IWUSR))
                ::chmod(lf.c_str(), (st.st_mode & 07777) | S_IWUSR);
            if (ok)
                ok = ::unlink(lf.c_str()) == 0;
        }
        // Failures add up in result. Without abortOnFailure the remaining entries are still tried.
        if (!ok) {
            result = false;
            if (abortOnFailure)
                break;
        }
    }
    // rmdir runs only when every entry went, so a folder that still holds something is kept.
    return result && ::rmdir(linuxDir.c_str()) == 0;
}

} // namespace

// lstat means a link given as the path is itself unlinked, even when its target is a folder.
bool DeleteLinuxEntry(const std::string& linuxPath) {
    struct stat st;
    if (linuxPath.empty() || IsDriveRootFolder(linuxPath) || ::lstat(linuxPath.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return DeleteTreeAt(linuxPath, ToWindowsPath(linuxPath), false, nullptr);
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::chmod(linuxPath.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return ::unlink(linuxPath.c_str()) == 0;
}

bool DeleteTreeEx(std::string_view dir, bool abortOnFailure, const TDeleteTreeProgress& progress) {
    if (dir.empty())
        return false;
    const std::string d = PathWithoutSeparator(dir);
    std::string linuxDir;
    try {
        // A bare drive like "C:" (for example "C:\" with its separator stripped) gets its
        // backslash back before resolving, so it resolves to the root and is refused below.
        linuxDir = ResolvePath(d.size() == 2 ? d + "\\" : d);
    } catch (const EInOutError&) {
        return false;
    }
    // Trailing slashes are dropped because lstat on "link/" would resolve the link. Without them,
    // a link given as the folder is seen as a link and refused.
    while (linuxDir.size() > 1 && linuxDir.back() == '/')
        linuxDir.pop_back();
    struct stat st;
    // Never a drive's root, and never through a link: a link given as the folder
    // would lead the deletion into whatever it points at.
    if (linuxDir.empty() || IsDriveRoot(d) || IsDriveRootFolder(linuxDir) ||
        ::lstat(linuxDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // d, the Windows form, is the base of the names that the progress callback receives.
    return DeleteTreeAt(linuxDir, d, abortOnFailure, progress);
}

bool DeleteTree(std::string_view dir) {
    return DeleteTreeEx(dir, false, nullptr);
}

bool DeleteDirectory(std::string_view dir, bool moveToRecycleBin) {
    if (!moveToRecycleBin)
        return DeleteTree(dir);
    // With moveToRecycleBin, the deletion is handed to SHDeleteFolder with the silent and
    // allow-undo options.
    return SHDeleteFolder(0, dir, {doSilent, doAllowUndo});
}

bool DirectoryExists(std::string_view name) {
    try {
        std::string p = ResolvePath(name);
        struct stat st;
        // stat follows links, so a link to a folder counts as an existing folder.
        return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (const EInOutError&) {
        return false;
    }
}

int32_t FileSizeProbe(std::string_view fileName) {
    TSearchRec rec;
    if (FindFile(fileName, faAnyFile, rec) != 0)
        return -1;
    FindClose(rec);
    // Only the low 32 bits are kept. A 5 GiB file (0x140000000) probes as 1 GiB, and one of
    // 0xFFFFFFFF bytes probes as -1, the same as a missing file.
    return static_cast<int32_t>(static_cast<uint32_t>(rec.Size & 0xFFFFFFFF));
}

// Asks the search itself: a file of 4 GiB - 1 bytes probes as -1 and still exists.
bool FileExists(std::string_view fileName) {
    TSearchRec rec;
    bool found = FindFile(fileName, faAnyFile, rec) == 0;
    FindClose(rec);
    return found;
}

int64_t GetSizeOfFile(std::string_view fileName) {
    TSearchRec rec;
    int r = FindFile(fileName, faAnyFile, rec);
    // The search's own result code is raised as the OS error.
    if (r != 0)
        RaiseLastOSError(r);
    int64_t size = rec.Size;
    FindClose(rec);
    return size;
}

// The handle is ignored.
std::string ModuleFilePath(uintptr_t) {
    return ProgramFileName();
}

bool ReadFixedVersionInfo(std::string_view, TVSFixedFileInfo&) {
    return false;
}

namespace {

// One file of a replacement, written and flushed under a temporary name beside it.
struct TPreparedReplace {
    std::string fileName;     // as the caller named it
    std::string target;       // Linux path
    std::string folder;       // Linux path with "/"
    std::string name;         // the target's name in its folder
    TFileHandle folderHandle; // the folder, open while the file is written and renamed
    // Keep() is called on it once its rename has succeeded.
    std::unique_ptr<TReplacementFile> written;
};

[[noreturn]] void FailCreate(std::string_view fileName, int code) {
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, SysErrorMessage(code)}));
}

// For example, "/mnt/card/a.ini" splits into folder "/mnt/card/" and name "a.ini", and a path
// without a slash uses "./". A target that is an existing folder is refused with
// ERROR_ACCESS_DENIED before anything is written.
std::unique_ptr<TPreparedReplace> PrepareReplace(std::string_view fileName,
                                                 const TContentsProducer& contents) {
    auto r = std::make_unique<TPreparedReplace>();
    r->fileName = std::string(fileName);
    try {
        r->target = ResolvePath(fileName);
    } catch (const EInOutError& e) {
        // A path that cannot be resolved is reported as a failure to create, carrying the
        // resolver's message.
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, e.Message()}));
    }
    const size_t slash = r->target.rfind('/');
    r->folder = slash == std::string::npos ? "./" : r->target.substr(0, slash + 1);
    r->name = slash == std::string::npos ? r->target : r->target.substr(slash + 1);
    r->folderHandle = TFileHandle(::open(r->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!r->folderHandle.Valid())
        FailCreate(fileName, SetLastErrorFromErrno());
    struct stat st;
    if (::stat(r->target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        FailCreate(fileName, ERROR_ACCESS_DENIED);
    r->written = std::make_unique<TReplacementFile>(
        WriteReplacementIn(r->folderHandle.Get(), r->name, contents, fileName));
    return r;
}

// The renames live in the folders; flushing them makes them survive a power cut.
void SyncFolder(const std::string& folder) {
    // A folder that cannot be opened is skipped, and fsync's result is not checked.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

void AtomicReplaceFile(std::string_view fileName, std::string_view contents) {
    // A single file is a set of one.
    AtomicReplaceFiles({{std::string(fileName), std::string(contents)}});
}

void AtomicReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::pair<std::string, TContentsProducer>> made;
    made.reserve(files.size());
    for (const auto& [fileName, contents] : files)
        made.emplace_back(
            fileName, [&contents = contents](const std::function<void(std::string_view)>& write) {
                write(contents);
            });
    AtomicReplaceFiles(made);
}

void AtomicReplaceFiles(const std::vector<std::pair<std::string, TContentsProducer>>& files) {
    // Every temporary file stays open and locked until all are renamed, so the clean-up
    // of another process's start never takes one for a leftover.
    std::vector<std::unique_ptr<TPreparedReplace>> prepared;
    // Every file is prepared before any rename, so an exception here comes before any target has
    // changed.
    for (const auto& [fileName, contents] : files)
        prepared.push_back(PrepareReplace(fileName, contents));
    std::vector<std::string> folders;
    for (auto& r : prepared) {
        // The temporary name is relative to the target's folder. If this fails part way, the
        // targets renamed earlier stay replaced.
        if (::rename((r->folder + r->written->TemporaryName()).c_str(), r->target.c_str()) != 0)
            FailCreate(r->fileName, SetLastErrorFromErrno());
        r->written->Keep();
        // Each folder is kept once, so three files in one folder lead to a single fsync.
        if (std::find(folders.begin(), folders.end(), r->folder) == folders.end())
            folders.push_back(r->folder);
    }
    for (const std::string& folder : folders)
        SyncFolder(folder);
}
