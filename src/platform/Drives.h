// The drive table: the program keeps Windows-form paths ("E:\iTunes\x"), and
// this table maps each letter to a Linux folder. "C:" is "/"; each mounted
// removable or external volume gets a letter from "D:" on ("A:" and "B:" are
// never used); BRISVANE_DRIVES ("E=/tmp/card:removable;F=/mnt/usb:fixed")
// adds or overrides entries.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Drive types as GetDriveType reports them.
enum : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct TDriveEntry {
    char Letter = 'C'; // upper case
    std::string Root;  // Linux folder, absolute, without a trailing "/" except for "/"
    unsigned Type = DRIVE_FIXED;
};

// The current table, ordered by letter. The table is read on first use.
std::vector<TDriveEntry> GetDriveTable();
// Reads the mounts and BRISVANE_DRIVES again (after a card came or went).
void RefreshDriveTable();
// Where the table comes from instead of the mounts (tests script their drives with
// it); an empty source restores the mounts. Takes effect at the next refresh.
void SetDriveTableSource(std::function<std::vector<TDriveEntry>()> source);

// Handlers told, on the GUI thread, that the table was read again because a volume
// came or went. Add and remove them on the GUI thread.
int AddDriveChangeHandler(std::function<void()> handler);
void RemoveDriveChangeHandler(int id);
// Refreshes the table and runs every handler; the event loop calls it when the
// mount table changes. A handler may add or remove handlers.
void DrivesChanged();
// Which letter each volume (by its folder) was given while the program runs. A
// volume keeps its letter for as long as it stays mounted, so plugging in another
// one never moves the phone's card to another letter, and a letter freed by an
// unmount goes to another volume only when no other letter is free. A volume that
// comes back gets its old letter again while that letter is free.
class TDriveLetterBook {
public:
    // Letters for the volumes `roots` (in the order new ones should be served);
    // `taken` are the letters other entries hold. A root without a free letter gets 0.
    std::vector<char> Assign(const std::vector<std::string>& roots, const std::string& taken);

private:
    std::vector<std::pair<std::string, char>> given_; // root -> the last letter it had
};

// Parses a BRISVANE_DRIVES text; malformed entries are skipped.
std::vector<TDriveEntry> ParseDriveOverrides(std::string_view text);
// The table built from a mountinfo text and overrides; `sysRoot` is where /sys lies.
// The volumes' letters come from `book` (a fresh one when null), which remembers them
// for the next build. Exposed so tests can feed made-up mounts.
std::vector<TDriveEntry> BuildDriveTable(std::string_view mountInfo, std::string_view overrides,
                                         const std::string& sysRoot = "/sys",
                                         TDriveLetterBook* book = nullptr);

// "X:\a\b" (or "X:/a/b") to the Linux path below X's folder. A path that starts
// with "\" lies on "C:"; a relative path stays relative with "/" separators.
// Raises EInOutError for an unmapped letter, a UNC path or a ".." that climbs
// out of the drive's folder.
std::string ToLinuxPath(std::string_view windowsPath);
// A Linux path (relative ones against the current folder) to the Windows form
// under the drive whose folder is the longest match. A backslash, a colon and the bytes
// that are not UTF-8 in a name travel as private-use characters (U+F700 + the byte), which
// ToLinuxPath turns back, so every Linux name maps to itself.
std::string ToWindowsPath(std::string_view linuxPath);
// One Linux file name to its Windows form and back, with the escapes ToWindowsPath
// and ToLinuxPath use; a folder listing names its entries with them.
std::string EscapeLinuxName(std::string_view name);
std::string UnescapeWindowsName(std::string_view name);
// A name as a person reads it, for a title or a card file's name: an escaped colon or
// backslash is itself again; bytes that are not UTF-8 stay escaped, as text cannot hold them.
std::string ShownName(std::string_view name);
// Whether a character is one of those escapes (U+F700 to U+F7FF).
bool IsNameEscape(char32_t code);
// The letter of a Windows-form path ("e:\x" gives 'E'), or 0 when it has none.
char DriveLetterOf(std::string_view windowsPath);
// Whether the Windows-form path names the root folder of a drive ("E:", "E:\").
bool IsDriveRoot(std::string_view windowsPath);
// Whether a Linux path is the folder of some drive (or "/").
bool IsDriveRootFolder(std::string_view linuxPath);

// DRIVE_xxx of a root such as "E:\" or "E:"; DRIVE_NO_ROOT_DIR when the letter
// is unmapped or its folder is missing.
unsigned GetDriveType(std::string_view root);
// Whether two names of a folder alike but for case are one file on the drive of the path:
// so on a removable drive (a card, FAT or exFAT); never on the computer's own drives nor for
// a path without a letter, where "a.mp3" and "A.mp3" are two files.
bool NamesIgnoreCase(std::string_view windowsPath);
// Bit n set for each mapped letter ('A' + n).
uint32_t GetLogicalDrives();
// "C:\", "E:\", ... in letter order.
std::vector<std::string> GetLogicalDriveStrings();
// Free space for the caller, total size and total free bytes of the volume that
// holds the path; false (and the last error set) when it cannot be read.
bool GetDiskFreeSpaceEx(std::string_view windowsPath, int64_t& freeForCaller, int64_t& total,
                        int64_t* totalFree = nullptr);
// The framework's DiskFree/DiskSize: drive 0 is "C:", 1 "A:", 3 "C:"; -1 on failure.
int64_t DiskFree(int drive);
int64_t DiskSize(int drive);
