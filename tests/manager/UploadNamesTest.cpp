/*
 * Checks how names for the card's files are built, and the log's line form. MakeUploadName expands
 * a rename template from one row's fields and then sanitizes the result; ExpandRenameTemplate does
 * the expansion alone. TUploadNamer gives each row a name no earlier row of the run holds.
 * MasterPlaylistPositions turns the master playlist's entries into a position for each row, which
 * UploadNameFieldsOf copies into the fields for "<#>". FormatLogLine and TManagerLog give the
 * "(h:mm) text" form and pass each line to a sink.
 */
#include "CardNames.h"
#include "ManagerLog.h"

#include <gtest/gtest.h>

namespace {

// The folder "x.y" holds a dot, yet "<ext>" gives ".MP3" with its case kept, so the extension
// comes from the file's own name only.
TUploadNameFields Row() {
    return {.Artist = "A",
            .Title = "T",
            .Album = "Al",
            .Time = "3:5",
            .Size = "10000",
            .FileName = "C:\\music\\x.y\\song.MP3",
            .BitRate = "128",
            .MasterPosition = 4};
}

} // namespace

// Placeholders match whatever their case, "<bitrate>" adds the unit passed in, "<#>" is
// MasterPosition, and no extension is added unless the template asks for one. An unknown or
// unclosed placeholder stays as text, and sanitizing then turns its angle brackets into spaces:
// "<unknown><title" gives " unknown  title".
TEST(UploadNames, TemplateExpansion) {
    struct Case {
        const char* renameTemplate;
        const char* name;
    } cases[] = {
        {"<artist> - <title> [<time>]<ext>", "A - T [03.05].MP3"},
        {"<ARTIST> - <Album> - <title><ext>", "A - Al - T.MP3"},
        {"<artist> - <title> (<bitrate>) <ext>", "A - T (128 kbps) .MP3"},
        {"<#> - <title><ext>", "4 - T.MP3"},
        {"<size><ext>", "10000.MP3"},
        {"<title>", "T"},
        {"<unknown><title", " unknown  title"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, MakeUploadName(c.renameTemplate, Row(), "kbps")) << c.renameTemplate;
}

// Every form of minutes and seconds comes out as "mm.ss": "3:5" pads both parts, trailing junk
// after the seconds is dropped, and "2:65" carries 60 seconds into a minute to give 03.05.
TEST(UploadNames, TimeFormsAndValuesAreNotExpandedAgain) {
    TUploadNameFields f = Row();
    for (const char* time : {"3:5", "03:05", "3:05x", "2:65"}) {
        f.Time = time;
        EXPECT_EQ("03.05", MakeUploadName("<time>", f, "kbps")) << time;
    }
    // An unreadable time gives "00.00", and minutes are not cut to two digits: "125:0" gives
    // "125.00".
    f.Time = "bad";
    EXPECT_EQ("00.00", MakeUploadName("<time>", f, "kbps"));
    f.Time = "125:0";
    EXPECT_EQ("125.00", MakeUploadName("<time>", f, "kbps"));
    // A tag that happens to hold a placeholder stays as it is.
    f.Artist = "<title><ext>";
    f.Title = "<album>";
    // Field values go in once and are not scanned again, so a tag that holds "<title>" stays
    // literal.
    EXPECT_EQ("<title><ext> - <album>", ExpandRenameTemplate("<artist> - <title>", f, "kbps"));
    // The dot in the folder "music.d" is not taken for an extension: a name whose last part has no
    // dot gives an empty "<ext>".
    f.FileName = "C:\\music.d\\noext";
    EXPECT_EQ("", ExpandRenameTemplate("<ext>", f, "kbps"));
}

TEST(UploadNames, SanitizeForTheCard) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a/b|c\\d*e?f>g<h", "a b c d e f g h"},
        {"Title: Sub", "Title. Sub"},
        {"say \"hi\".mp3", "say  hi .mp3"},
        {std::string("tab\there\x01.mp3"), "tab here .mp3"},
        {"ends with dots...  ", "ends with dots"},
        {"", "_"},
        {" . ", "_"},
        {"Привет: мир.mp3", "Привет. мир.mp3"},
        // A source's own name, with its colon and backslash escaped in the path.
        {"Live\xEF\x9C\xBA at home.mp3", "Live. at home.mp3"},
        {"AC\xEF\x9D\x9C"
         "DC.mp3",
         "AC DC.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, SanitizeFileName(c.in)) << c.in;
}

// 200 two-byte characters plus ".mp3" make 404 bytes. The name must shrink to 255 bytes or fewer
// while keeping its extension, and the title part must keep an even byte count: with 251 bytes
// free, a cut at whole characters keeps 250.
TEST(UploadNames, LongNamesKeepTheirExtensionAndWholeCharacters) {
    std::string title;
    for (int i = 0; i < 200; ++i)
        title += "ж"; // two bytes each
    std::string name = SanitizeFileName(title + ".mp3");
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(".mp3", name.substr(name.size() - 4));
    EXPECT_EQ(0u, (name.size() - 4) % 2); // no character cut in half
}

// A name already claimed gets " (n)" before its extension. Names are compared regardless of case,
// so "a - t.MP3" gets "(3)" and keeps its own case. A name with no extension gets its number at
// the end.
TEST(UploadNames, OneRunNeverGivesTwoRowsTheSameName) {
    TUploadNamer namer;
    EXPECT_EQ("A - T.mp3", namer.Claim("A - T.mp3"));
    EXPECT_EQ("A - T (2).mp3", namer.Claim("A - T.mp3"));
    EXPECT_EQ("a - t (3).MP3", namer.Claim("a - t.MP3"));
    EXPECT_EQ("A - T (2)", namer.Claim("A - T (2)").substr(0, 9));
    EXPECT_EQ("noext", namer.Claim("noext"));
    EXPECT_EQ("noext (2)", namer.Claim("noext"));
    // Whether a name is taken, as the card's file system compares names.
    EXPECT_TRUE(namer.IsClaimed("a - t (2).MP3"));
    EXPECT_FALSE(namer.IsClaimed("A - T (4).mp3"));
    // Reset forgets every claim, so the first name is handed out as it is once more.
    namer.Reset();
    EXPECT_FALSE(namer.IsClaimed("A - T.mp3"));
    EXPECT_EQ("A - T.mp3", namer.Claim("A - T.mp3"));
}

// Positions count from 1, and a row the list lacks gets 0: with {"7","3","0"}, row 7 is at 1, row
// 3 at 2, row 0 at 3, and row 5 at 0.
TEST(UploadNames, MasterPlaylistPosition) {
    TStringList master{"7", "3", "0"};
    const std::vector<int> positions = MasterPlaylistPositions(master, 8);
    EXPECT_EQ(2, positions[3]);
    EXPECT_EQ(3, positions[0]);
    EXPECT_EQ(0, positions[5]);
    EXPECT_EQ(1, positions[7]);
}

// The positions of every row, found at once, are those the playlist's own search finds for
// each row: the first entry that reads as the row's number, whatever else the list holds.
TEST(UploadNames, MasterPlaylistPositionsAreThoseTheSearchFinds) {
    // The cases cover a repeated entry (the first one counts), padded or signed forms of a number
    // ("05", " 5", "+0"), which do not match because IndexOf compares texts, entries past the
    // rows, and an empty text.
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"2", "2", "0"},
        {"05", "5", " 5", "5 ", "-1", "x", "5"},
        {"12", "1", "20", "3", "1"},
        {"9", "99", "100", "4"}, // rows past the table
        {"", "0", "00", "+0"},
    };
    const int rows = 10;
    for (const std::vector<std::string>& entries : lists) {
        TStringList master;
        for (const std::string& e : entries)
            master.Add(e);
        const std::vector<int> positions = MasterPlaylistPositions(master, rows);
        ASSERT_EQ(static_cast<size_t>(rows), positions.size());
        // IndexOf gives -1 for an entry it cannot find, so adding 1 turns a missing row into
        // position 0.
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(master.IndexOf(IntToStr(row)) + 1, positions[static_cast<size_t>(row)])
                << "row " << row << " of " << ::testing::PrintToString(entries);
    }
    // With zero rows the result is empty, whatever the list holds.
    EXPECT_TRUE(MasterPlaylistPositions(TStringList{"0"}, 0).empty());
}

// Row 1 holds the extension ".Mp3" and the time "4:2". With master {"1","0"}, row 1 is at position
// 1 and row 0 at position 2, and asking for row 2 of a two-row holder throws EListError.
TEST(UploadNames, FieldsOfATrackRow) {
    TBvMultiStringHolder tracks{"Artist", "Title",    "Album",   "Time",
                                "Size",   "FileName", "BitRate", "UID"};
    for (const char* column :
         {"Artist", "Title", "Album", "Time", "Size", "FileName", "BitRate", "UID"}) {
        tracks.StringsByName(column).Add(std::string("0") + column);
        tracks.StringsByName(column).Add(std::string("1") + column);
    }
    tracks.StringsByName("FileName").Put(1, "C:\\m\\b.Mp3");
    tracks.StringsByName("Time").Put(1, "4:2");
    TStringList master{"1", "0"};
    const std::vector<int> positions = MasterPlaylistPositions(master, 2);
    TUploadNameFields f = UploadNameFieldsOf(tracks, 1, positions);
    EXPECT_EQ("1Artist", f.Artist);
    EXPECT_EQ(1, f.MasterPosition);
    EXPECT_EQ("1 - 1Artist - 1Album - 1Title (1BitRate kbps) 04.02 1Size.Mp3",
              MakeUploadName("<#> - <artist> - <album> - <title> (<bitrate>) <time> <size><ext>", f,
                             "kbps"));
    EXPECT_EQ(2, UploadNameFieldsOf(tracks, 0, positions).MasterPosition);
    EXPECT_THROW(UploadNameFieldsOf(tracks, 2, positions), EListError);
}

TEST(ManagerLog, LineFormAndSink) {
    // The hour has no padding and the minute has two digits. The text goes in as it is, so a "%s"
    // is not read as a format.
    EXPECT_EQ("(9:05) Mobile updated!", FormatLogLine(9, 5, "Mobile updated!"));
    EXPECT_EQ("(23:59) x", FormatLogLine(23, 59, "x"));
    EXPECT_EQ("(0:00) %s", FormatLogLine(0, 0, "%s"));
    std::vector<std::string> lines;
    TManagerLog log([&](const std::string& line) { lines.push_back(line); });
    // AddLog stamps the current time, so only the line's shape is checked: it starts with "(" and
    // ends with ") hello".
    log.AddLog("hello");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ('(', lines[0].front());
    EXPECT_EQ(") hello", lines[0].substr(lines[0].find(')')));
    TManagerLog silent;
    silent.AddLog("nobody listens"); // no sink: nothing happens
}
