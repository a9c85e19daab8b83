/*
 * Maps drive E to a temporary card folder through BRISVANE_DRIVES and checks that a mapped drive's
 * space is sane and letter-case blind, that unmapped or malformed letters give -1, and that a card
 * whose folder is removed gives -1 too.
 */
#include "PhoneCard.h"
#include "AudioFixtures.h"
#include "Drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(DriveSpace, MeasuresMappedDrivesAndRefusesOthers) {
    BvTest::TAudioFixtureFolder card;
    setenv("BRISVANE_DRIVES", ("E=" + card.Path() + ":removable").c_str(), 1);
    RefreshDriveTable();
    int64_t free = DriveFreeSpace('E');
    int64_t total = DriveTotalSpace('E');
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    EXPECT_LE(free, total);
    EXPECT_EQ(total, DriveTotalSpace('e'));
    // Drive C is measured even though the variable maps only E.
    EXPECT_GT(DriveTotalSpace('C'), 0);
    for (char letter : {'Q', '1', '\0', ':'}) {
        EXPECT_EQ(-1, DriveFreeSpace(letter)) << letter;
        EXPECT_EQ(-1, DriveTotalSpace(letter)) << letter;
    }
    // A card whose folder has gone is not ready.
    std::filesystem::remove(card.Path());
    EXPECT_EQ(-1, DriveFreeSpace('E'));
    unsetenv("BRISVANE_DRIVES");
    RefreshDriveTable();
}
