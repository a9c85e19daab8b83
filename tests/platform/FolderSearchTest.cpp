/*
 * Tests the folder search routines against a real folder tree that is mapped to drive K through an
 * environment variable, so that Windows-style paths reach it. FindFilesByExt lists the bare names
 * of one folder's files and replaces what the list held before. FindFilesRecursive walks the tree,
 * appends full drive paths for the names its filter accepts, and keeps the entries already in the
 * list. The fixture builds the tree and refreshes the drive table before any lookup, and undoes
 * both afterwards.
 */
#include "FolderSearch.h"
#include "Drives.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A card folder mapped to drive K for the test's lifetime.
class FolderSearch : public ::testing::Test {
protected:
    // A tree left by an earlier run that stopped before TearDown is cleared first. The files mix
    // extension cases, include a double extension and a Cyrillic name, and the link from music/sub
    // back to music makes a cycle.
    void SetUp() override {
        root_ = fs::path(BV_BINARY_DIR) / "folder_search_card";
        fs::remove_all(root_);
        fs::create_directories(root_ / "music" / "sub");
        fs::create_directories(root_ / "lang");
        for (const char* f :
             {"music/a.MP3", "music/b.m4a", "music/c.wav", "music/sub/d.mp3", "music/sub/e.mp3.txt",
              "lang/English.lng", "lang/Русский.lng", "lang/readme.txt", "top.mp3"})
            std::ofstream(root_ / f) << "x";
        fs::create_directory_symlink(root_ / "music", root_ / "music" / "sub" / "loop");
        setenv("BRISVANE_DRIVES", ("K=" + root_.string() + ":removable").c_str(), 1);
        // The new mapping is only seen after this refresh; until then K stays unmapped.
        RefreshDriveTable();
    }
    void TearDown() override {
        unsetenv("BRISVANE_DRIVES");
        // The refresh comes after unsetenv, so K is unmapped again before the tree is removed.
        RefreshDriveTable();
        fs::remove_all(root_);
    }
    // The search order follows directory order, which is unspecified, so results are compared as a
    // sorted copy.
    static std::vector<std::string> Sorted(const TStringList& l) {
        auto v = l.Items();
        std::sort(v.begin(), v.end());
        return v;
    }
    fs::path root_;
};

} // namespace

TEST_F(FolderSearch, FilesByExtension) {
    TStringList list;
    list.Add("old");
    // The earlier "old" entry is gone afterwards, so the list is cleared first. With or without a
    // trailing separator, the call finds the same two names.
    EXPECT_TRUE(FindFilesByExt("K:\\lang\\", "lng", list));
    EXPECT_EQ((std::vector<std::string>{"English.lng", "Русский.lng"}), Sorted(list));
    EXPECT_TRUE(FindFilesByExt("K:\\lang", "lng", list));
    EXPECT_EQ(2, list.Count());
    // No match returns false and still empties the list. A missing folder also returns false.
    EXPECT_FALSE(FindFilesByExt("K:\\music\\", "lng", list));
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(FindFilesByExt("K:\\missing\\", "lng", list));
    // Only the top folder is searched, so the mp3 files under music are not listed.
    EXPECT_TRUE(FindFilesByExt("K:\\", "mp3", list));
    EXPECT_EQ((std::vector<std::string>{"top.mp3"}), Sorted(list));
}

namespace {

// The files the tag layer takes for music: ".mp3" and ".m4a" in any case.
void FindMusicFilesRecursive(std::string_view folder, TStrings& list) {
    FindFilesRecursive(folder, list, [](std::string_view name) {
        // When there is no dot, rfind gives npos and min clamps it to the size, so substr yields
        // "" and the name is rejected. For "e.mp3.txt" the extension is ".txt".
        const std::string ext = LowerCase(name.substr(std::min(name.size(), name.rfind('.'))));
        return ext == ".mp3" || ext == ".m4a";
    });
}

} // namespace

TEST_F(FolderSearch, MusicFilesBelowAFolder) {
    // Both spellings of the start folder must give the same paths. The "kept" entry shows that the
    // search appends.
    for (const char* start : {"K:\\music", "K:\\music\\"}) {
        TStringList list;
        list.Add("kept");
        FindMusicFilesRecursive(start, list);
        // The link back up the tree is not followed round again.
        EXPECT_EQ((std::vector<std::string>{"K:\\music\\a.MP3", "K:\\music\\b.m4a",
                                            "K:\\music\\sub\\d.mp3", "kept"}),
                  Sorted(list))
            << start;
    }
    TStringList all;
    // From the root there are four files: the three music files below music and top.mp3.
    FindMusicFilesRecursive("K:\\", all);
    EXPECT_EQ(4, all.Count());
    EXPECT_NE(all.IndexOf("K:\\top.mp3"), -1);
    TStringList none;
    // An empty, missing or unmapped start adds nothing and does not throw.
    FindMusicFilesRecursive("", none);
    FindMusicFilesRecursive("K:\\missing", none);
    FindMusicFilesRecursive("Q:\\unmapped", none);
    EXPECT_TRUE(none.Empty());
}
