// A damaged database is never read as a smaller card without a word: the walk by the
// lengths says whether the read took the file whole and, if not, how far. The damaged files
// are made from a database this program writes, cut, zeroed, repeated or edited.
#include "DataSetRecord.h"
#include "DatabaseChecker.h"
#include "DatabaseImages.h"
#include "DbBytes.h"
#include "DbHeaderRecord.h"
#include "ReaderTestSupport.h"
#include "StringRecord.h"
#include "iTunesDB.h"

#include <gtest/gtest.h>

#include <random>

using namespace ReaderTest;

namespace {

// Three tracks in two playlists, as an update writes them.
std::string ThreeTrackDb() {
    TDatabaseSnapshot s;
    s.PhoneDrive = 'E';
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        s.Tracks.push_back({"Artist " + n, "Title " + n, "Album", "3:5", "300" + n,
                            "E:\\mobile\\audio\\t" + n + ".mp3", "128", n});
    }
    s.PlaylistNames = {"All music", "Two"};
    s.PlaylistEntries = {{"0", "1", "2"}, {"2", "0"}};
    return BuildDatabase(s);
}

// The offset of the n-th record of the tag, by the checker's walk of a whole file.
size_t RecordOffset(const std::string& db, std::string_view tag, int n) {
    for (const auto& rec : DatabaseChecker::Check(db).Records)
        if (rec.Tag == tag && n-- == 0)
            return rec.Offset;
    ADD_FAILURE() << "no record " << tag;
    return 0;
}

TDatabaseVerdict Walk(std::string_view db) {
    TScan scan;
    scan.Run(db, false);
    return scan.Result.Structure;
}

struct TCase {
    const char* Name;
    std::string Bytes;
    TDatabaseDamage Damage;
    uint64_t WholeBytes;
    int64_t TracksListed;
    int TracksWhole;
};

} // namespace

TEST(DatabaseStructure, WholeDatabaseIsWhole) {
    const std::string db = ThreeTrackDb();
    const TDatabaseVerdict v = Walk(db);
    EXPECT_TRUE(v.Whole());
    EXPECT_EQ(db.size(), v.WholeBytes);
    EXPECT_EQ(3, v.TracksListed);
    EXPECT_EQ(3, v.TracksWhole);
    // Both playlist data sets hold the two playlists.
    EXPECT_EQ(4, v.PlaylistsWhole);
    // A database without a track or a playlist is whole too.
    const TDatabaseVerdict empty = Walk(BuildDatabase(TDatabaseSnapshot{}));
    EXPECT_TRUE(empty.Whole());
    EXPECT_EQ(0, empty.TracksListed);
}

TEST(DatabaseStructure, DamagedDatabasesSayHowFarTheyRead) {
    const std::string db = ThreeTrackDb();
    const size_t header = TDbHeaderRecord::Length;
    const size_t track1 = RecordOffset(db, "tihm", 1);
    const size_t title0 = RecordOffset(db, "dohm", 0);

    std::string repeatedHeader;
    for (int i = 0; i < 5000; ++i)
        repeatedHeader += db.substr(0, header);

    // 200,000 data sets that hold nothing, behind a header that counts them.
    std::string emptySets = db.substr(0, header);
    const std::string emptySet = TDataSetRecord::Build(TDataSetRecord::Length, 1);
    for (int i = 0; i < 200000; ++i)
        emptySets += emptySet;
    Put32(emptySets, TDbHeaderRecord::Field::TotalLength, static_cast<uint32_t>(emptySets.size()));
    Put32(emptySets, TDbHeaderRecord::Field::DataSetCount, 200000);

    // The first title's length runs past its record: the scan takes the next tracks for
    // its text.
    std::string longString = db;
    Put32(longString, title0 + TStringRecord::Field::TextLength, 5000);

    // Zeros over the second track's record.
    std::string zeroed = db;
    std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(track1), 64, '\0');

    std::string trailing = db + std::string(100, 'x');

    const TCase cases[] = {
        {"empty", "", TDatabaseDamage::Empty, 0, -1, 0},
        {"4 bytes", db.substr(0, 4), TDatabaseDamage::CutShort, 0, -1, 0},
        {"100 bytes", db.substr(0, 100), TDatabaseDamage::CutShort, 0, -1, 0},
        {"1 MB of zeros", std::string(1 << 20, '\0'), TDatabaseDamage::NoHeader, 0, -1, 0},
        {"header 5000 times", repeatedHeader, TDatabaseDamage::UnexpectedRecord, header, -1, 0},
        {"200000 empty data sets", emptySets, TDatabaseDamage::CountDisagrees,
         header + TDataSetRecord::Length, -1, 0},
        {"string past its record", longString, TDatabaseDamage::BadLength, title0, 3, 0},
        {"second track zeroed", zeroed, TDatabaseDamage::UnexpectedRecord, track1, 3, 1},
        {"cut in the second track", db.substr(0, track1 + 100), TDatabaseDamage::CutShort,
         track1, 3, 1},
        {"bytes after the end", trailing, TDatabaseDamage::TrailingBytes, db.size(), 3, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDatabaseVerdict v = Walk(c.Bytes);
        EXPECT_FALSE(v.Whole());
        EXPECT_EQ(c.Damage, v.Damage);
        EXPECT_EQ(c.WholeBytes, v.WholeBytes);
        EXPECT_EQ(c.TracksListed, v.TracksListed);
        EXPECT_EQ(c.TracksWhole, v.TracksWhole);
    }
}

TEST(DatabaseStructure, EveryCutAndEveryZeroedFieldIsFound) {
    const std::string db = ThreeTrackDb();
    for (size_t cut = 0; cut < db.size(); ++cut) {
        const TDatabaseVerdict v = Walk(std::string_view(db).substr(0, cut));
        ASSERT_FALSE(v.Whole()) << cut;
        ASSERT_LE(v.WholeBytes, cut) << cut;
    }
    // Zeroing any length, count or tag of any record is found (the text bytes and the
    // unnamed fields a phone does not read may change unseen).
    for (const auto& rec : DatabaseChecker::Check(db).Records) {
        for (size_t field : {size_t{0}, size_t{4}, size_t{8}}) {
            std::string damaged = db;
            const size_t at = rec.Offset + field;
            if (DbBytes::Get32(damaged, at) == 0)
                continue;
            Put32(damaged, at, 0);
            EXPECT_FALSE(Walk(damaged).Whole()) << rec.Tag << " at " << rec.Offset << " +" << field;
        }
    }
}

TEST(DatabaseStructure, RandomDamageNeverPassesForWholeUnlessTheCheckerAgrees) {
    const std::string db = ThreeTrackDb();
    std::mt19937 rng(54);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = db;
        const size_t at = rng() % db.size();
        const size_t n = 1 + rng() % 16;
        for (size_t i = at; i < std::min(db.size(), at + n); ++i)
            damaged[i] = static_cast<char>(rng() % 3 == 0 ? 0 : rng());
        const TDatabaseVerdict v = Walk(damaged);
        // Whatever the walk calls whole, the independent checker walks whole too.
        if (v.Whole()) {
            EXPECT_TRUE(DatabaseChecker::Check(damaged).Ok()) << round;
        }
    }
}

TEST(DatabaseStructure, FingerprintFollowsTheBytes) {
    const std::string db = ThreeTrackDb();
    TScan a, b;
    a.Run(db, false);
    b.Run(db, true);
    EXPECT_EQ(a.Result.ContentHash, b.Result.ContentHash);
    // One byte changed, one byte more or less: another fingerprint.
    std::string changed = db;
    changed[db.size() / 2] ^= 1;
    for (const std::string& other : {changed, db + '\0', db.substr(0, db.size() - 1)}) {
        TScan c;
        c.Run(other, false);
        EXPECT_NE(a.Result.ContentHash, c.Result.ContentHash);
    }
    // Cut anywhere into pieces, the same bytes give the same fingerprint.
    TContentHash whole;
    whole.Add(db);
    for (size_t first : {size_t{1}, size_t{7}, size_t{8}, size_t{13}, db.size() - 3}) {
        TContentHash pieces;
        pieces.Add(std::string_view(db).substr(0, first));
        pieces.Add(std::string_view(db).substr(first, 5));
        pieces.Add(std::string_view(db).substr(std::min(db.size(), first + 5)));
        EXPECT_EQ(whole.Value(), pieces.Value()) << first;
    }
}
