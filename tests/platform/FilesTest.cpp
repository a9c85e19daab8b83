/*
 * Tests for a layer that gives Windows-style names such as "E:\\a.bin" to files kept in a card
 * folder on Linux: streams and their errors, sizes past 32 bits, wildcard search, existence,
 * whole-file and atomic writes, folders, path helpers, temporary names and deletes. Each test
 * builds its files on the Linux side with Put, OnCard or std::filesystem, then calls the
 * Windows-style API and checks what it sees. Process-wide state is shared across tests: the umask
 * override below counts every umask call in the binary, one test changes the current directory and
 * restores it to "/", and another sets TMPDIR only for the calls it makes.
 */
#include "Files.h"
#include "Classes.h"
#include "FileTestSupport.h"
#include "RtFileUtils.h"
#include "RtShell.h"
#include "RtStrings.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using FileTest = CardFolderTest;

namespace {
// Gathers names in the order the search returns them, stopping at the first nonzero result;
// FindClose runs even when FindFirst found nothing, so the record must be closable in that state.
std::vector<std::string> Found(const std::string& mask, int attr) {
    std::vector<std::string> names;
    TSearchRec rec;
    for (int r = FindFirst(mask, attr, rec); r == 0; r = FindNext(rec))
        names.push_back(rec.Name);
    FindClose(rec);
    return names;
}
} // namespace

TEST_F(FileTest, StreamReadsWritesSeeksAndSizes) {
    {
        TFileStream f("E:\\a.bin", fmCreate);
        f.WriteBuffer("hello world", 11);
        EXPECT_EQ(11, f.Size());
        // After 11 bytes, seeking to 6 and writing "W" turns "hello world" into "hello World" and
        // leaves the position at 7; Seek(-2, soEnd) then gives 11 - 2 = 9.
        EXPECT_EQ(6, f.Seek(6, soBeginning));
        f.WriteBuffer("W", 1);
        EXPECT_EQ(7, f.Position());
        EXPECT_EQ(9, f.Seek(-2, soEnd));
    }
    {
        // The upper-case name opens the same file, so stream opens fold case as the existence
        // checks do.
        TFileStream f("e:\\A.BIN", fmOpenReadWrite | fmShareExclusive);
        char buf[32] = {};
        // Read returns the short count of 11 for a 32-byte buffer; buf was zeroed so the bytes
        // compare as a C string.
        EXPECT_EQ(11, f.Read(buf, sizeof buf));
        EXPECT_EQ(std::string("hello World"), buf);
        f.SetSize(5);
        EXPECT_EQ(5, f.Size());
        f.SetPosition(0);
        // SetSize(5) left "hello"; ReadBuffer of 6 bytes from position 0 must throw instead of
        // returning a short count as Read does.
        EXPECT_THROW(f.ReadBuffer(buf, 6), EReadError);
    }
    TFileStream r("E:\\a.bin", fmOpenRead | fmShareDenyWrite);
    // On a read-only stream Write reports 0 bytes while WriteBuffer throws, mirroring the
    // Read/ReadBuffer pair above.
    EXPECT_EQ(0, r.Write("x", 1));
    EXPECT_THROW(r.WriteBuffer("x", 1), EWriteError);
    // The writer opens although r, opened with fmShareDenyWrite, is still alive; the test expects
    // no sharing conflict from that.
    TFileStream w("E:\\a.bin", fmOpenWrite | fmShareDenyNone);
    w.Seek(0, soEnd);
    w.WriteBuffer("!", 1);
    // SetSize(5) left "hello", so appending "!" at the end gives exactly "hello!".
    EXPECT_EQ("hello!", FileToString("E:\\a.bin"));
}

TEST_F(FileTest, StreamFailuresCarryTheFrameworksMessages) {
    Put(OnCard("ro.txt"), "x");
    chmod(OnCard("ro.txt").c_str(), 0444);
    fs::create_directory(OnCard("dir"));
    struct Case {
        const char* name;
        uint16_t mode;
        const char* message;
        bool create;
    } cases[] = {
        {"E:\\missing.txt", fmOpenRead,
         "Cannot open file \"E:\\missing.txt\". The system cannot find the file specified", false},
        {"E:\\nodir\\x.txt", fmOpenRead,
         "Cannot open file \"E:\\nodir\\x.txt\". The system cannot find the path specified", false},
        {"E:\\nodir\\x.txt", fmCreate,
         "Cannot create file \"E:\\nodir\\x.txt\". The system cannot find the path specified",
         true},
        {"E:\\ro.txt", fmOpenWrite, "Cannot open file \"E:\\ro.txt\". Access is denied", false},
        {"E:\\ro.txt", fmCreate, "Cannot create file \"E:\\ro.txt\". Access is denied", true},
        {"E:\\dir", fmOpenRead, "Cannot open file \"E:\\dir\". Access is denied", false},
        {"Q:\\x.txt", fmOpenRead,
         "Cannot open file \"Q:\\x.txt\". The system cannot find the path specified", false},
        {"E:\\..\\x.txt", fmCreate,
         "Cannot create file \"E:\\..\\x.txt\". The system cannot find the path specified", true},
    };
    for (const auto& c : cases) {
        try {
            // Every case must throw; reaching the next line means the open wrongly succeeded.
            TFileStream f(c.name, c.mode);
            ADD_FAILURE() << c.name;
        } catch (const EFCreateError& e) {
            // The create flag checks which of the two error kinds each case raises: create modes
            // give EFCreateError, open modes EFOpenError.
            EXPECT_TRUE(c.create) << c.name;
            EXPECT_EQ(c.message, e.Message());
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create) << c.name;
            EXPECT_EQ(c.message, e.Message());
        }
    }
    // "E:\\..\\x.txt" must not climb out of the card folder into root_: ".." above a drive root
    // fails with "path not found".
    EXPECT_FALSE(fs::exists(root_ + "/x.txt"));
}

TEST_F(FileTest, SparseFileOfFourGibibytesExistsWithItsTrueSize) {
    // Sizes on both sides of the 32-bit limit; ftruncate makes them sparse, so no disk space is
    // used.
    const int64_t sizes[] = {0xFFFFFFFFLL, 0x100000000LL, 5000000000LL};
    for (int64_t size : sizes) {
        int fd = open(OnCard("big.bin").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, size));
        close(fd);
        EXPECT_TRUE(FileExists("E:\\big.bin")) << size;
        EXPECT_EQ(size, GetSizeOfFile("E:\\big.bin"));
        // FileSizeProbe keeps only the low 32 bits as a signed value: 0x100000000 gives 0 and
        // 5000000000 gives 5000000000 - 4294967296 = 705032704.
        EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(size)), FileSizeProbe("E:\\big.bin"));
        TSearchRec rec;
        ASSERT_EQ(0, FindFirst("E:\\*.bin", faAnyFile, rec));
        // The search record carries the full 64-bit size, unlike the probe.
        EXPECT_EQ(size, rec.Size);
        TFileStream f("E:\\big.bin", fmOpenRead);
        EXPECT_EQ(size, f.Size());
        EXPECT_EQ(size - 1, f.Seek(-1, soEnd));
        char b = 1;
        f.ReadBuffer(&b, 1);
        // The sparse tail reads as zero; b starts at 1 so a read that did nothing would show.
        EXPECT_EQ(0, b);
    }
}

TEST_F(FileTest, FindFirstMatchesWildcardsAsWindowsDoes) {
    for (const char* n : {"Song.MP3", "song2.mp3", "README", "a.b.c", "track.m4a", ".hidden"})
        Put(OnCard(n), "12345");
    fs::create_directory(OnCard("Music"));
    struct Case {
        const char* mask;
        int attr;
        std::vector<std::string> names;
    } cases[] = {
        {"E:\\*.*", 0, {"README", "Song.MP3", "a.b.c", "song2.mp3", "track.m4a"}},
        {"E:\\*", 0, {"README", "Song.MP3", "a.b.c", "song2.mp3", "track.m4a"}},
        {"E:\\*.mp3", 0, {"Song.MP3", "song2.mp3"}},
        {"E:\\SONG?.MP3", 0, {"song2.mp3"}},
        {"E:\\s*.*", 0, {"Song.MP3", "song2.mp3"}},
        {"E:\\readme.*", 0, {"README"}},
        {"E:\\*.", 0, {"README"}},
        {"E:\\*.c", 0, {"a.b.c"}},
        {"E:\\*.*",
         faDirectory,
         {"Music", "README", "Song.MP3", "a.b.c", "song2.mp3", "track.m4a"}},
        {"E:\\*.*",
         faAnyFile,
         {".hidden", "Music", "README", "Song.MP3", "a.b.c", "song2.mp3", "track.m4a"}},
        {"E:\\music", faDirectory, {"Music"}},
        {"E:\\music", 0, {}},
        {"E:\\SONG.mp3", 0, {"Song.MP3"}},
        {"E:\\*.ogg", faAnyFile, {}},
        {"E:\\Music\\*.*", faDirectory, {".", ".."}},
        {"E:\\", faAnyFile, {}},
        {"E:\\nowhere\\*.*", faAnyFile, {}},
        {"Q:\\*.*", faAnyFile, {}},
    };
    // The expected lists are in byte order (upper case before lower case, "." before letters), so
    // the search must return names sorted that way; "*." matches only names without a dot and
    // "*.c" matches the last extension of "a.b.c".
    for (const auto& c : cases)
        EXPECT_EQ(c.names, Found(c.mask, c.attr)) << c.mask << " " << c.attr;

    TSearchRec rec;
    // No match in an existing folder is ERROR_FILE_NOT_FOUND; a missing folder or unknown drive is
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, FindFirst("E:\\*.ogg", faAnyFile, rec));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, FindFirst("E:\\nowhere\\*.*", faAnyFile, rec));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, FindFirst("Q:\\*.*", faAnyFile, rec));
    ASSERT_EQ(0, FindFirst("E:\\song2.mp3", faAnyFile, rec));
    EXPECT_EQ(5, rec.Size);
    EXPECT_EQ(faArchive, rec.Attr);
    EXPECT_GT(rec.TimeStamp, 40000.0);
    // TimeStamp is a day count, so 2.0 / 86400 allows two seconds of difference from the packed
    // Time value.
    EXPECT_NEAR(rec.TimeStamp, FileDateToDateTime(rec.Time), 2.0 / 86400);
    // A single exact match leaves nothing for FindNext, which must return nonzero.
    EXPECT_EQ(0, FindNext(rec) == 0 ? 1 : 0);
}

TEST(MatchesMask, FollowsWindowsRules) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"abc", "*.*", true},         {"abc", "*", true},
        {"ABC.txt", "abc.TXT", true}, {"abc.txt", "a?c.*", true},
        {"ac.txt", "a?c.*", false},   {"abc", "abc.*", true},
        {"abc.d", "*.", false},       {"Ёлка.mp3", "ёлка.MP3", true},
        {"ёж", "??", true},           {"x.mp3.bak", "*.mp3", false},
        {"aXbXc", "a*b*c", true},     {"abc", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match, MatchesMask(c.name, c.mask)) << c.name << " " << c.mask;
}

TEST_F(FileTest, ExistenceAndCaseInsensitiveNames) {
    fs::create_directories(OnCard("iTunes/iTunes_Control"));
    Put(OnCard("iTunes/iTunes_Control/iTunesDB"), "db");
    EXPECT_TRUE(FileExists("E:\\iTunes\\iTunes_Control\\iTunesDB"));
    EXPECT_TRUE(FileExists("E:\\ITUNES\\itunes_control\\ITUNESDB"));
    // Existence counts folders as well as files, and case is folded in every part of the path.
    EXPECT_TRUE(FileExists("E:\\iTunes")); // a folder counts
    EXPECT_FALSE(FileExists("E:\\iTunes\\nothing"));
    EXPECT_FALSE(FileExists("Q:\\x"));
    EXPECT_FALSE(FileExists(""));
    // A trailing backslash is accepted for a folder, and "E:\\" itself is a folder.
    EXPECT_TRUE(DirectoryExists("E:\\itunes\\ITUNES_CONTROL\\"));
    EXPECT_TRUE(DirectoryExists("E:\\"));
    EXPECT_FALSE(DirectoryExists("E:\\iTunes\\iTunes_Control\\iTunesDB"));
    EXPECT_FALSE(DirectoryExists("Q:\\"));
    EXPECT_EQ("db", FileToString("E:\\ITUNES\\ITUNES_CONTROL\\ITUNESDB"));
    EXPECT_EQ(2, GetSizeOfFile("E:\\iTunes\\iTunes_Control\\iTunesDB"));
    // A folder's size is reported as 0 rather than raising.
    EXPECT_EQ(0, GetSizeOfFile("E:\\iTunes"));
    try {
        GetSizeOfFile("E:\\gone.mp3");
        FAIL();
    } catch (const EOSError& e) {
        // Code 2 is the Windows file-not-found code; the message keeps its two spaces after
        // "Error.".
        EXPECT_EQ(2, e.ErrorCode);
        EXPECT_EQ("System Error.  Code: 2.\nThe system cannot find the file specified",
                  e.Message());
    }
}

// "?" and "*" are characters a Linux name may hold: the existence and size of a named file
// are that file's, never a sibling's the name would match as a pattern.
TEST_F(FileTest, ExistenceAndSizeOfANamedFileAreExactWhateverItsName) {
    Put(OnCard("What's Going On!.mp3"), "1");
    Put(OnCard("What's Going On?.mp3"), "22");
    Put(OnCard("ab.mp3"), "333");
    Put(OnCard("abc.mp3"), "4444");
    Put(OnCard("Star*.mp3"), "55555");
    Put(OnCard("Starlight.mp3"), "666666");
    Put(OnCard("song.mp3"), "7777777");
    Put(OnCard("Song.mp3"), "88888888");
    Put(OnCard("Only.MP3"), "999999999");
    Put(OnCard("x.mp3"), "a");
    fs::create_directory(OnCard("folder?"));
    struct Case {
        const char* name;
        // A size of -1 marks a name no file has; every other size equals its file's content
        // length, 1 to 9 bytes, so a wrong sibling shows as a wrong size.
        int64_t size; // -1: no such file
    } cases[] = {
        {"E:\\What's Going On?.mp3", 2},
        {"E:\\What's Going On!.mp3", 1},
        {"E:\\What's Going On..mp3", -1},
        {"E:\\a?.mp3", -1},
        {"E:\\ab?.mp3", -1},
        {"E:\\*.mp3", -1},
        {"E:\\*.*", -1},
        {"E:\\*", -1},
        {"E:\\Star*.mp3", 5},
        {"E:\\STAR*.MP3", 5},
        {"E:\\Star?ight.mp3", -1},
        {"E:\\Sta*ight.mp3", -1},
        {"E:\\song.mp3", 7},
        {"E:\\Song.mp3", 8},
        {"E:\\only.mp3", 9},
        {"E:\\?.mp3", -1},
        {"E:\\folder?", 0},
        {"E:\\folder*", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.size >= 0, FileExists(c.name)) << c.name;
        // FileSizeProbe returns -1 where no file has the name, and the 32-bit size otherwise.
        EXPECT_EQ(c.size >= 0 ? static_cast<int32_t>(c.size) : -1, FileSizeProbe(c.name)) << c.name;
        if (c.size >= 0)
            EXPECT_EQ(c.size, GetSizeOfFile(c.name)) << c.name;
        else
            EXPECT_THROW(GetSizeOfFile(c.name), EOSError) << c.name;
        TSearchRec rec;
        // FindFile, unlike FindFirst, takes the name literally, so "Star?ight.mp3" does not find
        // "Starlight.mp3".
        const int found = FindFile(c.name, faAnyFile, rec);
        EXPECT_EQ(c.size >= 0, found == 0) << c.name;
        if (found == 0) {
            // An exact name yields one record; a second hit would mean the name was read as a
            // pattern.
            EXPECT_NE(0, FindNext(rec)) << c.name << ": one named file, never more";
        }
        FindClose(rec);
    }
    // A file is named by the name it has; case is looked past only for a name no file has.
    fs::create_directory(OnCard("Dir"));
    // 0xE9 and 0xE8 alone are not valid UTF-8, so these two names cannot be case-folded as text
    // and must still be told apart.
    Put(OnCard("Dir/x\xe9.mp3"), "e9");
    Put(OnCard("Dir/x\xe8.mp3"), "e8");
    const std::string e9 = ToWindowsPath(OnCard("Dir/x\xe9.mp3"));
    const struct {
        std::string Given, Existing;
    } names[] = {
        {"E:\\Only.MP3", "E:\\Only.MP3"},
        {"E:\\only.mp3", "E:\\Only.MP3"},
        {"E:\\song.mp3", "E:\\song.mp3"},
        {"E:\\Song.mp3", "E:\\Song.mp3"},
        {"E:\\dir\\X.MP3", "E:\\dir\\X.MP3"}, // no such file: kept as given
        {"E:\\gone.mp3", "E:\\gone.mp3"},
        {"E:\\What's Going On?.mp3", "E:\\What's Going On?.mp3"},
        {e9, e9},
        {"Q:\\x.mp3", "Q:\\x.mp3"},
    };
    // Given "only.mp3" the real spelling "Only.MP3" comes back; where "song.mp3" and "Song.mp3"
    // both exist the exact name wins; a missing file or drive is returned unchanged.
    for (const auto& n : names)
        EXPECT_EQ(n.Existing, ExistingFileName(n.Given)) << n.Given;
    // From "E:\\Dir\\x\xe9.mp3" this builds "E:\\DIR\\x\xe9.MP3" by replacing the last four
    // characters and the three at index 3.
    std::string upper = e9;
    upper.replace(upper.size() - 4, 4, ".MP3");
    upper.replace(3, 3, "DIR");
    EXPECT_EQ(e9, ExistingFileName(upper)) << "a byte that is not UTF-8 finds its own file";
    // Reading through the altered spelling must get the 0xE9 file's content, not its 0xE8
    // sibling's.
    EXPECT_EQ("e9", FileToString(upper));

    // The pattern search itself still reads them as patterns.
    EXPECT_EQ((std::vector<std::string>{"What's Going On!.mp3", "What's Going On?.mp3"}),
              Found("E:\\What's Going On?.mp3", 0));
}

TEST_F(FileTest, WholeFileReadWriteAndAtomicReplace) {
    StringToFile("E:\\empty.txt", "");
    EXPECT_TRUE(fs::exists(OnCard("empty.txt")));
    EXPECT_EQ(0u, fs::file_size(OnCard("empty.txt")));
    // Six bytes including NUL, CR LF and 0xFF: the round trip must be binary, with no newline
    // translation and no stop at NUL.
    std::string bytes("a\0b\r\n\xff", 6);
    StringToFile("E:\\bytes.bin", bytes);
    EXPECT_EQ(bytes, FileToString("E:\\bytes.bin"));
    EXPECT_THROW(FileToString("E:\\none.bin"), EFOpenError);
    EXPECT_THROW(StringToFile("E:\\no\\none.bin", "x"), EFCreateError);

    AtomicReplaceFile("E:\\settings.ini", "one");
    chmod(OnCard("settings.ini").c_str(), 0640);
    // The mode 0640 set on the old file must survive the replace.
    AtomicReplaceFile("E:\\settings.ini", "two");
    EXPECT_EQ("two", FileToString("E:\\settings.ini"));
    struct stat st;
    ASSERT_EQ(0, stat(OnCard("settings.ini").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    // A failure leaves the old file and no temporary behind.
    chmod(OnCard("settings.ini").c_str(), 0440);
    // After chmod 0440 the replace must fail rather than rename a new file over the read-only one.
    EXPECT_THROW(AtomicReplaceFile("E:\\settings.ini", "three"), EFCreateError);
    EXPECT_THROW(AtomicReplaceFile("E:\\no\\settings.ini", "three"), EFCreateError);
    EXPECT_EQ("two", FileToString("E:\\settings.ini"));
    TStringList names;
    ListFolderEntries("E:\\*.*", faAnyFile, names);
    // Only empty.txt, bytes.bin and settings.ini remain, so neither failure left a temporary file.
    EXPECT_EQ(3, names.Count());
}

namespace {
// Every umask call of this program passes here: the process-wide mask is shared by all
// threads, so code that creates files must never change it, not even for a moment.
std::atomic<int> umaskCalls{0};
} // namespace

// Defined with C linkage in the test binary, this umask takes the place of the C library's, so
// every call in the process is counted; the raw syscall sets the mask without calling back into
// this function.
extern "C" mode_t umask(mode_t mask) {
    ++umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

TEST_F(FileTest, ReplacingAFileLeavesTheUmaskOfOtherThreadsAlone) {
    const mode_t saved = umask(022);
    // The test's own call above would count, so the counter is reset only after it.
    umaskCalls = 0;
    // Another thread creates files all the while; each must get the mode that umask
    // 022 gives, 0644, never the 0666 of a moment in which the umask was cleared.
    std::atomic<bool> done{false};
    std::atomic<int> created{0}, wrongMode{0};
    std::thread creator([&] {
        const std::string probe = OnCard("probe");
        while (!done) {
            // O_EXCL makes every successful open a fresh create, so its mode comes from the umask
            // of that moment; it fails while an earlier probe still exists, and the loop simply
            // retries.
            int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            struct stat st;
            // Requesting 0666 under umask 022 must give 0644; anything else means the umask was
            // changed while this file was made.
            if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0644)
                ++wrongMode;
            ++created;
            ::close(fd);
            ::unlink(probe.c_str());
        }
    });
    // Each write makes a new file, the case that has to find the mode for itself.
    for (int i = 0; i < 100; ++i) {
        // Deleting the target after each replace means there is never an old file to copy a mode
        // from.
        AtomicReplaceFile("E:\\settings.ini", std::to_string(i));
        ::unlink(OnCard("settings.ini").c_str());
    }
    AtomicReplaceFiles({{"E:\\a.ini", "a"}, {"E:\\b.ini", "b"}});
    done = true;
    creator.join();
    EXPECT_EQ(0, umaskCalls.load());
    // At least one probe must have been created while the replaces ran, or the test proved
    // nothing.
    EXPECT_GT(created.load(), 0);
    EXPECT_EQ(0, wrongMode.load());

    // A new file gets the mode a plain create gives under the umask of the moment.
    umask(027);
    // Under umask 027 a plain create of 0666 gives 0666 & ~027 = 0640, the mode the new file must
    // get.
    AtomicReplaceFile("E:\\fresh.ini", "x");
    umask(saved);
    struct stat st;
    ASSERT_EQ(0, stat(OnCard("fresh.ini").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
}

TEST_F(FileTest, FilesThatBelongTogetherAreReplacedAllOrNone) {
    for (const char* name : {"db0", "db1", "db2"})
        Put(OnCard(name), std::string("old ") + name);
    // The mode of db1 must survive the successful replace at the end.
    chmod(OnCard("db1").c_str(), 0640);
    auto names = [] {
        TStringList list;
        ListFolderEntries("E:\\*.*", faAnyFile, list);
        std::vector<std::string> v(list.Items().begin(), list.Items().end());
        std::sort(v.begin(), v.end());
        return v;
    };

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
    } failing[] = {
        {"the last target is read-only",
         {{"E:\\db0", "new 0"}, {"E:\\db1", "new 1"}, {"E:\\ro", "new"}}},
        {"the last folder is missing",
         {{"E:\\db0", "new 0"}, {"E:\\db1", "new 1"}, {"E:\\none\\db2", "new"}}},
        {"the first target is a folder", {{"E:\\sub", "x"}, {"E:\\db0", "new 0"}}},
    };
    Put(OnCard("ro"), "read-only");
    chmod(OnCard("ro").c_str(), 0444);
    fs::create_directory(OnCard("sub"));
    // The snapshot includes "ro" and "sub", so any leftover temporary file shows as an extra name.
    const std::vector<std::string> withExtras = names();
    for (const Case& c : failing) {
        SCOPED_TRACE(c.what);
        // In every case an earlier file could have been written on its own, yet none may change
        // when a later one fails; EStreamError covers both create and open errors.
        EXPECT_THROW(AtomicReplaceFiles(c.files), EStreamError);
        EXPECT_EQ("old db0", FileToString("E:\\db0"));
        EXPECT_EQ("old db1", FileToString("E:\\db1"));
        EXPECT_EQ(withExtras, names()); // no temporary file stays behind
    }

    // An empty content is a valid replacement and empties db1 rather than skipping it.
    AtomicReplaceFiles({{"E:\\db0", "new 0"}, {"E:\\db1", ""}, {"E:\\db2", "new 2"}});
    EXPECT_EQ("new 0", FileToString("E:\\db0"));
    EXPECT_EQ("", FileToString("E:\\db1"));
    EXPECT_EQ("new 2", FileToString("E:\\db2"));
    struct stat st;
    ASSERT_EQ(0, stat(OnCard("db1").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    // The successful run leaves no temporary files either; db2 existed before, so the listing is
    // unchanged.
    EXPECT_EQ(withExtras, names());
}

TEST_F(FileTest, FoldersFilesRenamesAndReadOnly) {
    EXPECT_TRUE(CreateDir("E:\\a"));
    // CreateDir fails when the folder already exists or its parent is missing; only
    // ForceDirectories builds the chain.
    EXPECT_FALSE(CreateDir("E:\\a"));
    EXPECT_FALSE(CreateDir("E:\\x\\y"));
    EXPECT_TRUE(ForceDirectories("E:\\x\\y\\z\\"));
    // ForceDirectories succeeds again on a chain that exists, with or without the trailing
    // backslash.
    EXPECT_TRUE(ForceDirectories("E:\\x\\y\\z"));
    EXPECT_TRUE(DirectoryExists("E:\\x\\y\\z"));
    // An empty path throws instead of returning false, while an unknown drive returns false.
    EXPECT_THROW(ForceDirectories(""), EInOutError);
    EXPECT_FALSE(ForceDirectories("Q:\\a"));
    EXPECT_FALSE(RemoveDir("E:\\x"));
    EXPECT_TRUE(RemoveDir("E:\\x\\y\\z"));
    // The drive root cannot be removed, and card_ must still exist afterwards.
    EXPECT_FALSE(RemoveDir("E:\\"));
    EXPECT_FALSE(RemoveDir(""));
    EXPECT_TRUE(fs::exists(card_));

    StringToFile("E:\\a\\f.txt", "1");
    StringToFile("E:\\a\\g.txt", "2");
    // Renaming onto an existing name fails and reports ERROR_ALREADY_EXISTS through GetLastError.
    EXPECT_FALSE(RenameFile("E:\\a\\f.txt", "E:\\a\\g.txt"));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    // A rename that changes only letter case must succeed, though the two names fold to the same
    // file.
    EXPECT_TRUE(RenameFile("E:\\a\\f.txt", "E:\\a\\F.TXT"));
    EXPECT_TRUE(RenameFile("E:\\a\\F.TXT", "E:\\x\\moved.txt"));
    EXPECT_EQ("1", FileToString("E:\\x\\moved.txt"));
    EXPECT_TRUE(CopyFile("E:\\x\\moved.txt", "E:\\a\\copy.txt", true));
    // With the third argument true, copying onto an existing file fails and the copy keeps its
    // content.
    EXPECT_FALSE(CopyFile("E:\\x\\moved.txt", "E:\\a\\copy.txt", true));
    EXPECT_EQ("1", FileToString("E:\\a\\copy.txt"));

    EXPECT_EQ(0, FileSetAttr("E:\\a\\g.txt", faReadOnly));
    EXPECT_TRUE(FileIsReadOnly("E:\\a\\g.txt"));
    // Attributes read back hold faArchive beside faReadOnly, as for any plain file.
    EXPECT_EQ(faReadOnly | faArchive, FileGetAttr("E:\\a\\g.txt"));
    // A read-only file refuses DeleteFile with ERROR_ACCESS_DENIED, as on Windows, until the
    // attribute is cleared.
    EXPECT_FALSE(DeleteFile("E:\\a\\g.txt"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(0, FileSetAttr("E:\\a\\g.txt", 0));
    EXPECT_TRUE(DeleteFile("E:\\a\\g.txt"));
    EXPECT_FALSE(DeleteFile("E:\\a\\g.txt"));
    EXPECT_FALSE(DeleteFile("E:\\a"));
    // DeleteFile on a folder fails, and its attribute reads back as faDirectory alone.
    EXPECT_EQ(faDirectory, FileGetAttr("E:\\a"));
    EXPECT_EQ(-1, FileGetAttr("E:\\none"));
    EXPECT_NE(-1, FileAge("E:\\a\\copy.txt"));
}

TEST_F(FileTest, PathHelpers) {
    struct Case {
        std::string actual;
        const char* expected;
    } cases[] = {
        {ExtractFilePath("E:\\a\\b.mp3"), "E:\\a\\"},
        {ExtractFileDir("E:\\a\\b.mp3"), "E:\\a"},
        {ExtractFileDir("E:\\b.mp3"), "E:\\"},
        {ExtractFileName("E:\\a\\b.mp3"), "b.mp3"},
        {ExtractFileName("E:b.mp3"), "b.mp3"},
        {ExtractFileExt("E:\\a.dir\\b"), ""},
        {ExtractFileExt("E:\\a\\b.tar.MP3"), ".MP3"},
        {ExtractFileDrive("e:\\a"), "e:"},
        {ChangeFileExt("E:\\a\\b.wav", ".mp3"), "E:\\a\\b.mp3"},
        {ChangeFileExt("E:\\a.d\\b", ".mp3"), "E:\\a.d\\b.mp3"},
        {IncludeTrailingPathDelimiter("E:"), "E:\\"},
        {ExcludeTrailingPathDelimiter("E:\\a\\"), "E:\\a"},
        {ExpandFileName("E:\\a\\..\\b\\.\\c"), "E:\\b\\c"},
        {ExpandFileName("E:\\..\\.."), "E:\\"},
        {PathWithSeparator("E:"), "E:\\"},
        {PathWithSeparator("E:\\x\\"), "E:\\x\\"},
        {PathWithSeparator(""), "\\"},
        {PathWithoutSeparator("E:\\x\\"), "E:\\x"},
        {PathWithoutSeparator("E:\\x"), "E:\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.actual);
    ASSERT_TRUE(SetCurrentDir("E:\\"));
    EXPECT_EQ("E:\\", GetCurrentDir());
    // A relative name is expanded against the current directory set above.
    EXPECT_EQ("E:\\rel\\x.mp3", ExpandFileName("rel\\x.mp3"));
    // The process is moved out of the card so later tests do not resolve relative names against
    // it.
    chdir("/");
}

TEST_F(FileTest, TemporaryFoldersNamesAndTheProgram) {
    // TMPDIR steers all three calls into root_; it is unset again before the checks so no other
    // test sees it.
    setenv("TMPDIR", root_.c_str(), 1);
    std::string folder = CreateTempFolder("conv");
    std::string temp = TempFolderPath();
    std::string name = FileGetTempName("brisvane");
    unsetenv("TMPDIR");
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(ToWindowsPath(root_) + "\\", temp);
    EXPECT_EQ(0u, folder.find(temp + "conv-"));
    struct stat st;
    ASSERT_EQ(0, stat(ToLinuxPath(folder).c_str(), &st));
    // The temporary folder is private to its owner, mode 0700.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // Only the prefix "bri" is checked, not the whole prefix given; the name is created as an
    // empty ".tmp" file.
    EXPECT_EQ(0u, name.find(temp + "bri"));
    EXPECT_EQ(".tmp", ExtractFileExt(name));
    EXPECT_EQ(0, GetSizeOfFile(name));
    EXPECT_TRUE(FileExists(ProgramFileName()));
    EXPECT_EQ(ExtractFilePath(ProgramFileName()), ProgramFolder());
    EXPECT_EQ(ProgramFileName(), ModuleFilePath(0));
    // The program's own path is reported the same way by all three calls.
    EXPECT_EQ(ProgramFileName(), ParamStr(0));
}

TEST_F(FileTest, ListFolderEntriesAddsNamesOnly) {
    Put(OnCard("a.mp3"), "");
    Put(OnCard("b.mp3"), "");
    TStringList list{"kept"};
    EXPECT_TRUE(ListFolderEntries("E:\\*.mp3", faAnyFile, list));
    // Found names are appended after the existing "kept" line, and Text ends every line, the last
    // included, with CR LF.
    EXPECT_EQ("kept\r\na.mp3\r\nb.mp3\r\n", list.Text());
    EXPECT_FALSE(ListFolderEntries("E:\\*.ogg", faAnyFile, list));
    // A search with no matches returns false and leaves the list's three lines as they were.
    EXPECT_EQ(3, list.Count());
}

TEST_F(FileTest, DeleteTreeRemovesReadOnlyFilesAndNeverFollowsLinks) {
    fs::create_directories(OnCard("db/sub"));
    fs::create_directories(root_ + "/outside/deep");
    Put(root_ + "/outside/keep.txt", "keep");
    Put(root_ + "/outside/deep/keep2.txt", "keep");
    Put(OnCard("db/ro.txt"), "x");
    chmod(OnCard("db/ro.txt").c_str(), 0444);
    Put(OnCard("db/sub/f.txt"), "x");
    // Links inside the tree must be removed as links; nothing under their targets may go.
    fs::create_directory_symlink(root_ + "/outside", OnCard("db/sub/link"));
    fs::create_symlink(root_ + "/outside/keep.txt", OnCard("db/filelink"));
    fs::create_symlink(root_ + "/nowhere", OnCard("db/dangling"));
    // Even with "sub" denying writes, the test expects the whole tree to be deleted.
    chmod(OnCard("db/sub").c_str(), 0555);

    EXPECT_TRUE(DeleteTree("E:\\db\\"));
    EXPECT_FALSE(fs::exists(OnCard("db")));
    EXPECT_TRUE(fs::exists(root_ + "/outside/keep.txt"));
    EXPECT_TRUE(fs::exists(root_ + "/outside/deep/keep2.txt"));

    // A link given as the folder is refused, and so are roots and empty paths.
    fs::create_directory_symlink(root_ + "/outside", OnCard("linkdir"));
    // The link stays in place when given as the folder itself, so its target is kept too.
    EXPECT_FALSE(DeleteTree("E:\\linkdir"));
    EXPECT_FALSE(DeleteTree("E:\\"));
    EXPECT_FALSE(DeleteTree("E:"));
    EXPECT_FALSE(DeleteTree(""));
    EXPECT_FALSE(DeleteDirectory("C:\\", false));
    EXPECT_TRUE(fs::exists(root_ + "/outside/keep.txt"));
    EXPECT_TRUE(fs::exists(OnCard("linkdir")));

    // A folder holding another drive's folder keeps that drive whole.
    Put(OnCard("song.mp3"), "x");
    // The parent of the card's folder holds another drive's folder, so deleting it is refused and
    // the card keeps its files.
    EXPECT_FALSE(DeleteTree(ToWindowsPath(root_)));
    EXPECT_TRUE(fs::exists(OnCard("song.mp3")));
}

TEST_F(FileTest, EntryNamesWithBackslashesCannotRedirectADelete) {
    Put(OnCard("keep.txt"), "keep");
    fs::create_directories(OnCard("db"));
    fs::create_directories(OnCard("shell"));
    // On Linux "..\\keep.txt" is one entry name inside db, not a path to E:\\keep.txt.
    Put(OnCard("db/..\\keep.txt"), "x");
    Put(OnCard("shell/..\\keep.txt"), "x");
    EXPECT_TRUE(DeleteTree("E:\\db"));
    EXPECT_TRUE(SHDeleteFiles(0, "E:\\shell\\*.*", {doSilent}));
    EXPECT_FALSE(fs::exists(OnCard("shell/..\\keep.txt")));
    // Both deletes removed the odd entries themselves and left the top-level keep.txt alone.
    EXPECT_TRUE(fs::exists(OnCard("keep.txt")));
}

TEST_F(FileTest, DeleteTreeKeepsWhatItCannotDeleteAndGoesOn) {
    fs::create_directories(OnCard("db"));
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        Put(OnCard(std::string("db/") + n), "x");
    std::vector<std::string> asked;
    // The callback receives each full path and an int and is asked before each delete; returning
    // false keeps that file.
    auto refuseB = [&](const std::string& f, int) {
        asked.push_back(ExtractFileName(f));
        return ExtractFileName(f) != "b.txt";
    };
    // With false the delete goes on past the refused b.txt and removes c.txt, but returns false
    // since b.txt remains.
    EXPECT_FALSE(DeleteTreeEx("E:\\db", false, refuseB));
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "c.txt"}), asked);
    EXPECT_TRUE(fs::exists(OnCard("db/b.txt")));
    EXPECT_FALSE(fs::exists(OnCard("db/c.txt")));

    Put(OnCard("db/d.txt"), "x");
    asked.clear();
    EXPECT_FALSE(DeleteTreeEx("E:\\db", true, refuseB));
    // With true the walk stops at the first refusal: b.txt is asked and d.txt, after it, is never
    // reached.
    EXPECT_EQ((std::vector<std::string>{"b.txt"}), asked);
    EXPECT_TRUE(fs::exists(OnCard("db/d.txt")));
    // With no callback every file and the folder itself go.
    EXPECT_TRUE(DeleteDirectory("E:\\db", false));
    EXPECT_FALSE(fs::exists(OnCard("db")));
}

TEST_F(FileTest, ShellDeleteOfFilesAndFolders) {
    EXPECT_EQ(0x614, DeleteOptionsToFlags({doSilent}));
    // Adding doAllowUndo and doFilesOnly to doSilent adds 0xC0: 0x614 + 0xC0 = 0x6D4.
    EXPECT_EQ(0x6D4, DeleteOptionsToFlags({doSilent, doAllowUndo, doFilesOnly}));
    EXPECT_EQ(0, DeleteOptionsToFlags({}));

    fs::create_directories(OnCard("f/sub"));
    Put(OnCard("f/a.mp3"), "x");
    Put(OnCard("f/b.txt"), "x");
    Put(OnCard("f/sub/c.mp3"), "x");
    // The mask matches only in E:\\f itself; sub/c.mp3 is kept.
    EXPECT_TRUE(SHDeleteFiles(0, "E:\\f\\*.mp3", {doSilent}));
    EXPECT_FALSE(fs::exists(OnCard("f/a.mp3")));
    EXPECT_TRUE(fs::exists(OnCard("f/sub/c.mp3")));
    EXPECT_TRUE(SHDeleteFiles(0, "E:\\f\\*.*", {doSilent, doFilesOnly}));
    EXPECT_TRUE(fs::exists(OnCard("f/sub")));
    EXPECT_FALSE(fs::exists(OnCard("f/b.txt")));
    // A missing exact name fails, while a mask that matches nothing succeeds.
    EXPECT_FALSE(SHDeleteFiles(0, "E:\\f\\gone.mp3", {doSilent}));
    EXPECT_TRUE(SHDeleteFiles(0, "E:\\f\\*.ogg", {doSilent}));

    // doFilesOnly is dropped for a folder: sub-folders and the folder go too.
    EXPECT_TRUE(SHDeleteFolder(0, "E:\\f", {doSilent, doFilesOnly}));
    // Even with doFilesOnly the folder call removed the whole folder.
    EXPECT_FALSE(fs::exists(OnCard("f")));
    Put(OnCard("top.txt"), "x");
    // Roots and empty paths are refused; top.txt proves nothing above was touched.
    EXPECT_FALSE(SHDeleteFolder(0, "E:\\", {doSilent}));
    EXPECT_FALSE(SHDeleteFolder(0, "E:", {doSilent}));
    EXPECT_FALSE(SHDeleteFolder(0, "", {doSilent}));
    EXPECT_FALSE(SHDeleteFiles(0, "E:\\", {doSilent}));
    EXPECT_FALSE(SHDeleteFiles(0, "", {doSilent}));
    EXPECT_TRUE(fs::exists(OnCard("top.txt")));

    // A folder whose contents cannot all go is kept.
    fs::create_directories(OnCard("g/locked"));
    Put(OnCard("g/locked/x"), "x");
    // The link back to root_ must be removed as a link, not followed, or top.txt would be deleted.
    fs::create_directory_symlink(root_, OnCard("g/up"));
    ASSERT_EQ(0, chmod(OnCard("g/locked").c_str(), 0555));
    // A user who can write anyway, such as root, would let the delete succeed, so the stricter
    // checks run only when permissions hold.
    bool canWriteAnyway = access(OnCard("g/locked").c_str(), W_OK) == 0;
    bool ok = SHDeleteFolder(0, "E:\\g", {doSilent});
    EXPECT_TRUE(fs::exists(OnCard("top.txt")));
    if (!canWriteAnyway) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(fs::exists(OnCard("g/locked/x")));
    }
    // Write permission is restored so the fixture can clean up the folder.
    chmod(OnCard("g/locked").c_str(), 0755);
}

// A folder listing names each entry so that the name leads back to that very file: a
// backslash in a Linux name, or bytes that are not UTF-8, must not point at another path.
TEST_F(FileTest, ListedNamesWithBackslashOrForeignBytesOpenTheirOwnFiles) {
    // One name holds a backslash, one a lone 0xE9 byte, and one is plain; each file's content
    // names its own name.
    const std::vector<std::string> names = {"a\\b.mp3", "caf\xE9.mp3", "plain.mp3"};
    for (const auto& n : names) {
        std::ofstream(OnCard(n), std::ios::binary) << "content of " << n;
    }
    // A decoy where the backslash would lead if it were taken as a separator.
    fs::create_directories(OnCard("a"));
    // "a/b.mp3" is where "a\\b.mp3" would lead if its backslash were read as a separator.
    std::ofstream(OnCard("a/b.mp3"), std::ios::binary) << "decoy";

    const std::vector<std::string> found = Found("E:\\*.mp3", faAnyFile & ~faDirectory);
    // The decoy lies in a subfolder, so the top-level search finds exactly the three files.
    ASSERT_EQ(names.size(), found.size());
    for (const auto& windowsName : found) {
        // Each listed name, joined to the drive, must lead back to the same file.
        const std::string path = "E:\\" + windowsName;
        ASSERT_TRUE(FileExists(path)) << windowsName;
        TFileStream f(path, fmOpenRead);
        std::string text(static_cast<size_t>(f.Size()), '\0');
        f.ReadBuffer(text.data(), static_cast<int>(text.size()));
        // rfind with position 0 tests for a prefix: the content must start with "content of ".
        EXPECT_EQ(0u, text.rfind("content of ", 0)) << windowsName;
        EXPECT_NE("decoy", text);
        // The exact name, without wildcards, finds the same single file.
        EXPECT_EQ(std::vector<std::string>{windowsName}, Found(path, faAnyFile));
    }
}
