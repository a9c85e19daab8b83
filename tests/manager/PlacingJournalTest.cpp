// The card's journal of the files a run places: the copies a pass is about to place are
// named in one flush, and a copy that is not placed as it was named names itself again.
#include "AudioFixtures.h"
#include "CardFiles.h"
#include "Drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

TEST(PlacingJournal, AnnouncedCopiesAreNamedOnceAndAChangedCopyNamesItselfAgain) {
    BvTest::TAudioFixtureFolder card;
    fs::create_directories(card.Path("iTunes/iTunes_Control/iTunes"));
    fs::create_directories(card.Path("mobile/audio"));
    setenv("BRISVANE_DRIVES", ("E=" + card.Path() + ":removable").c_str(), 1);
    RefreshDriveTable();
    {
        TPlacingJournal journal('E');
        journal.Announce({{"E:\\mobile\\audio\\a.mp3", 100, 1000},
                          {"E:\\mobile\\audio\\b.mp3", 200, 2000},
                          {"E:\\mobile\\audio\\c.mp3", 300, 3000}});
        ASSERT_EQ(3u, ReadPlacingJournal('E').size());
        // Placed as announced (the card keeps the entry's own letter case): no new line.
        journal.Add("E:\\mobile\\audio\\A.MP3", 100, {1000, 0});
        journal.Add("E:\\mobile\\audio\\c.mp3", 300, {3000, 500});
        EXPECT_EQ(3u, ReadPlacingJournal('E').size());
        // A source that grew after the announcement: its copy has a line of its own.
        journal.Add("E:\\mobile\\audio\\b.mp3", 201, {2000, 0});
        const std::vector<TPlacedFile> lines = ReadPlacingJournal('E');
        ASSERT_EQ(4u, lines.size());
        EXPECT_EQ("\\mobile\\audio\\b.mp3", lines[3].Path);
        EXPECT_EQ(201, lines[3].Size);
        EXPECT_EQ(4u, journal.Added().size());

        // b.mp3 lies there as its second line describes it, c.mp3 never took its name, and
        // a.mp3 is another file: only b.mp3 goes.
        for (const auto& [name, size] : {std::pair{"a.mp3", 99}, std::pair{"b.mp3", 201}}) {
            std::ofstream(card.Path(std::string("mobile/audio/") + name))
                << std::string(static_cast<size_t>(size), 'x');
            fs::last_write_time(card.Path(std::string("mobile/audio/") + name),
                                fs::file_time_type::clock::from_sys(
                                    std::chrono::sys_seconds(std::chrono::seconds(2000))));
        }
        int removed = 0;
        bool complete = true;
        RemoveUnlistedPlacedFiles('E', journal.Added(), {}, removed, complete);
        EXPECT_EQ(1, removed);
        EXPECT_TRUE(complete);
        EXPECT_TRUE(fs::exists(card.Path("mobile/audio/a.mp3")));
        EXPECT_FALSE(fs::exists(card.Path("mobile/audio/b.mp3")));
    }
    unsetenv("BRISVANE_DRIVES");
    RefreshDriveTable();
}
