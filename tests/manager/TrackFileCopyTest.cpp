/*
 * Tests the two file copies, CopyTrackFile (which writes one line to the manager log on success)
 * and CopyConvertedFile (which never logs), against a source that Source makes read-only and dates
 * in the past. Each test fills TFileCopyOptions with callbacks that record progress, watch the
 * bytes handed to Block, cancel, or change the source mid-copy. The tests then check the result,
 * the target's bytes and modification time, and the folder's listing. Together they cover block
 * splitting and progress, which thread Block runs on, a source changed under the copy, cancelling,
 * replacing an existing target only at the end, refusing a copy onto the source itself, error
 * messages, mapped card drives, and the locking of the temporary file.
 */
#include "AudioFixtures.h"
#include "CardFiles.h"
#include "Drives.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using BvTest::TAudioFixtureFolder;
using BvTest::WindowsPathOf;

namespace {

// A fixed, uneven byte pattern, so a block written at the wrong offset or out of order no longer
// matches; e.g. byte 7 is 7*131+1 = 918, stored as 150.
std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 131 + i / 7);
    return s;
}

class TrackFileCopyTest : public ::testing::Test {
protected:
    // A source file with a modification time in the past and no write permission.
    std::string Source(size_t size) {
        std::string path = dir.Path("source.mp3");
        BvTest::WriteWholeFile(path, Bytes(size));
        // The first entry is the access time and the second the modification time; the tests
        // expect the target to carry the second, 1100000000.
        const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        chmod(path.c_str(), 0444);
        return path;
    }
    // Progress is appended to the fixture's vector through this, so the options must not outlive
    // the fixture.
    TFileCopyOptions Recording() {
        TFileCopyOptions o;
        o.Progress = [this](int p) { progress.push_back(p); };
        return o;
    }
    TAudioFixtureFolder dir;
    std::vector<int> progress;
    std::vector<std::string> lines;
    // Declared after lines, so the vector exists before the sink that fills it is built.
    TManagerLog log{[this](const std::string& line) { lines.push_back(line); }};
};

} // namespace

TEST_F(TrackFileCopyTest, CopiesInBlocksWithProgressDateAndLogLine) {
    const std::string source = Source(FileCopyBlockSize * 3);
    const std::string target = dir.Path("card.mp3");
    EXPECT_EQ(TFileCopyResult::Completed,
              CopyTrackFile(WindowsPathOf(source), WindowsPathOf(target), Recording(), log));
    // Three full blocks give 1/3 → 33, 2/3 → 66.7 → 67 and 100, then one more 100 when the copy
    // completes.
    EXPECT_EQ((std::vector<int>{33, 67, 100, 100}), progress);
    EXPECT_EQ(BvTest::ReadWholeFile(source), BvTest::ReadWholeFile(target));
    struct stat s {
    }, t{};
    stat(source.c_str(), &s);
    stat(target.c_str(), &t);
    EXPECT_EQ(1100000000, t.st_mtim.tv_sec);
    EXPECT_EQ(0444u, s.st_mode & 0777); // the source is left as it was
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos,
              lines[0].find(") " + WindowsPathOf(target) + " was successfully copied"));
}

TEST_F(TrackFileCopyTest, SizesAroundTheBlock) {
    // Empty, single-byte, and one byte under and over a block, where the last block is partial or
    // absent; only the final 100 is checked.
    for (size_t size : {size_t(0), size_t(1), FileCopyBlockSize - 1, FileCopyBlockSize + 1}) {
        SCOPED_TRACE(size);
        progress.clear();
        const std::string source = Source(size);
        const std::string target = dir.Path("card.mp3");
        EXPECT_EQ(TFileCopyResult::Completed,
                  CopyConvertedFile(WindowsPathOf(source), WindowsPathOf(target), Recording()));
        EXPECT_EQ(BvTest::ReadWholeFile(source), BvTest::ReadWholeFile(target));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(100, progress.back());
        // Removed so the next round's Source writes a new file rather than over a read-only one.
        std::filesystem::remove(source);
    }
    EXPECT_TRUE(lines.empty()); // the converted-file copy never logs
}

// Block sees the source's bytes whole and in order, however the bytes are copied (in the
// kernel, or read and written here as where the kernel cannot) and wherever it is fed: on
// the side thread, which may show some blocks and leave the rest to the copying thread, or
// on the copying thread alone when the side thread has no time for it.
TEST_F(TrackFileCopyTest, BlockSeesEveryByteInOrderHoweverTheFileIsCopied) {
    // None passes no side worker, Free an idle one, and Busy one held by a task until release is
    // set.
    enum TSide { None, Free, Busy };
    const struct {
        const char* name;
        bool inKernel;
        TSide side;
    } ways[] = {{"in the kernel, beside", true, Free},
                {"in the kernel, beside a busy side thread", true, Busy},
                {"in the kernel, on the copying thread", true, None},
                {"read here, beside", false, Free},
                {"read here, on the copying thread", false, None}};
    for (const auto& way : ways) {
        for (size_t size : {size_t(0), size_t(1), FileCopyBlockSize - 1, FileCopyBlockSize + 1,
                            FileCopyBlockSize * 3 + 5}) {
            SCOPED_TRACE(std::string(way.name) + ", " + std::to_string(size) + " bytes");
            progress.clear();
            const std::string source = Source(size);
            const std::string target = dir.Path("card.mp3");
            TSideWorker side;
            std::promise<void> release;
            if (way.side == Busy)
                side.Run([done = release.get_future().share()] { done.wait(); });
            std::string seen;
            std::atomic<bool> elsewhere{false};
            TFileCopyOptions options;
            options.InKernel = way.inKernel;
            options.Beside = way.side == None ? nullptr : &side;
            // The copying thread's id is captured here on the test thread; any Block call from
            // another thread marks elsewhere.
            options.Block = [&, copying = std::this_thread::get_id()](const uint8_t* data,
                                                                      size_t n) {
                seen.append(reinterpret_cast<const char*>(data), n);
                if (std::this_thread::get_id() != copying)
                    elsewhere = true;
            };
            options.Progress = [&](int p) {
                progress.push_back(p);
                // The side thread gets its turn, however busy the machine.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                // Only where the side thread is expected to feed Block, each progress call waits
                // up to 60 s for it to do so, so the check below does not depend on scheduling.
                while (way.inKernel && way.side == Free && size > 0 && !elsewhere &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            EXPECT_EQ(TFileCopyResult::Completed,
                      CopyConvertedFile(WindowsPathOf(source), WindowsPathOf(target), options));
            // Set only after the copy returns, so with Busy the copy has finished without any help
            // from the side thread.
            release.set_value();
            EXPECT_TRUE(Bytes(size) == BvTest::ReadWholeFile(target));
            EXPECT_TRUE(Bytes(size) == seen);
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(100, progress.back());
            // What the copy reads here anyway is looked at as it is read.
            EXPECT_EQ(way.inKernel && way.side == Free && size > 0, elsewhere.load());
            std::filesystem::remove(source);
        }
    }
}

// Another program writes over a source while it is copied, leaving its size as it was: the
// copy would be of neither file, and what Block saw need not be what was copied.
TEST_F(TrackFileCopyTest, SourceWrittenToDuringTheCopyFailsIt) {
    TSideWorker side;
    for (bool inKernel : {true, false}) {
        // Four rounds, in the kernel or read here, with the shared side worker or none.
        for (TSideWorker* beside : {&side, static_cast<TSideWorker*>(nullptr)}) {
            SCOPED_TRACE(std::string(inKernel ? "in the kernel" : "read here") +
                         (beside ? ", beside" : ""));
            const std::string source = Source(FileCopyBlockSize * 3);
            const std::string target = dir.Path("card.mp3");
            TFileCopyOptions options;
            options.InKernel = inKernel;
            options.Beside = beside;
            options.Block = [](const uint8_t*, size_t) {};
            bool written = false;
            // The first progress call overwrites 5 bytes at offset 10, so the size stays the same
            // and only a content check can catch the change.
            options.Progress = [&](int) {
                if (written)
                    return;
                written = true;
                const int fd = open(source.c_str(), O_WRONLY);
                ASSERT_LE(0, fd);
                EXPECT_EQ(5, pwrite(fd, "later", 5, 10));
                close(fd);
            };
            // A changed source is thrown as ESourceChanged, not returned as a result, and neither
            // the target nor the temporary file remains.
            EXPECT_THROW(CopyConvertedFile(WindowsPathOf(source), WindowsPathOf(target), options),
                         ESourceChanged);
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_EQ((std::vector<std::string>{"source.mp3"}), [&] {
                std::vector<std::string> names;
                for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                    names.push_back(e.path().filename().string());
                return names;
            }()); // no temporary file stays behind
            std::filesystem::remove(source);
        }
    }
}

TEST_F(TrackFileCopyTest, CancelDeletesThePartialFileAndLogsNothing) {
    const std::string source = Source(FileCopyBlockSize * 5);
    const std::string target = dir.Path("card.mp3");
    std::atomic<uint8_t> cancel{0};
    TFileCopyOptions options = Recording();
    options.Progress = [&](int p) {
        progress.push_back(p);
        cancel = 1;
    };
    options.Cancel = &cancel;
    EXPECT_EQ(TFileCopyResult::Cancelled,
              CopyTrackFile(WindowsPathOf(source), WindowsPathOf(target), options, log));
    // Five blocks: the first progress is 20, the flag is set there, and no further block is
    // copied.
    EXPECT_EQ((std::vector<int>{20}), progress);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(lines.empty());

    // Stop asked during the last block: the file is whole, so the copy counts.
    progress.clear();
    // A 100-byte file is a single, last block, so cancelling in its progress call still completes
    // and logs one line.
    cancel = 0;
    const std::string small = dir.Path("small.mp3");
    BvTest::WriteWholeFile(small, Bytes(100));
    EXPECT_EQ(TFileCopyResult::Completed,
              CopyTrackFile(WindowsPathOf(small), WindowsPathOf(target), options, log));
    EXPECT_EQ(1u, lines.size());
}

TEST_F(TrackFileCopyTest, FileAlreadyThereKeepsItsBytesUntilTheCopyIsComplete) {
    const std::string source = Source(FileCopyBlockSize * 3);
    const std::string target = dir.Path("card.mp3");
    const std::string old = "the track the card's old database lists";
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* what;
        bool cancel;
    } cases[] = {{"stopped after the first block", true}, {"completed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BvTest::WriteWholeFile(target, old);
        const std::vector<std::string> before = entries();
        std::atomic<uint8_t> cancel{0};
        std::vector<std::string> seenDuringCopy;
        TFileCopyOptions options;
        options.Cancel = &cancel;
        // Each progress call reads the target, which must still hold the old text; the new bytes
        // go elsewhere until the copy is whole.
        options.Progress = [&](int) {
            seenDuringCopy.push_back(BvTest::ReadWholeFile(target));
            if (c.cancel)
                cancel = 1;
        };
        const TFileCopyResult result =
            CopyConvertedFile(WindowsPathOf(source), WindowsPathOf(target), options);
        ASSERT_FALSE(seenDuringCopy.empty());
        for (const std::string& seen : seenDuringCopy)
            EXPECT_TRUE(old == seen); // never truncated or half written
        if (c.cancel) {
            EXPECT_EQ(TFileCopyResult::Cancelled, result);
            EXPECT_EQ(old, BvTest::ReadWholeFile(target));
        } else {
            EXPECT_EQ(TFileCopyResult::Completed, result);
            EXPECT_TRUE(BvTest::ReadWholeFile(source) == BvTest::ReadWholeFile(target));
            struct stat t {};
            stat(target.c_str(), &t);
            EXPECT_EQ(1100000000, t.st_mtim.tv_sec);
        }
        // The same names as before the copy: source.mp3 and card.mp3 only.
        EXPECT_EQ(before, entries()); // no temporary file stays behind
        std::filesystem::remove(source);
        // A fresh read-only source for the next case, at the same path.
        Source(FileCopyBlockSize * 3);
    }
}

TEST_F(TrackFileCopyTest, SameFileIsRefusedAndLeftWhole) {
    const std::string source = Source(1000);
    std::filesystem::create_directory(dir.Path("sub"));
    ASSERT_EQ(0, link(source.c_str(), dir.Path("sub/link.mp3").c_str()));
    // Four spellings of the source: direct, through "..", through ".", and a hard link; each is
    // refused as the same file with "Copy error".
    const std::string dirs[] = {
        WindowsPathOf(source),
        WindowsPathOf(dir.Path("sub/../source.mp3")),
        WindowsPathOf(dir.Path("./source.mp3")),
        WindowsPathOf(dir.Path("sub/link.mp3")),
    };
    for (const std::string& target : dirs) {
        SCOPED_TRACE(target);
        try {
            CopyTrackFile(WindowsPathOf(source), target, Recording(), log);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ("Copy error", e.Message());
        }
        EXPECT_EQ(Bytes(1000), BvTest::ReadWholeFile(source));
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(TrackFileCopyTest, FailuresNameTheFileAndLeaveNoPartialFile) {
    const std::string source = Source(1000);
    struct Case {
        std::string source, target, message;
    } cases[] = {
        {dir.Path("none.mp3"), dir.Path("card.mp3"), "Cannot open"},
        {dir.Path("sub"), dir.Path("card.mp3"), "Cannot read"},
        {source, dir.Path("no/card.mp3"), "Cannot create"},
    };
    std::filesystem::create_directory(dir.Path("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            CopyTrackFile(WindowsPathOf(c.source), WindowsPathOf(c.target), Recording(), log);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(0u, e.Message().find(c.message)) << e.Message();
        }
        EXPECT_FALSE(std::filesystem::exists(dir.Path("card.mp3")));
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(TrackFileCopyTest, CopiesOntoAMappedCardDrive) {
    const std::string source = Source(5000);
    std::filesystem::create_directories(dir.Path("card/mobile/audio"));
    // Maps drive E to the card folder as a removable drive; RefreshDriveTable makes the copy see
    // it.
    setenv("BRISVANE_DRIVES", ("E=" + dir.Path("card") + ":removable").c_str(), 1);
    RefreshDriveTable();
    EXPECT_EQ(
        TFileCopyResult::Completed,
        CopyTrackFile(WindowsPathOf(source), "E:\\mobile\\audio\\Song.mp3", Recording(), log));
    EXPECT_EQ(Bytes(5000), BvTest::ReadWholeFile(dir.Path("card/mobile/audio/Song.mp3")));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos,
              lines[0].find("E:\\mobile\\audio\\Song.mp3 was successfully copied"));
    // A path may not climb out of the card's folder.
    EXPECT_THROW(CopyTrackFile(WindowsPathOf(source), "E:\\..\\escaped.mp3", Recording(), log),
                 EInOutError);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("escaped.mp3")));
    // Unmapped and refreshed so later tests see no drive E.
    unsetenv("BRISVANE_DRIVES");
    RefreshDriveTable();
}

// The copy's temporary file is locked while it is written: the clean-up of leftovers, which
// another start of the program runs over the card, takes unlocked ones only, so it never
// pulls a copy from under a run.
TEST_F(TrackFileCopyTest, CopyUnderWaySurvivesTheCleanUpOfLeftovers) {
    const std::string source = Source(FileCopyBlockSize * 3);
    const std::string target = dir.Path("card.mp3");
    // Matches names that start with the prefix (rfind at position 0).
    auto isCopy = [](const std::string& name) { return name.rfind(CopyTemporaryPrefix, 0) == 0; };
    // A copy that a killed run left is unlocked and goes.
    BvTest::WriteWholeFile(dir.Path(std::string(CopyTemporaryPrefix) + "0123456789abcdef"), "x");
    std::vector<int> removedDuringCopy;
    TFileCopyOptions options;
    options.Progress = [&](int) {
        removedDuringCopy.push_back(RemoveUnlockedLeftovers(dir.Path(), isCopy));
    };
    EXPECT_EQ(TFileCopyResult::Completed,
              CopyConvertedFile(WindowsPathOf(source), WindowsPathOf(target), options));
    // The first progress call removes the killed run's unlocked leftover; the locked temporary
    // file of the running copy survives all four calls.
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), removedDuringCopy);
    EXPECT_TRUE(BvTest::ReadWholeFile(source) == BvTest::ReadWholeFile(target));
}
