/*
 * Tests the card routines that open paths one level at a time under a root, refuse any symbolic
 * link on the way, and replace files by renaming a temporary file over the old one. TContainedRoot
 * resolves Windows paths on a mapped drive in any letter case. The Contained* functions,
 * TReplacementFile and AtomicReplaceFiles work through it. TFolderLock and the leftover removers
 * use file locks so that a temporary still held by a running process is not removed. A folder
 * "outside" holds files that the tests check are left as they were, and fchmod is replaced to act
 * like file systems that refuse modes.
 */
#include "SafeFiles.h"

#include "Drives.h"
#include "FileTestSupport.h"
#include "RtFileUtils.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The error every fchmod of this test program gives, 0 for none: a card's file system that
// keeps no modes refuses to set one.
std::atomic<int> fchmodError{0};

} // namespace

// This definition in the test program takes the place of the C library's, so calls from the
// routines under test land here. The real call goes through syscall so that it does not call this
// function again.
extern "C" int fchmod(int fd, mode_t mode) noexcept {
    if (const int code = fchmodError.load()) {
        errno = code;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

namespace {

// Reads the file as raw bytes, with no line-end translation.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SafeFilesTest : public CardFolderTest {
protected:
    // A folder beside the card that no card routine may touch.
    std::string Outside(const std::string& rel = "") const {
        // An empty rel gives the folder itself; otherwise rel is joined with '/'.
        return root_ + "/outside" + (rel.empty() ? "" : "/" + rel);
    }
    void SetUp() override {
        // The base SetUp runs first, since it provides root_ and the card folder.
        CardFolderTest::SetUp();
        fs::create_directories(Outside("sub"));
        Put(Outside("keep.txt"), "keep");
        Put(Outside("sub/keep.txt"), "keep too");
    }
};

} // namespace

TEST_F(SafeFilesTest, LevelsAreOpenedWithoutFollowingLinks) {
    // "Back" links to its own ancestor "Real", making a cycle, and "Linked" leads outside the
    // card.
    fs::create_directories(OnCard("Real/Deeper"));
    fs::create_directory_symlink(Outside(), OnCard("Linked"));
    fs::create_directory_symlink(OnCard("Real"), OnCard("Real/Deeper/Back"));
    const TContainedRoot root = TContainedRoot::OfDrive("E:\\");

    EXPECT_TRUE(root.OpenFolder("E:\\real\\DEEPER", false).Valid()) << "letter case is ignored";
    // FirstLink returns the first link on the path in Windows form, or "". A missing level ends
    // the walk without an error.
    EXPECT_EQ("", root.FirstLink("E:\\Real\\Deeper\\missing\\more"));
    EXPECT_EQ("E:\\Linked", root.FirstLink("E:\\Linked\\sub\\x.mp3"));
    EXPECT_EQ("E:\\Real\\Deeper\\Back", root.FirstLink("E:\\Real\\Deeper\\Back"));
    // With a link on the way, OpenFolder throws ELinkRefused, and its Link field holds the link's
    // path.
    try {
        root.OpenFolder("E:\\Linked\\sub", true);
        FAIL() << "a link was followed";
    } catch (const ELinkRefused& e) {
        EXPECT_EQ("E:\\Linked", e.Link);
        EXPECT_NE(std::string::npos, e.Message().find("E:\\Linked"));
    }
    // A ".." that climbs above the root and a drive other than the root's both throw EInOutError.
    EXPECT_THROW(root.OpenFolder("E:\\Real\\..\\..\\outside", false), EInOutError);
    EXPECT_THROW(root.OpenFolder("F:\\Real", false), EInOutError);
    // Nothing is created beyond the link, and DirectoryExists answers false instead of throwing.
    EXPECT_THROW(ContainedForceDirectories("E:\\Linked\\new"), ELinkRefused);
    EXPECT_FALSE(fs::exists(Outside("new")));
    EXPECT_FALSE(ContainedDirectoryExists("E:\\Linked\\sub"));
    // Every missing level is made.
    ContainedForceDirectories("E:\\Made\\Two\\Levels");
    EXPECT_TRUE(fs::is_directory(OnCard("Made/Two/Levels")));
}

TEST_F(SafeFilesTest, DeletingATreeRemovesLinksAsLinksAndRefusesOneOnTheWay) {
    fs::create_directories(OnCard("db/inner"));
    Put(OnCard("db/file"), "x");
    fs::create_directory_symlink(Outside(), OnCard("db/inner/to-outside"));
    fs::create_symlink(Outside("keep.txt"), OnCard("db/file-link"));
    // Links inside the tree are removed as links and never descended into, so the outside files
    // stay.
    EXPECT_TRUE(ContainedDeleteTree("E:\\db"));
    EXPECT_FALSE(fs::exists(OnCard("db")));
    EXPECT_EQ("keep", Read(Outside("keep.txt")));
    EXPECT_EQ("keep too", Read(Outside("sub/keep.txt")));

    // The folder asked for is a link: only the link goes.
    fs::create_directory_symlink(Outside(), OnCard("db"));
    // When the path itself is a link, only the link goes; symlink_status confirms that no dangling
    // link is left.
    EXPECT_TRUE(ContainedDeleteTree("E:\\db"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(OnCard("db"))));
    EXPECT_TRUE(fs::exists(Outside("sub/keep.txt")));

    // A link on the way to it is refused.
    fs::create_directory_symlink(Outside(), OnCard("via"));
    // A link before the last level throws and deletes nothing.
    EXPECT_THROW(ContainedDeleteTree("E:\\via\\sub"), ELinkRefused);
    EXPECT_TRUE(fs::exists(Outside("sub/keep.txt")));
    // A missing path counts as success, but the drive root itself is not deleted and gives false.
    EXPECT_TRUE(ContainedDeleteTree("E:\\nothing\\here")) << "nothing there, nothing left";
    EXPECT_FALSE(ContainedDeleteTree("E:\\"));
}

TEST_F(SafeFilesTest, ReplacingAndDeletingAFileNeverWritesThroughALink) {
    fs::create_directories(OnCard("db"));
    fs::create_symlink(Outside("keep.txt"), OnCard("db/iTunesDB"));
    // The link is replaced by a new regular file instead of being written through.
    ContainedReplaceFile("E:\\db\\iTunesDB", "new bytes");
    EXPECT_FALSE(fs::is_symlink(OnCard("db/iTunesDB")));
    EXPECT_EQ("new bytes", Read(OnCard("db/iTunesDB")));
    EXPECT_EQ("keep", Read(Outside("keep.txt")));
    // The file's own letter case is kept.
    ContainedReplaceFile("E:\\DB\\ITUNESDB", "again");
    EXPECT_EQ("again", Read(OnCard("db/iTunesDB")));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(OnCard("db")), fs::directory_iterator()));

    fs::create_symlink(Outside("keep.txt"), OnCard("db/song.mp3"));
    // Deleting a link removes only the link.
    EXPECT_TRUE(ContainedDeleteFile("E:\\db\\song.mp3"));
    EXPECT_EQ("keep", Read(Outside("keep.txt")));
    fs::create_directory_symlink(Outside(), OnCard("linked"));
    EXPECT_THROW(ContainedReplaceFile("E:\\linked\\keep.txt", "x"), ELinkRefused);
    EXPECT_THROW(ContainedDeleteFile("E:\\linked\\keep.txt"), ELinkRefused);
    EXPECT_EQ("keep", Read(Outside("keep.txt")));
    // A folder gives false.
    EXPECT_FALSE(ContainedDeleteFile("E:\\db")) << "a folder is no file";
}

// The contents made piece by piece land whole; a producer that fails or a piece that
// cannot be written leaves the old file as it was and no temporary file behind.
TEST_F(SafeFilesTest, ReplacingFromPiecesKeepsTheOldFileWhenTheWritingFails) {
    fs::create_directories(OnCard("db"));
    Put(OnCard("db/iTunesDB"), "old bytes");
    // Builds a producer that feeds each part to the write callback and, if asked, throws after all
    // the parts, so the failure comes after data was written.
    const auto pieces = [](std::vector<std::string> parts, bool failAtEnd) {
        return [parts, failAtEnd](const std::function<void(std::string_view)>& write) {
            for (const std::string& part : parts)
                write(part);
            if (failAtEnd)
                throw EConvertError("no number");
        };
    };
    // An empty piece and a 300000-byte piece are written in order.
    ContainedReplaceFile("E:\\db\\iTunesDB",
                         pieces({"first ", "", std::string(300000, 'x'), " last"}, false));
    EXPECT_EQ("first " + std::string(300000, 'x') + " last", Read(OnCard("db/iTunesDB")));

    Put(OnCard("db/iTunesDB"), "old bytes");
    // The producer's own exception passes through unchanged, and the old contents remain as the
    // only entry.
    EXPECT_THROW(ContainedReplaceFile("E:\\db\\iTunesDB", pieces({"half", "written"}, true)),
                 EConvertError);
    EXPECT_EQ("old bytes", Read(OnCard("db/iTunesDB")));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(OnCard("db")), fs::directory_iterator()));

    // A piece the file cannot take: the write fails as a plain one does.
    fs::create_directories(OnCard("small"));
    Put(OnCard("small/iTunesDB"), "old bytes");
    // With RLIMIT_FSIZE at 4096, the second 3000-byte piece crosses the limit. Ignoring SIGXFSZ
    // makes the write fail with an error instead of ending the process. The limit and the handler
    // are restored before the checks that follow.
    rlimit limit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &limit));
    const rlimit before = limit;
    limit.rlim_cur = 4096;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    EXPECT_THROW(
        ContainedReplaceFile("E:\\small\\iTunesDB",
                             pieces({std::string(3000, 'a'), std::string(3000, 'b')}, false)),
        EWriteError);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ("old bytes", Read(OnCard("small/iTunesDB")));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(OnCard("small")), fs::directory_iterator()));
}

TEST_F(SafeFilesTest, LockIsExclusiveAndDiesWithItsProcess) {
    TFolderLock first, second;
    // A second TFolderLock in the same process is refused while the first holds the lock, and it
    // succeeds once the first unlocks.
    ASSERT_TRUE(first.TryLock(card_));
    EXPECT_FALSE(second.TryLock(card_));
    first.Unlock();
    EXPECT_TRUE(second.TryLock(card_));
    second.Unlock();

    // A child takes the lock and is killed holding it: the next taker is not blocked.
    int ready[2];
    // The pipe makes the parent wait until the child reports holding the lock, and pause keeps the
    // child holding it until it is killed.
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    if (child == 0) {
        TFolderLock held;
        char c = held.TryLock(card_) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    EXPECT_FALSE(first.TryLock(card_)) << "held by the child";
    // SIGKILL runs none of the child's code, yet once the child is reaped the lock is free.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(first.TryLock(card_));
    close(ready[0]);
    close(ready[1]);
}

TEST_F(SafeFilesTest, LeftoversGoOnlyWhenNobodyHoldsThem) {
    // isTemp accepts the prefix followed by exactly 16 hex digits, which the lookalike fails. The
    // matching folder is skipped. "alive" is held with flock, as a running writer would hold it.
    const std::string dead = ".brisvane.ini.0123456789abcdef";
    const std::string alive = ".brisvane.ini.fedcba9876543210";
    const std::string lookalike = ".brisvane.ini.mine";
    Put(OnCard(dead), "left by a killed run");
    Put(OnCard(alive), "being written");
    Put(OnCard(lookalike), "the user's");
    fs::create_directory(OnCard(".brisvane.ini.00000000ffffffff"));
    const int fd = open(OnCard(alive).c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    auto isTemp = [](const std::string& name) {
        return name.rfind(".brisvane.ini.", 0) == 0 && IsHexDigits(name.substr(14), 16);
    };
    // The count is only of files removed: the dead one.
    EXPECT_EQ(1, RemoveUnlockedLeftovers(card_, isTemp));
    EXPECT_FALSE(fs::exists(OnCard(dead)));
    EXPECT_TRUE(fs::exists(OnCard(alive)));
    EXPECT_TRUE(fs::exists(OnCard(lookalike)));
    EXPECT_TRUE(fs::exists(OnCard(".brisvane.ini.00000000ffffffff"))) << "a folder is no temp file";
    close(fd);

    // A matching unlocked folder goes with its contents, while the matching link is not followed,
    // so the outside files stay. The count of 1 is the real folder.
    fs::create_directories(OnCard("brisvane-convert-AbC123/inner"));
    Put(OnCard("brisvane-convert-AbC123/inner/temp.wav"), "x");
    fs::create_directory_symlink(Outside(), OnCard("brisvane-convert-link12"));
    auto isFolder = [](const std::string& name) { return name.rfind("brisvane-convert-", 0) == 0; };
    EXPECT_EQ(1, RemoveUnlockedLeftoverFolders(card_, isFolder));
    EXPECT_FALSE(fs::exists(OnCard("brisvane-convert-AbC123")));
    EXPECT_TRUE(fs::exists(Outside("sub/keep.txt")));
}

// Another instance starting while this one makes its temporaries: its clean-up runs over
// and over, and every folder and file made here must still be there, locked, afterwards.
TEST_F(SafeFilesTest, TemporariesMadeWhileAnotherInstanceCleansUpSurviveIt) {
    // TMPDIR points at the card so that CreateLockedTempFolder makes its folders where the
    // cleaners look. The old value, or its absence, is restored afterwards.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ASSERT_EQ(0, setenv("TMPDIR", card_.c_str(), 1));
    const std::string prefix = "brisvane-race";
    auto isTempFolder = [&](const std::string& name) {
        // The name is the prefix, a dash and six more characters.
        return name.size() == prefix.size() + 7 && name.rfind(prefix + "-", 0) == 0;
    };
    auto isTempFile = [](const std::string& name) { return name.rfind(".race.", 0) == 0; };

    std::atomic<bool> stop{false};
    std::atomic<int> cleanups{0};
    // Two others, so that a clean-up is nearly always under way.
    auto cleanUp = [&] {
        // Passes repeat until stop, and cleanups counts the finished ones.
        while (!stop) {
            RemoveUnlockedLeftoverFolders(card_, isTempFolder);
            RemoveUnlockedLeftovers(card_, isTempFile);
            ++cleanups;
        }
    };
    std::thread otherInstance(cleanUp), thirdInstance(cleanUp);
    TFileHandle card(open(card_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::unique_ptr<TFolderLock>> folderLocks;
    std::vector<std::string> folders;
    std::vector<TReplacementFile> files;
    std::vector<std::string> fileNames;
    // 600 rounds each make a locked temporary folder and a temporary replacement file while both
    // cleaners run.
    for (int i = 0; i < 600; ++i) {
        folderLocks.push_back(std::make_unique<TFolderLock>());
        folders.push_back(ToLinuxPath(CreateLockedTempFolder(prefix, *folderLocks.back())));
        files.push_back(TReplacementFile::Create(card.Get(), ".race.", 0600));
        ASSERT_TRUE(files.back().Valid()) << strerror(errno);
        fileNames.push_back(files.back().TemporaryName());
    }
    // The clean-up also runs after the last one was made.
    const int seen = cleanups;
    // Waiting for two more finished passes ensures that at least one pass started after the last
    // item was made.
    while (cleanups < seen + 2)
        std::this_thread::yield();
    stop = true;
    otherInstance.join();
    thirdInstance.join();
    if (savedTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", savedTmp.c_str(), 1);

    // Each folder must exist, still be held by its own lock, and refuse a new lock.
    for (size_t i = 0; i < folders.size(); ++i) {
        EXPECT_TRUE(fs::is_directory(folders[i])) << folders[i];
        EXPECT_TRUE(folderLocks[i]->HoldsEntry(folders[i])) << folders[i];
        TFolderLock other;
        EXPECT_FALSE(other.TryLock(folders[i])) << folders[i] << " is still locked";
    }
    // The replacement files are still held in files, so each temporary name must still be on disk.
    for (const std::string& name : fileNames)
        EXPECT_TRUE(fs::exists(card_ + "/" + name)) << name;
}

TEST_F(SafeFilesTest, AtomicReplaceLeavesNoTemporaryFile) {
    // Both files are written, and only these two entries exist, so no temporary remains.
    AtomicReplaceFiles({{"E:\\a.txt", "one"}, {"E:\\b.txt", "two"}});
    EXPECT_EQ("one", Read(OnCard("a.txt")));
    EXPECT_EQ("two", Read(OnCard("b.txt")));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(card_), fs::directory_iterator()));
    fs::create_directory(OnCard("c.txt"));
    // c.txt is a folder, so its replacement fails with EStreamError. a.txt keeps "one", and the
    // three entries are a, b and the folder, with no temporary.
    EXPECT_THROW(AtomicReplaceFiles({{"E:\\a.txt", "three"}, {"E:\\c.txt", "x"}}), EStreamError);
    EXPECT_EQ("one", Read(OnCard("a.txt")));
    EXPECT_EQ(3, std::distance(fs::directory_iterator(card_), fs::directory_iterator()));
}

// A file system that keeps no modes (it refuses every chmod) still has its files replaced;
// a real write error still keeps the old file.
TEST_F(SafeFilesTest, ReplacingAFileWhereModesCannotBeSetStillReplacesIt) {
    // ENOSYS, EPERM and EOPNOTSUPP are taken as a file system without modes, and the replacement
    // goes on. EIO is a real error: it throws EWriteError naming the file and keeps the old
    // contents.
    const struct {
        int Error;
        bool Replaced;
    } cases[] = {{ENOSYS, true}, {EPERM, true}, {EOPNOTSUPP, true}, {EIO, false}};
    for (const auto& c : cases) {
        Put(OnCard("iTunesDB"), "old");
        fchmodError = c.Error;
        bool thrown = false;
        try {
            AtomicReplaceFile("E:\\iTunesDB", "new");
        } catch (const EWriteError& e) {
            thrown = true;
            EXPECT_NE(std::string::npos, e.Message().find("iTunesDB")) << e.Message();
        }
        // Reset before the checks, so fchmod behaves normally for the rest of the program.
        fchmodError = 0;
        EXPECT_EQ(!c.Replaced, thrown) << std::strerror(c.Error);
        EXPECT_EQ(c.Replaced ? "new" : "old", Read(OnCard("iTunesDB"))) << std::strerror(c.Error);
        EXPECT_EQ(1, std::distance(fs::directory_iterator(card_), fs::directory_iterator()))
            << "no temporary file is left";
    }
}

TEST_F(SafeFilesTest, KnownNamesFindEntriesInAnyCaseAndTellWhoMadeThem) {
    fs::create_directories(OnCard("Music"));
    Put(OnCard("Music/Song.MP3"), "old");
    const TContainedRoot root = TContainedRoot::OfDrive("E:\\");
    // TKnownNames remembers the entries each folder listing found and those the run reports
    // creating.
    TKnownNames names;
    auto entry = [&](const std::string& path, bool& known) {
        std::string name;
        // OpenParent fills in the entry name to use: the existing entry's spelling when one
        // matches in any case, otherwise the name as asked. known tells whether that entry was
        // there when the folder was listed or was made by the run.
        root.OpenParent(path, false, name, nullptr, &names, &known);
        return name;
    };
    bool known = false;
    EXPECT_EQ("Song.MP3", entry("E:\\music\\song.mp3", known));
    EXPECT_TRUE(known) << "there when the run began";
    EXPECT_EQ("new.mp3", entry("E:\\Music\\new.mp3", known));
    EXPECT_FALSE(known);

    // Made by someone else after the folder was listed: there, but not the run's.
    Put(OnCard("Music/theirs.mp3"), "theirs");
    // A file made after the listing is found under its own name, but known is false.
    EXPECT_EQ("theirs.mp3", entry("E:\\Music\\theirs.mp3", known));
    EXPECT_FALSE(known);
    // Made by the run: found again in another letter case without a new listing.
    Put(OnCard("Music/Mine.mp3"), "mine");
    // Created records the name under the folder's path in another case, and the lookup matches it
    // without a new listing.
    names.Created("E:\\MUSIC\\", "Mine.mp3");
    EXPECT_EQ("Mine.mp3", entry("E:\\Music\\MINE.mp3", known));
    EXPECT_TRUE(known);
    // An entry gone since is a free name again.
    fs::remove(OnCard("Music/Song.MP3"));
    // A name no longer on disk comes back as asked and is not known, even though the listing had
    // it.
    EXPECT_EQ("song.mp3", entry("E:\\Music\\song.mp3", known));
    EXPECT_FALSE(known);
}
