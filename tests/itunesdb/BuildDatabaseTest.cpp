/*
 * Builds databases from snapshots and reads the bytes back to check them. DatabaseChecker walks
 * the records by their lengths, and U32 reads big-endian fields at fixed offsets from the records
 * it finds. JoinedRecords rebuilds the expected image from the single-record encoders, so the
 * one-pass writer can be compared byte for byte, also when it writes in pieces or over leftover
 * memory. Other tests pin down location rewriting, times, type codes, and bad numbers or too many
 * playlists being refused before any piece is handed over. Bytes 22 and 23 of each item record are
 * random per build, so comparisons first copy them from one image into the other.
 */
#include "DatabaseChecker.h"
#include "DatabaseImages.h"
#include "iTunesDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// Reads four bytes with the first as the most significant. at() throws when the offset runs past
// the end, so a wrong offset fails the test instead of reading outside the image.
uint32_t U32(std::string_view r, size_t at) {
    return (uint32_t(uint8_t(r.at(at))) << 24) | (uint32_t(uint8_t(r.at(at + 1))) << 16) |
           (uint32_t(uint8_t(r.at(at + 2))) << 8) | uint32_t(uint8_t(r.at(at + 3)));
}

// The last column, "7", is the UID, which the writer does not use; tracks are numbered by row
// instead.
TTrackRowSnapshot Row(std::string fileName, std::string time = "3:5", std::string album = "Album") {
    return {"Artist", "Title", std::move(album), std::move(time), "1000", std::move(fileName),
            "128",    "7"};
}

// Offsets of every record with this tag, as the length walk found them.
std::vector<size_t> Find(const DatabaseChecker::TResult& r, std::string_view tag) {
    // Keeps the walk's order, which is the order of the file.
    std::vector<size_t> out;
    for (const auto& rec : r.Records)
        if (rec.Tag == tag)
            out.push_back(rec.Offset);
    return out;
}

// The text of the string record of this type that follows the track at `track`.
std::string TrackString(std::string_view db, size_t track, uint32_t type) {
    size_t p = track + 244;
    for (uint32_t i = 0; i < U32(db, track + 12); ++i) {
        if (U32(db, p + 12) == type)
            return std::string(db.substr(p + 40, U32(db, p + 28)));
        p += U32(db, p + 8);
    }
    return "<none>";
}

} // namespace

// 104 header + 188 track set (96 set header + 92 track list) + twice (96 set + 92 list + 108
// playlist + 49 name for "All music" + 1048 fixed) = 3262 bytes.
TEST(BuildDatabase, EmptyTrackListAndMasterPlaylist) {
    TDatabaseSnapshot s;
    s.PlaylistNames = {"All music"};
    const std::string db = BuildDatabase(s);
    const auto check = DatabaseChecker::Check(db);
    ASSERT_TRUE(check.Ok()) << check.Error;
    const size_t playlistSet = 108 + (40 + 9) + 1048;
    EXPECT_EQ(104 + 188 + 2 * (96 + 92 + playlistSet), db.size());
    EXPECT_EQ(db.size(), U32(db, 8));
    EXPECT_EQ(188u, U32(db, 104 + 8));
    EXPECT_EQ(1u, U32(db, 104 + 12));
    EXPECT_EQ(0u, U32(db, 104 + 96 + 8)); // no tracks
    const auto sets = Find(check, "dshm");
    ASSERT_EQ(3u, sets.size());
    // The second set has type 3 and the third type 2, and what follows their 96-byte headers is
    // the same, so the checker counts every playlist twice.
    EXPECT_EQ(3u, U32(db, sets[1] + 12));
    EXPECT_EQ(2u, U32(db, sets[2] + 12));
    EXPECT_EQ(db.substr(sets[1] + 96, sets[2] - sets[1] - 96), db.substr(sets[2] + 96));
    EXPECT_EQ(1, check.Playlists / 2);
}

// Files on another drive become the phone drive plus the default upload path, keeping only the
// last name; "e:" matches drive E regardless of case and keeps its folders. Only an ".mp3"
// extension in any case gives 0x000C0000. In "C:\dir.mp3\noext" the last separator comes after the
// dot, so the file has no extension.
TEST(BuildDatabase, LocationsTimesAndTypeCodes) {
    struct TCase {
        std::string FileName, Time;
        std::string Location;
        uint32_t Ms, TypeCode;
    } cases[] = {
        {"C:\\Music\\Song.mp3", "4:07", ":mobile:audio:Song.mp3", 247000, 0x000C0000},
        {"E:\\mobile\\audio\\x.MP3", "12:3", ":mobile:audio:x.MP3", 723000, 0x000C0000},
        {"e:\\other\\y.m4a", "03:05", ":other:y.m4a", 185000, 0x00330001},
        {"D:\\a.wav", "0:0", ":mobile:audio:a.wav", 0, 0x00330001},
        {"\\\\server\\share\\z.mp3", "1:1", ":mobile:audio:z.mp3", 61000, 0x000C0000},
        {"C:\\dir.mp3\\noext", "1:59", ":mobile:audio:noext", 119000, 0x00330001},
    };
    TDatabaseSnapshot s;
    s.PhoneDrive = 'E';
    for (const auto& c : cases)
        s.Tracks.push_back(Row(c.FileName, c.Time));
    const std::string db = BuildDatabase(s);
    const auto check = DatabaseChecker::Check(db);
    ASSERT_TRUE(check.Ok()) << check.Error;
    const auto tracks = Find(check, "tihm");
    ASSERT_EQ(std::size(cases), tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(cases[i].FileName);
        EXPECT_EQ(cases[i].Location, TrackString(db, tracks[i], 2));
        // Fields by offset: ms at +40 ("12:3" = 723 s), type code at +144, row + 92 at +16, row +
        // 143 at +116, size at +36, year at +52, bit rate at +56, and genre string "Other".
        EXPECT_EQ(cases[i].Ms, U32(db, tracks[i] + 40));
        EXPECT_EQ(cases[i].TypeCode, U32(db, tracks[i] + 144));
        EXPECT_EQ(92 + i, U32(db, tracks[i] + 16)); // the UID column is not used
        EXPECT_EQ(143 + i, U32(db, tracks[i] + 116));
        EXPECT_EQ(1000u, U32(db, tracks[i] + 36));
        EXPECT_EQ(128u, U32(db, tracks[i] + 56));
        EXPECT_EQ(2005u, U32(db, tracks[i] + 52));
        EXPECT_EQ("Other", TrackString(db, tracks[i], 5));
    }
}

// "\music" lacks the closing backslash, so one is added before the file name.
TEST(BuildDatabase, UploadPathGetsItsTrailingBackslash) {
    TDatabaseSnapshot s;
    s.PhoneDrive = 'F';
    s.UploadPath = "\\music";
    s.Tracks.push_back(Row("C:\\x\\a.mp3"));
    const std::string db = BuildDatabase(s);
    const auto check = DatabaseChecker::Check(db);
    EXPECT_EQ(":music:a.mp3", TrackString(db, Find(check, "tihm").at(0), 2));
}

// An empty album drops its record, leaving 4. An all-empty row keeps only the genre: 244 + 40 + 5
// bytes of "Other".
TEST(BuildDatabase, EmptyTextsWriteNoStringRecord) {
    TDatabaseSnapshot s;
    s.Tracks.push_back(Row("E:\\a.mp3", "1:0", ""));
    s.Tracks.push_back({"", "", "", "1:0", "1", "", "1", ""});
    const std::string db = BuildDatabase(s);
    const auto check = DatabaseChecker::Check(db);
    ASSERT_TRUE(check.Ok()) << check.Error;
    const auto tracks = Find(check, "tihm");
    EXPECT_EQ(4u, U32(db, tracks[0] + 12)); // artist, title, genre, location
    EXPECT_EQ("<none>", TrackString(db, tracks[0], 3));
    EXPECT_EQ(1u, U32(db, tracks[1] + 12)); // the genre alone
    EXPECT_EQ(244u + 45, U32(db, tracks[1] + 8));
}

// Two lists in two sets give 4 playlists and 2 × (3 + 3) = 12 items. Item IDs are row + 92, so
// rows 0,1,2,2,0,2 give 92,93,94,94,92,94.
TEST(BuildDatabase, PlaylistItemsNameTracksByRow) {
    TDatabaseSnapshot s;
    for (int i = 0; i < 3; ++i)
        s.Tracks.push_back(Row("E:\\t" + std::to_string(i) + ".mp3"));
    s.PlaylistNames = {"All music", "Пятница"};
    s.PlaylistEntries = {{"0", "1", "2"}, {"2", "0", "2"}};
    const std::string db = BuildDatabase(s);
    const auto check = DatabaseChecker::Check(db);
    ASSERT_TRUE(check.Ok()) << check.Error;
    EXPECT_EQ(4, check.Playlists);
    EXPECT_EQ(12, check.Items);
    const auto lists = Find(check, "pyhm");
    ASSERT_EQ(4u, lists.size());
    const size_t second = lists[1];
    EXPECT_EQ(3u, U32(db, second + 16));
    // The name record at +108 has type 1 and its text at +40. Each 76-byte item is followed by its
    // position record, whose value at +24 runs 1,2,3 in each list.
    EXPECT_EQ(1u, U32(db, second + 108 + 12)); // the name record follows the header
    EXPECT_EQ("Пятница", db.substr(second + 108 + 40, U32(db, second + 108 + 28)));
    const auto items = Find(check, "pihm");
    const uint32_t expected[] = {92, 93, 94, 94, 92, 94};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(expected[i], U32(db, items[i] + 24));
        EXPECT_EQ(i % 3 + 1, U32(db, items[i] + 76 + 24)); // position counted from 1
    }
}

// Times need digits on both sides of ':'; sizes, bit rates and entries must be numbers, or
// EConvertError is thrown. 101 playlists are accepted, and 102 throw EiTunesDBError.
TEST(BuildDatabase, BadDataIsRefusedWhole) {
    const auto build = [](auto edit) {
        TDatabaseSnapshot s;
        s.Tracks.push_back(Row("E:\\a.mp3"));
        s.PlaylistNames = {"All music"};
        s.PlaylistEntries = {{"0"}};
        edit(s);
        return BuildDatabase(s);
    };
    for (const char* time : {"", "305", ":5", "a:5", "3:x", "3:"})
        EXPECT_THROW(build([&](TDatabaseSnapshot& s) { s.Tracks[0].Time = time; }), EConvertError)
            << time;
    EXPECT_THROW(build([](TDatabaseSnapshot& s) { s.Tracks[0].Size = "12k"; }), EConvertError);
    EXPECT_THROW(build([](TDatabaseSnapshot& s) { s.Tracks[0].BitRate = ""; }), EConvertError);
    EXPECT_THROW(build([](TDatabaseSnapshot& s) { s.PlaylistEntries[0][0] = " "; }), EConvertError);
    EXPECT_NO_THROW(build([](TDatabaseSnapshot& s) { s.PlaylistNames.resize(101, "p"); }));
    EXPECT_THROW(build([](TDatabaseSnapshot& s) { s.PlaylistNames.resize(102, "p"); }),
                 EiTunesDBError);
}

// The size is written as an unsigned 32-bit field, so 0 to 4294967295 fit. Negative or larger
// values are refused with EiTunesDBError, and text that is no number throws EConvertError from
// TrackSizeFits itself.
TEST(BuildDatabase, SizeFieldIsUnsignedUpToFourGibibytes) {
    struct Case {
        const char* size;
        uint32_t written;
    } fitting[] = {
        {"0", 0u},
        {"2147483647", 0x7FFFFFFFu},
        {"2147483648", 0x80000000u}, // 2 GiB, once refused as too large for a signed field
        {"3000000000", 3000000000u},
        {"4294967295", 0xFFFFFFFFu},
    };
    for (const Case& c : fitting) {
        TDatabaseSnapshot s;
        s.Tracks.push_back(Row("E:\\big.mp3"));
        s.Tracks[0].Size = c.size;
        s.PlaylistNames = {"All music"};
        s.PlaylistEntries = {{"0"}};
        EXPECT_TRUE(TrackSizeFits(c.size)) << c.size;
        std::string db;
        ASSERT_NO_THROW(db = BuildDatabase(s)) << c.size;
        const auto check = DatabaseChecker::Check(db);
        ASSERT_TRUE(check.Ok()) << check.Error;
        EXPECT_EQ(c.written, U32(db, Find(check, "tihm")[0] + 36)) << c.size;
    }
    for (const char* size : {"4294967296", "-1", "10000000000"}) {
        EXPECT_FALSE(TrackSizeFits(size)) << size;
        TDatabaseSnapshot s;
        s.Tracks.push_back(Row("E:\\big.mp3"));
        s.Tracks[0].Size = size;
        EXPECT_THROW(BuildDatabase(s), EiTunesDBError) << size;
    }
    EXPECT_THROW(TrackSizeFits("12k"), EConvertError);
}

// Only the two characters after ':' are read as seconds, so "3:059" reads "05" and gives 185 s.
TEST(BuildDatabase, SecondsTakeAtMostTwoCharacters) {
    EXPECT_EQ(185000, TimeTextToMs("3:05"));
    EXPECT_EQ(185000, TimeTextToMs("3:059")); // the third character is not read
    EXPECT_EQ(185000, TimeTextToMs("3:5"));
    EXPECT_EQ(3600000, TimeTextToMs("60:0"));
}

namespace {

// The image joined record by record from the encoders, in the order the file holds
// them: what the one-pass writer must come to. The random bytes of every item are
// taken from `built`, whose items stand at the same offsets when the two agree.
std::string JoinedRecords(const TDatabaseSnapshot& s, std::string_view built) {
    // For each row, string records come in the order artist (4), title (1), album (3), genre (5)
    // "Other", skipping empty texts, and then the location (2) if there is a file name.
    std::string tracks;
    for (size_t r = 0; r < s.Tracks.size(); ++r) {
        const TTrackRowSnapshot& row = s.Tracks[r];
        std::string strings;
        int count = 0;
        for (const auto& [type, text] : {std::pair<int, std::string>{4, row.Artist},
                                         {1, row.Title},
                                         {3, row.Album},
                                         {5, "Other"}}) {
            if (!text.empty()) {
                strings += BuildStringRecord(type, text);
                ++count;
            }
        }
        const auto lower = [](std::string t) {
            for (char& c : t)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return t;
        };
        uint32_t typeCode = 0x00330001;
        if (!row.FileName.empty()) {
            // The last of '.', '\' or ':' is found, so a dot counts as an extension only after the
            // last separator. In "C:dir:f.mp3.bak" the extension is ".bak".
            const size_t dot = row.FileName.find_last_of(".\\:");
            if (dot != std::string::npos && lower(row.FileName.substr(dot)) == ".mp3")
                typeCode = 0x000C0000;
            const std::string drive = std::string(1, s.PhoneDrive) + ":";
            // The row's own drive is its first two characters, only when the second is ':'. Both
            // sides are lower-cased, so "e:" matches PhoneDrive 'E'.
            const std::string own =
                row.FileName.size() >= 2 && row.FileName[1] == ':' ? row.FileName.substr(0, 2) : "";
            std::string location = row.FileName;
            // Off the phone: drive + upload path with a closing backslash + the text after the
            // last '\' or ':'. "d.mp3" has neither and is kept whole.
            if (lower(own) != lower(drive)) {
                std::string upload = s.UploadPath;
                if (upload.empty() || upload.back() != '\\')
                    upload += '\\';
                const size_t name = row.FileName.find_last_of("\\:");
                location =
                    drive + upload +
                    (name == std::string::npos ? row.FileName : row.FileName.substr(name + 1));
            }
            strings += BuildStringRecord(2, location);
            ++count;
        }
        // Minutes times 60 plus at most two second characters, times 1000, worked in 64 bits:
        // "4:07" gives 247000.
        const int64_t ms = (int64_t{StrToInt(row.Time.substr(0, row.Time.find(':')))} * 60 +
                            StrToInt(row.Time.substr(row.Time.find(':') + 1, 2))) *
                           1000;
        // The track length covers its 244-byte header and its strings; its two numbers are row +
        // 92 and row + 143.
        tracks += BuildTrackRecord(static_cast<int32_t>(244 + strings.size()), count,
                                   static_cast<int32_t>(r + 92),
                                   static_cast<uint32_t>(StrToInt64(row.Size)),
                                   static_cast<int32_t>(ms), 2005, StrToInt(row.BitRate), 44100,
                                   static_cast<int32_t>(r + 143), typeCode) +
                  strings;
    }
    // Each playlist is 108 header + name + 1048 fixed + items. Each item is followed by its
    // position counted from 1, and playlists past the entry lists get no items.
    std::string list = BuildPlaylistListRecord(static_cast<int32_t>(s.PlaylistNames.size()));
    for (size_t p = 0; p < s.PlaylistNames.size(); ++p) {
        const std::vector<std::string> none;
        const auto& entries = p < s.PlaylistEntries.size() ? s.PlaylistEntries[p] : none;
        std::string items;
        for (size_t j = 0; j < entries.size(); ++j)
            items += BuildPlaylistItemRecord(StrToInt(entries[j]) + 92) +
                     BuildPositionRecord(static_cast<int32_t>(j + 1));
        const std::string name = BuildStringRecord(1, s.PlaylistNames[p]);
        list += BuildPlaylistRecord(static_cast<int32_t>(108 + name.size() + 1048 + items.size()),
                                    static_cast<int32_t>(entries.size()), 0) +
                name + BuildPlaylistFixedRecords() + items;
    }
    const auto n = [](size_t v) { return static_cast<int32_t>(v); };
    // The track set covers itself (96), the track list (92) and the tracks. The same playlist list
    // follows in a type-3 set and then a type-2 set, and the 104-byte header covers the whole
    // body.
    std::string body = BuildDataSetRecord(n(tracks.size() + 96 + 92), 1) +
                       BuildTrackListRecord(n(s.Tracks.size())) + tracks +
                       BuildDataSetRecord(n(list.size() + 96), 3) + list +
                       BuildDataSetRecord(n(list.size() + 96), 2) + list;
    std::string db = BuildDbHeaderRecord(n(body.size() + 104)) + body;
    // Random item bytes are copied only when the sizes agree; otherwise the items stand at other
    // offsets and the size assertion fails anyway.
    if (db.size() == built.size())
        for (const size_t item : Find(DatabaseChecker::Check(db), "pihm"))
            db.replace(item + 22, 2, built.substr(item + 22, 2));
    return db;
}

} // namespace

// The writer sizes the file first and then writes every record in its place: for
// every kind of location, text and playlist it must come to the same bytes as the
// records built one by one and joined.
TEST(BuildDatabase, OnePassImageEqualsTheRecordsJoined) {
    // Cases reach every location branch: drive letters of either case, paths with no drive or no
    // separator, a bare "E:" or ":", a 70000-byte path, multibyte texts, and a drive byte '\xC3'.
    // In "\xC3\xA9:" the second byte is not ':', so that path has no drive of its own.
    const auto row = [](std::string artist, std::string fileName) {
        return TTrackRowSnapshot{std::move(artist),   "Title", "Album", "4:07", "123456",
                                 std::move(fileName), "192",   "0"};
    };
    struct TCase {
        const char* Name;
        char Drive;
        std::string Upload;
        TTrackRows Tracks;
    } cases[] = {
        {"no tracks", 'E', "\\mobile\\audio\\", {}},
        {"on the phone in either case",
         'E',
         "\\mobile\\audio\\",
         {row("A", "E:\\mobile\\audio\\a.mp3"), row("B", "e:\\x\\b.Mp3"), row("", "E:")}},
        {"off the phone",
         'e',
         "\\up",
         {row("Ärzte", "C:\\Music\\Ärzte.mp3"), row("C", "\\\\server\\share\\c.m4a"),
          row("D", "d.mp3"), row("E", "x"), row("F", "C:dir:f.mp3.bak")}},
        {"texts of every length",
         'F',
         "",
         {row(std::string(300, 'a'), "F:\\" + std::string(70000, 'b') + ".mp3"),
          row("日本語", "F:\\日本.mp3"),
          {"", "", "", "0:0", "0", "", "0", ""}}},
        {"drive letters that are no letters",
         '\xC3',
         "\\up\\",
         {row("G", "\xC3:\\a.mp3"), row("H", "\xC3\xA9:\\b.mp3"), row("I", ":")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDatabaseSnapshot s;
        s.PhoneDrive = c.Drive;
        s.UploadPath = c.Upload;
        s.Tracks = c.Tracks;
        // The empty-named second list holds row 0 twice, the third has no entry list, and the
        // master lists every row.
        s.PlaylistNames = {"All music", "", "Пятница"};
        s.PlaylistEntries = {{}, {"0", "0"}};
        for (size_t r = 0; r < s.Tracks.size(); ++r)
            s.PlaylistEntries[0].push_back(std::to_string(r));
        const std::string built = BuildDatabase(s);
        const std::string joined = JoinedRecords(s, built);
        ASSERT_EQ(joined.size(), built.size());
        EXPECT_TRUE(joined == built);
    }
}

// An update writes the image into memory that is not cleared first, which may hold what an
// earlier buffer left there: every byte is written, so it comes out the same as the image
// built into zeros, but for the items' random bytes.
TEST(BuildDatabase, UpdateImageEqualsTheImageBuiltIntoZeros) {
    TDatabaseSnapshot s;
    s.PhoneDrive = 'E';
    s.UploadPath = "\\mobile\\audio";
    s.Tracks = {Row("E:\\mobile\\audio\\a.mp3"),
                Row("C:\\Music\\Ärzte.m4a", "12:3", ""),
                {"", "", "", "0:0", "0", "", "0", ""}};
    s.PlaylistNames = {"All music", "Пятница", ""};
    s.PlaylistEntries = {{"0", "1", "2"}, {"2", "0", "2"}};
    // The snapshot has 3 + 3 entries written in two sets, which gives 12 items.
    const std::string zeros = BuildDatabase(s);
    const auto items = Find(DatabaseChecker::Check(zeros), "pihm");
    ASSERT_EQ(12u, items.size());
    // Puts the zero-built random bytes into an image, so only the bytes the writer must decide are
    // compared.
    auto withZerosRandom = [&](std::string built) {
        for (const size_t item : items)
            built.replace(item + 22, 2, zeros.substr(item + 22, 2));
        return built;
    };
    // Into memory that holds leftovers of every kind.
    const TDatabaseImageWriter writer(s);
    ASSERT_EQ(zeros.size(), writer.Size());
    // Any byte the writer skipped would keep its fill byte and differ from the image built into
    // zeros.
    for (const char leftover : {'\xAA', '\xFF', '\x01'}) {
        std::string built(writer.Size(), leftover);
        writer.WriteInto(built.data());
        EXPECT_TRUE(withZerosRandom(built) == zeros) << int(leftover);
    }
    // And the whole image at once, as an update builds it.
    const TLargeBuffer image = BuildDatabaseImage(s);
    ASSERT_EQ(zeros.size(), image.Size());
    EXPECT_TRUE(withZerosRandom(std::string(image.View())) == zeros);
}

// The build reads a row's plain numbers itself: every other form must still be read,
// or refused, exactly as StrToInt and StrToInt64 read it.
TEST(BuildDatabase, RowNumbersReadAsTheConversionsReadThem) {
    const char* texts[] = {
        "128",  "0",    "999999999",  "1000000000",  "2147483647", "2147483648", "0000000000128",
        " 128", "+128", "-128",       "$80",         "0x80",       "12k",        "",
        " ",    "1 2",  "4294967295", "-2147483648", "$FFFFFFFF"};
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        TDatabaseSnapshot s;
        s.Tracks.push_back(Row("E:\\a.mp3"));
        s.Tracks[0].BitRate = text;
        s.PlaylistNames = {"All music"};
        int32_t bitRate = 0;
        if (TryStrToInt(text, bitRate)) {
            const std::string db = BuildDatabase(s);
            EXPECT_EQ(static_cast<uint32_t>(bitRate), U32(db, 104 + 96 + 92 + 56));
        } else {
            EXPECT_THROW(BuildDatabase(s), EConvertError);
        }
        s.Tracks[0].BitRate = "128";
        s.Tracks[0].Size = text;
        int64_t size = 0;
        if (!TryStrToInt64(text, size))
            EXPECT_THROW(BuildDatabase(s), EConvertError);
        else if (size < 0 || size > 0xFFFFFFFFll)
            EXPECT_THROW(BuildDatabase(s), EiTunesDBError);
        else
            EXPECT_EQ(static_cast<uint32_t>(size), U32(BuildDatabase(s), 104 + 96 + 92 + 36));
        s.Tracks[0].Size = "1000";
        s.PlaylistEntries = {{text}};
        int32_t row = 0;
        if (TryStrToInt(text, row))
            EXPECT_NO_THROW(BuildDatabase(s));
        else
            EXPECT_THROW(BuildDatabase(s), EConvertError);
    }
}

// Written piece by piece, the image comes out as it does whole, whatever the size of the
// pieces: a record is never split wrongly, one longer than a piece goes in a piece of its
// own, and both playlist sets carry the same random item bytes.
TEST(BuildDatabase, ImageWrittenInPiecesEqualsTheWholeImage) {
    // Four rows, one with a 70000-byte location, and a 5000-byte playlist name. The third list has
    // 600 entries, so each set holds 4 + 3 + 600 = 607 items.
    TDatabaseSnapshot s;
    s.UploadPath = "\\up";
    s.Tracks = {Row("E:\\mobile\\audio\\a.mp3"),
                Row("C:\\" + std::string(70000, 'b') + ".mp3"),
                Row("C:\\Music\\Ärzte.m4a", "12:3", ""),
                {"", "", "", "0:0", "0", "", "0", ""}};
    s.PlaylistNames = {"All music", "Пятница", "", std::string(5000, 'p')};
    s.PlaylistEntries = {{"0", "1", "2", "3"}, {"2", "0", "2"}, {}};
    for (int i = 0; i < 600; ++i)
        s.PlaylistEntries[2].push_back(std::to_string(i % 4));
    const TDatabaseImageWriter writer(s);
    std::string whole(writer.Size(), '\xAA');
    writer.WriteInto(whole.data());
    const auto check = DatabaseChecker::Check(whole);
    ASSERT_TRUE(check.Ok()) << check.Error;
    EXPECT_EQ(4, check.Tracks);
    const auto items = Find(check, "pihm");
    ASSERT_EQ(2u * 607, items.size());
    // Both playlist sets must carry the same random item bytes, item i against item i + 607.
    for (size_t i = 0; i < 607; ++i)
        EXPECT_EQ(whole.substr(items[i] + 22, 2), whole.substr(items[i + 607] + 22, 2)) << i;

    // Built anew, the image differs in the random bytes alone.
    std::string built = BuildDatabase(s);
    ASSERT_EQ(whole.size(), built.size());
    for (const size_t item : items)
        built.replace(item + 22, 2, whole.substr(item + 22, 2));
    EXPECT_TRUE(built == whole);

    // The longest record: the track with the long location and its strings.
    size_t longest = 0;
    // The track length at +8 covers its strings, so the longest record is over 70000 bytes and
    // larger than several of the piece sizes.
    for (const size_t track : Find(check, "tihm"))
        longest = std::max<size_t>(longest, U32(whole, track + 8));
    ASSERT_GT(longest, 70000u);
    for (const size_t pieceSize :
         {size_t{1}, size_t{120}, size_t{4096}, size_t{70000}, size_t{1} << 20, ImagePieceSize}) {
        SCOPED_TRACE(pieceSize);
        std::string joined;
        size_t pieces = 0;
        writer.Write(
            [&](std::string_view piece) {
                ++pieces;
                EXPECT_FALSE(piece.empty());
                // A piece is never empty and never longer than the larger of the piece size and
                // the longest record, since a record is not split. With size 1, for example, each
                // record is a piece of its own.
                EXPECT_LE(piece.size(), std::max(pieceSize, longest));
                joined += piece;
            },
            pieceSize);
        EXPECT_TRUE(joined == whole);
        // Each piece is at most max(pieceSize, longest) bytes, so at least whole.size() / that
        // many pieces are needed.
        EXPECT_GE(pieces, whole.size() / std::max(pieceSize, longest));
    }
}

// Whatever the data is refused for is found before the first piece is handed over, so a
// file written from the pieces is never begun.
TEST(BuildDatabase, RefusedDataHandsOverNoPiece) {
    // Each bad value sits at the last track or the last entry of the last list, at the very end of
    // the data, so the writer must check everything before handing over its first piece.
    struct TCase {
        const char* Name;
        std::function<void(TDatabaseSnapshot&)> Edit;
        bool Convert; // EConvertError, or else EiTunesDBError
    } cases[] = {
        {"time of the last track", [](auto& s) { s.Tracks.back().Time = "3:x"; }, true},
        {"size that is no number", [](auto& s) { s.Tracks.back().Size = "12k"; }, true},
        {"size too large", [](auto& s) { s.Tracks.back().Size = "4294967296"; }, false},
        {"bit rate", [](auto& s) { s.Tracks.back().BitRate = ""; }, true},
        {"last entry of the last list", [](auto& s) { s.PlaylistEntries.back().back() = " "; },
         true},
        {"too many playlists", [](auto& s) { s.PlaylistNames.resize(102, "p"); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDatabaseSnapshot s;
        for (int i = 0; i < 300; ++i)
            s.Tracks.push_back(Row("E:\\t" + std::to_string(i) + ".mp3"));
        s.PlaylistNames = {"All music", "Last"};
        s.PlaylistEntries = {{"0", "1"}, std::vector<std::string>(300, "1")};
        c.Edit(s);
        size_t pieces = 0;
        const auto write = [&] { WriteDatabaseImage(s, [&](std::string_view) { ++pieces; }); };
        if (c.Convert)
            EXPECT_THROW(write(), EConvertError);
        else
            EXPECT_THROW(write(), EiTunesDBError);
        EXPECT_EQ(0u, pieces);
    }
}
