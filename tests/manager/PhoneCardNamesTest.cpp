// The card's look at names in its folders during a run: a name written in another letter
// case is found as the card would find it, and names that are not there cost no listing of
// their folder each (a run over a card of thousands of tracks looked at each missing name
// with a listing of the whole upload folder).
#include "PhoneCard.h"

#include "AudioFixtures.h"
#include "Drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace BvTest;
namespace fs = std::filesystem;

namespace {

struct TMappedCard {
    TMappedCard() {
        fs::create_directories(Folder.Path("card/mobile/audio"));
        fs::create_directories(Folder.Path("pc"));
        setenv("BRISVANE_DRIVES", ("E=" + Folder.Path("card") + ":removable").c_str(), 1);
        RefreshDriveTable();
    }
    ~TMappedCard() {
        unsetenv("BRISVANE_DRIVES");
        RefreshDriveTable();
    }
    std::string Audio(const std::string& name) const {
        return Folder.Path("card/mobile/audio/" + name);
    }
    TAudioFixtureFolder Folder;
};

const std::string Upload = "E:\\mobile\\audio\\";

} // namespace

TEST(PhoneCardNames, FindsNamesOfAnotherCaseWithOneListingOfTheFolderForTheRun) {
    TMappedCard t;
    const std::string bytes(3000, 'x');
    WriteWholeFile(t.Audio("Song.MP3"), bytes);
    for (int i = 0; i < 500; ++i)
        WriteWholeFile(t.Audio("Other " + std::to_string(i) + ".mp3"), "y");
    const std::string source = t.Folder.Path("pc/song.mp3");
    WriteWholeFile(source, bytes);
    fs::last_write_time(source, fs::last_write_time(t.Audio("Song.MP3")));

    TPhoneCard card('E');
    EXPECT_TRUE(card.SameFileThere(WindowsPathOf(source), Upload + "song.mp3"));
    EXPECT_EQ(Upload + "Song.MP3", card.RealPath(Upload + "SONG.mp3"));
    EXPECT_EQ(Upload + "Other 7.mp3", card.RealPath(Upload + "other 7.MP3"));
    for (int i = 0; i < 2000; ++i) {
        const std::string missing = Upload + "New " + std::to_string(i) + ".mp3";
        ASSERT_FALSE(card.SameFileThere(WindowsPathOf(source), missing));
        ASSERT_EQ(missing, card.RealPath(missing));
    }
    // A file that comes meanwhile is found under its own name; in another case only by the
    // next run, which lists the folder anew.
    WriteWholeFile(t.Audio("Late.MP3"), bytes);
    EXPECT_EQ(Upload + "Late.MP3", card.RealPath(Upload + "Late.MP3"));
    EXPECT_EQ(Upload + "late.mp3", card.RealPath(Upload + "late.mp3"));
    EXPECT_EQ(Upload + "Late.MP3", TPhoneCard('E').RealPath(Upload + "late.mp3"));
    // Nothing of another folder is taken for the upload folder's.
    EXPECT_EQ("E:\\mobile\\song.mp3", card.RealPath("E:\\mobile\\song.mp3"));
    EXPECT_FALSE(card.SameFileThere(WindowsPathOf(source), "E:\\mobile\\song.mp3"));
}

// A card folder reached through a link is never looked into.
TEST(PhoneCardNames, LinkedFolderHoldsNothingForTheCard) {
    TMappedCard t;
    fs::create_directories(t.Folder.Path("elsewhere"));
    WriteWholeFile(t.Folder.Path("elsewhere/a.mp3"), "abc");
    fs::create_directory_symlink(t.Folder.Path("elsewhere"), t.Folder.Path("card/mobile/linked"));
    const std::string source = t.Folder.Path("pc/a.mp3");
    WriteWholeFile(source, "abc");
    fs::last_write_time(source, fs::last_write_time(t.Folder.Path("elsewhere/a.mp3")));
    TPhoneCard card('E');
    EXPECT_FALSE(card.SameFileThere(WindowsPathOf(source), "E:\\mobile\\linked\\a.mp3"));
    EXPECT_EQ("E:\\mobile\\linked\\A.mp3", card.RealPath("E:\\mobile\\linked\\A.mp3"));
}

// Whether a path lies on the card goes by its drive letter alone, in either case.
TEST(PhoneCardNames, HoldsTheFilesOfItsDriveLetterInEitherCase) {
    struct TCase {
        char Drive;
        const char* Path;
        bool Holds;
    };
    const TCase cases[] = {
        {'E', "E:\\mobile\\audio\\a.mp3", true}, {'E', "e:\\x.mp3", true},
        {'e', "E:\\x.mp3", true},                {'E', "E:", true},
        {'E', "F:\\x.mp3", false},               {'E', "C:\\music\\E.mp3", false},
        {'E', "\\\\server\\E:\\x.mp3", false},   {'E', "", false},
        {'E', "E", false},                       {'E', "1:\\x", false},
        {'?', "?:\\x", false},                   {'\0', "E:\\x", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Holds, TPhoneCard(c.Drive).Holds(c.Path)) << c.Drive << " " << c.Path;
}
