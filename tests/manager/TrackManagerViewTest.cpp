/*
 * Tests of the track view and the list view beneath it. Each fixture test adds rows through the
 * fixture, shows a playlist, acts through the manager's handlers, then checks the view's lines,
 * the playlists' entries, the table's columns and the questions and warnings recorded in Ui. A
 * view line holds its entry index, table row and row serial, and its text is made from the current
 * template. Remove on a user playlist only drops entries. Remove on the master list deletes rows,
 * asking first when a row's file is on the card. The last tests compare DropRows with SetLines,
 * and TLineSelection with a std::set.
 */
#include "ListsTestSupport.h"

#include <algorithm>
#include <random>
#include <set>

using BvTest::StringVec;
using TrackView = BvTest::TListsFixture;

TEST_F(TrackView, LinesFollowTheTemplateAndRememberTheirRows) {
    struct TCase {
        std::string Template;
        std::string FirstLine;
        int Lines; // a bad time only hides its row where the time is shown
    };
    const TCase cases[] = {
        {"<artist> - <title> (<time>)", "Abba - Waterloo (03:05)", 2},
        {"<ARTIST> - <Album> - <title> (<time>)", "Abba - Gold - Waterloo (03:05)", 2},
        {"<bitrate>", "128 kbps", 3},
        {"<filename>", "C:\\music\\0", 3}, // without the file's own extension
        {"<title> [<size>]", "Waterloo [4000]", 3},
    };
    // Times are shown as two-digit minutes and seconds: "3:5" becomes "03:05". With a <time>
    // template the row with "305" gets no line, so only 2 of the 3 rows are shown.
    AddRow("Abba", "Waterloo", "Gold", "3:5");
    AddRow("Bad", "Time", "Al", "305"); // no ':' - cannot be shown
    // Seconds past 59 carry into the minutes: "0:75" is 75 seconds and is shown as "01:15".
    AddRow("Cher", "Believe", "Al", "0:75");
    for (const TCase& c : cases) {
        M->Options.comboShowTracksAs = c.Template;
        Show(0);
        ASSERT_EQ(c.Lines, M->BvPlaylist.Count()) << c.Template;
        EXPECT_EQ(c.FirstLine, M->BvPlaylist.Lines[0].Text) << c.Template;
    }
    M->Options.comboShowTracksAs = "<artist> (<time>)";
    Show(0);
    EXPECT_EQ((StringVec{"Abba (03:05)", "Cher (01:15)"}), Texts(M->BvPlaylist));
    // The line after the skipped row still names its own entry and row.
    EXPECT_EQ(2, M->BvPlaylist.Lines[1].Entry);
    // Entry and row are both 2 because the master list here holds the rows in order, so entry 2
    // names row 2.
    EXPECT_EQ(2, M->BvPlaylist.Lines[1].Row);
    // The entry of the row that cannot be shown stays.
    EXPECT_EQ((StringVec{"0", "1", "2"}), Entries(0));
}

// The view keeps rows and serials, not a second copy of the list's text: each line shows
// its own track as the track is now, found by its serial after the rows moved, in the
// template of the moment.
TEST_F(TrackView, LinesKeepNoTextAndShowTheirOwnTracks) {
    M->Options.comboShowTracksAs = "<artist> - <title>";
    AddRow("Abba", "Waterloo");
    AddRow("Cher", "Believe");
    AddRow("Sade", "Smooth");
    Show(0);
    // The line store holds no text characters of its own; Texts() below builds each line's text
    // from the track it points to.
    EXPECT_TRUE(M->BvPlaylist.Lines.Texts().Chars().empty());
    EXPECT_EQ((StringVec{"Abba - Waterloo", "Cher - Believe", "Sade - Smooth"}),
              Texts(M->BvPlaylist));
    // Rows that changed places under lines not made again: each line still shows its track.
    M->Model.ExchangeTracks(0, 2);
    // Rows 0 and 2 swapped without a refresh, yet each line finds its track again by serial, so
    // the texts keep their old order.
    EXPECT_EQ((StringVec{"Abba - Waterloo", "Cher - Believe", "Sade - Smooth"}),
              Texts(M->BvPlaylist));
    TrackColumn(M->Model.TrackListHolder, TTrackColumn::Title).Put(1, "Strong");
    M->Options.comboShowTracksAs = "<title>";
    EXPECT_EQ((StringVec{"Waterloo", "Strong", "Smooth"}), Texts(M->BvPlaylist));
    // A track that is gone shows nothing until the lines are made again.
    M->Model.DeleteTracks({false, true, false});
    // The deleted track's serial matches no row any more, so its line shows an empty text until
    // the next refresh.
    EXPECT_EQ((StringVec{"Waterloo", "", "Smooth"}), Texts(M->BvPlaylist));
    M->RefreshTrackView();
    // Only the set of texts left after the refresh is checked; the test sorts them and does not
    // check their order.
    StringVec shown = Texts(M->BvPlaylist);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ((StringVec{"Smooth", "Waterloo"}), shown);
    EXPECT_TRUE(M->BvPlaylist.Lines.Texts().Chars().empty());
}

TEST_F(TrackView, EmptyPlaylistOrNoneSelectedGivesAnEmptyView) {
    AddRow("A", "T");
    const int p = AddPlaylist("Empty", {});
    Show(p);
    EXPECT_EQ(0, M->BvPlaylist.Count());
    // An empty view cannot start a drag.
    EXPECT_FALSE(M->BvPlaylist.DragEnabled);
    // ItemIndex -1 means no playlist is chosen; the refresh then builds no lines.
    M->ListBoxPlayLists.ItemIndex = -1;
    M->RefreshTrackView();
    EXPECT_EQ(0, M->BvPlaylist.Count());
}

TEST_F(TrackView, SelectionCommands) {
    for (int i = 0; i < 4; ++i)
        AddRow("A" + std::to_string(i), "T");
    Show(0);
    M->Selectall1Click();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), M->BvPlaylist.SelectedLines());
    SelectLines({1, 2});
    M->Inverseselection1Click();
    EXPECT_EQ((std::vector<int>{0, 3}), M->BvPlaylist.SelectedLines());
    // SelectedEntries maps lines to entries, and here they are equal because every row is shown in
    // row order.
    EXPECT_EQ((std::vector<int>{0, 3}), M->SelectedEntries());
    M->Selectnone1Click();
    EXPECT_TRUE(M->BvPlaylist.SelectedLines().empty());
}

TEST_F(TrackView, RemoveOnAUserPlaylistDropsOnlyTheEntriesOfTheSelectedLines) {
    for (int i = 0; i < 4; ++i)
        AddRow("A" + std::to_string(i), "T");
    M->Model.TrackListHolder.StringsByName("Time").Put(1, "bad");
    const int p = AddPlaylist("Mix", {"1", "3", "0", "2"});
    Show(p);
    // Row 1 has no line, so line 1 shows entry 2 (row 0).
    ASSERT_EQ(3, M->BvPlaylist.Count());
    SelectLines({1});
    M->btnRemoveClick();
    EXPECT_EQ((StringVec{"1", "3", "2"}), Entries(p));
    // A user playlist only loses the entry: the table keeps its 4 rows, no question is asked and
    // nothing goes to the deleted list.
    EXPECT_EQ(4, M->Model.TrackCount());
    EXPECT_TRUE(Ui.Questions.empty());
    EXPECT_EQ(0, M->Model.DeletedHolder.StringsByName("FileName").Count());
}

TEST_F(TrackView, RemoveFromTheMasterMovesOffCardRowsToTheDeletedList) {
    for (int i = 0; i < 5; ++i)
        AddRow("A" + std::to_string(i), "T" + std::to_string(i));
    // A row that cannot be shown, and a master order that differs from the rows.
    M->Model.TrackListHolder.StringsByName("Time").Put(2, "bad");
    // A master order of 4, 2, 0, 3, 1 with row 2 hidden gives lines for rows 4, 0, 3, 1.
    M->Model.PlaylistTracks[0].Clear();
    for (const char* e : {"4", "2", "0", "3", "1"})
        M->Model.PlaylistTracks[0].Add(e);
    const int p = AddPlaylist("Mix", {"3", "4", "1"});
    Show(0);
    ASSERT_EQ(4, M->BvPlaylist.Count()); // rows 4, 0, 3, 1
    SelectLines({0, 2});                 // rows 4 and 3
    M->btnRemoveClick();
    EXPECT_TRUE(Ui.Questions.empty());
    // Rows 3 and 4 leave the table, so the rows after them are numbered again. Master entries 4
    // and 3 are dropped, leaving "2", "0", "1". The playlist {"3", "4", "1"} keeps only "1".
    EXPECT_EQ((StringVec{"A0", "A1", "A2"}), Column("Artist"));
    EXPECT_EQ((StringVec{"A3", "A4"}), M->Model.DeletedHolder.StringsByName("Artist").Items());
    EXPECT_EQ((StringVec{"2", "0", "1"}), Entries(0));
    EXPECT_EQ((StringVec{"1"}), Entries(p));
    EXPECT_EQ(0, M->ListBoxPlayLists.ItemIndex);
    EXPECT_EQ(2, M->BvPlaylist.Count());
    // The two removed rows also appear in the deleted list view.
    EXPECT_EQ(2, M->DeletedList.Count());
}

// Remove of scattered lines leaves the view as a fill from scratch shows the master list: the
// same texts, entries, rows and serials, line for line, whatever the order of the list, lines
// without a row or a time among them; the focused line follows its track, and the top goes to
// the first line that stays from the old top down.
TEST_F(TrackView, RemoveOfScatteredLinesLeavesWhatAFillFromScratchShows) {
    struct TCase {
        std::string Name;
        std::vector<std::string> Master; // empty: the rows in their order
        std::string BadTimeRow;          // a row whose time cannot be shown ("" for none)
        std::vector<int> Removed;
        int Focused;
        int Top;
    };
    // In the last case the master list holds "x", "99" and "-1", which name no row, and entry "2"
    // names a row with a bad time. That leaves 9 lines in the order of rows 7, 9, 0, 5, 1, 3, 8,
    // 4, 6.
    const TCase cases[] = {
        {"in row order", {}, "", {1, 4, 5, 8}, 6, 5},
        {"first and last", {}, "", {0, 9}, 3, 0},
        {"every other", {}, "", {0, 2, 4, 6, 8}, 9, 8},
        {"reordered, with entries that show nothing",
         {"7", "x", "2", "9", "0", "99", "5", "1", "-1", "3", "8", "4", "6"},
         "2",
         {0, 3, 4, 8},
         5,
         3},
    };
    struct TShown {
        std::string Text;
        int Entry, Row;
        uint64_t Serial;
        bool operator==(const TShown&) const = default;
    };
    // Captures every field that a fill from scratch sets, so the two views can be compared as
    // wholes.
    const auto shown = [this] {
        std::vector<TShown> lines;
        for (const TViewLineRef l : M->BvPlaylist.Lines)
            lines.push_back({std::string(l.Text), l.Entry, l.Row, l.Serial});
        return lines;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        M->Model.ClearTracks();
        for (int i = 0; i < 10; ++i)
            AddRow("A" + std::to_string(i), "T" + std::to_string(i));
        if (!c.BadTimeRow.empty())
            M->Model.TrackListHolder.StringsByName("Time").Put(StrToInt(c.BadTimeRow), "bad");
        if (!c.Master.empty()) {
            M->Model.PlaylistTracks[0].Clear();
            for (const std::string& e : c.Master)
                M->Model.PlaylistTracks[0].Add(e);
        }
        Show(0);
        // Ten rows in order give 10 lines; the reordered master list gives 9.
        ASSERT_EQ(c.Master.empty() ? 10 : 9, M->BvPlaylist.Count());
        TListView& view = M->BvPlaylist;
        const std::string focused(view.Lines[static_cast<size_t>(c.Focused)].Text);
        int top = c.Top;
        while (std::count(c.Removed.begin(), c.Removed.end(), top))
            ++top;
        const std::string atTop(view.Lines[static_cast<size_t>(top)].Text);
        view.SelectNone();
        for (int line : c.Removed)
            view.Select(line);
        view.ItemIndex = c.Focused;
        view.TopIndex = c.Top;
        M->btnRemoveClick();
        // Removing from the master list deletes one table row per removed line, as each line here
        // names a different row.
        ASSERT_EQ(static_cast<int>(10 - c.Removed.size()), M->Model.TrackCount());
        const std::vector<TShown> after = shown();
        // The selection is emptied after Remove, while the focus and the top follow their lines by
        // text.
        EXPECT_TRUE(view.Selected.empty());
        ASSERT_GE(view.ItemIndex, 0);
        EXPECT_EQ(focused, view.Lines[static_cast<size_t>(view.ItemIndex)].Text);
        EXPECT_EQ(atTop, view.Lines[static_cast<size_t>(view.TopIndex)].Text);
        // Clearing and showing again builds the view from scratch. The line-for-line comparison,
        // serials included, ties the in-place update to a full fill.
        view.Clear();
        Show(0);
        EXPECT_EQ(after, shown());
    }
}

// Dropping the lines of removed rows keeps what SetLines keeps when it is given the lines that
// stay, renumbered: the same lines, choice, focus and top, the lines that name their own index
// and those that do not.
TEST(ListView, DroppedRowsLeaveWhatSettingTheLinesThatStayLeaves) {
    struct TCase {
        std::string Name;
        std::vector<std::pair<int, int>> Places; // entry and row of each line; empty: its index
        // RowNow gives each old row its new row, or -1 when the row is removed.
        std::vector<int> RowNow;
        std::vector<int> Selected;
        int Focused;
        int Top;
    };
    const TCase cases[] = {
        {"own indexes, every other row goes", {}, {-1, 0, -1, 1, -1, 2}, {1, 2, 5}, 3, 2},
        {"own indexes, the last rows go", {}, {0, 1, 2, 3, -1, -1}, {0, 4}, 5, 5},
        {"own indexes, none goes", {}, {0, 1, 2, 3, 4, 5}, {2}, 1, 1},
        {"entries past rows without lines",
         {{0, 3}, {2, 1}, {3, 0}, {5, 2}, {6, 5}, {7, 4}},
         {-1, 0, 1, -1, 2, 3},
         {0, 1, 4},
         4,
         0},
        {"a row past the table",
         {{0, 0}, {1, 7}, {2, 1}, {3, 2}, {4, 3}, {5, 4}},
         {0, -1, 1, 2, 3},
         {},
         -1,
         1},
        {"every row goes", {}, {-1, -1, -1, -1, -1, -1}, {0, 5}, 2, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto place = [&c](size_t line) {
            return c.Places.empty() ? std::pair<int, int>(int(line), int(line)) : c.Places[line];
        };
        TListView dropped;
        std::vector<TViewLine> stay;
        int gone = 0;
        for (size_t line = 0; line < 6; ++line) {
            const auto [entry, row] = place(line);
            const std::string text = "line " + std::to_string(line);
            const uint64_t serial = 100 + line;
            dropped.Lines.Add(text, entry, row, serial);
            const int now = row >= 0 && size_t(row) < c.RowNow.size() ? c.RowNow[size_t(row)] : -1;
            if (now < 0)
                ++gone;
            else
                stay.push_back({text, entry - gone, now, serial});
        }
        for (int line : c.Selected)
            dropped.Select(line);
        dropped.ItemIndex = c.Focused;
        dropped.TopIndex = c.Top;
        // The copy is taken after the selection, focus and top are set, so both ways start from
        // the same state.
        TListView set = dropped;
        set.SetLines(stay, true);
        dropped.DropRows(c.RowNow);
        ASSERT_EQ(set.Count(), dropped.Count());
        for (size_t line = 0; line < stay.size(); ++line) {
            const TViewLine a = dropped.Lines[line];
            EXPECT_EQ(stay[line].Text, a.Text);
            EXPECT_EQ(stay[line].Entry, a.Entry) << line;
            EXPECT_EQ(stay[line].Row, a.Row) << line;
            EXPECT_EQ(stay[line].Serial, a.Serial) << line;
        }
        EXPECT_EQ(set.SelectedLines(), dropped.SelectedLines());
        EXPECT_EQ(set.ItemIndex, dropped.ItemIndex);
        EXPECT_EQ(set.TopIndex, dropped.TopIndex);
        EXPECT_EQ(set.DragEnabled, dropped.DragEnabled);
        // Both ways also agree on whether dragging is enabled and on the view's generation.
        EXPECT_EQ(set.Generation, dropped.Generation);
    }
}

TEST_F(TrackView, RemoveWithACardFileAsksAndFollowsTheAnswer) {
    struct TCase {
        TQuestionResult Answer;
        bool CardFileKept;
        StringVec Remaining;
        StringVec Deleted;
    };
    const TCase cases[] = {
        {TQuestionResult::Yes, false, {"Keep"}, {}},
        {TQuestionResult::No, true, {"Keep"}, {"Card", "Pc"}},
        {TQuestionResult::Cancel, true, {"Card", "Pc", "Keep"}, {}},
    };
    for (const TCase& c : cases) {
        // Each case starts from the reset program, so rows and card files from the last case do
        // not carry over.
        M->btnResetProgClick();
        AddRow("Card", "T", "Al", "3:5", "1", CardFile("card.mp3"));
        AddRow("Pc", "T");
        AddRow("Keep", "T");
        Show(0);
        SelectLines({0, 1});
        Ui.Answers = {c.Answer};
        Ui.Questions.clear();
        // One question is asked for the whole removal, even though only the first of the two
        // selected rows is on the card.
        M->btnRemoveClick();
        ASSERT_EQ(1u, Ui.Questions.size());
        EXPECT_EQ("Do you want to delete files from your MOBILE?\rChoose YES if you want to "
                  "delete files from playlist and from mobile phone.\rChoose NO if you want to "
                  "delete files just from tracklist.",
                  Ui.Questions[0]);
        // Yes deletes the card file and both rows. No keeps the file, takes both rows out of the
        // list and keeps them in the deleted list. Cancel changes nothing.
        EXPECT_EQ(c.CardFileKept, CardFileExists("card.mp3"));
        EXPECT_EQ(c.Remaining, Column("Artist"));
        StringVec deleted = M->Model.DeletedHolder.StringsByName("Artist").Items();
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(c.Deleted, deleted);
        EXPECT_TRUE(Ui.Warnings.empty());
    }
}

TEST_F(TrackView, CardFilesThatCannotBeDeletedAreReportedAndKeptInTheDeletedList) {
    CardFile("other.mp3");
    // A folder with a file's name checks that a directory is never deleted as if it were the file.
    std::filesystem::create_directories(Folder.Path("card/mobile/audio/folder.mp3"));
    // A wildcard name must never delete the files it would match.
    AddRow("Star", "T", "Al", "3:5", "1", "E:\\mobile\\audio\\*.mp3");
    AddRow("Dir", "T", "Al", "3:5", "1", "E:\\mobile\\audio\\folder.mp3");
    AddRow("Gone", "T", "Al", "3:5", "1", "E:\\mobile\\audio\\gone.mp3");
    AddRow("Real", "T", "Al", "3:5", "1", CardFile("real.mp3"));
    Show(0);
    M->Selectall1Click();
    Ui.Answers = {TQuestionResult::Yes};
    M->btnRemoveClick();
    EXPECT_TRUE(CardFileExists("other.mp3"));
    EXPECT_TRUE(CardFileExists("folder.mp3"));
    EXPECT_FALSE(CardFileExists("real.mp3"));
    // All four rows leave the track list either way. Only the rows whose card entries could not be
    // deleted (Dir and Star) stay in the deleted list. The row whose file is already absent does
    // not stay.
    EXPECT_EQ(0, M->Model.TrackCount());
    StringVec deleted = M->Model.DeletedHolder.StringsByName("Artist").Items();
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ((StringVec{"Dir", "Star"}), deleted);
    ASSERT_EQ(1u, Ui.Warnings.size());
    // The one warning names the entries that could not be deleted and not the file that was
    // deleted.
    EXPECT_NE(std::string::npos, Ui.Warnings[0].find("E:\\mobile\\audio\\*.mp3"));
    EXPECT_NE(std::string::npos, Ui.Warnings[0].find("folder.mp3"));
    EXPECT_EQ(std::string::npos, Ui.Warnings[0].find("real.mp3"));
}

TEST_F(TrackView, KeysOfTheView) {
    for (int i = 0; i < 3; ++i)
        AddRow("A" + std::to_string(i), "T");
    const int p = AddPlaylist("Mix", {"0", "1", "2"});
    Show(p);
    M->BvPlaylist.FocusLine(1);
    // Ctrl+Shift+Up moves nothing; only Ctrl+Up moves the focused line, and the focus goes with
    // it.
    M->BvPlaylistGLKeyDown(KeyUp, {.Shift = true, .Ctrl = true});
    EXPECT_EQ((StringVec{"0", "1", "2"}), Entries(p));
    M->BvPlaylistGLKeyDown(KeyUp, {.Ctrl = true});
    EXPECT_EQ((StringVec{"1", "0", "2"}), Entries(p));
    EXPECT_EQ(0, M->BvPlaylist.ItemIndex);
    M->BvPlaylistGLKeyDown(KeyDown, {.Ctrl = true});
    EXPECT_EQ((StringVec{"0", "1", "2"}), Entries(p));
    EXPECT_EQ(1, M->BvPlaylist.ItemIndex);
    SelectLines({2});
    // Shift+Delete on the user playlist removes the entry of the selected line, "2".
    M->BvPlaylistGLKeyDown(KeyDelete, {.Shift = true});
    EXPECT_EQ((StringVec{"0", "1"}), Entries(p));
}

TEST_F(TrackView, RemoveDeletesTheCardFileOfTheLineShownNotOfItsPosition) {
    AddRow("One", "T", "Al", "3:5", "1", CardFile("one.mp3"));
    AddRow("Hidden", "T", "Al", "bad", "1", CardFile("hidden.mp3"));
    AddRow("Three", "T", "Al", "3:5", "1", CardFile("three.mp3"));
    Show(0);
    ASSERT_EQ(2, M->BvPlaylist.Count());
    SelectLines({1});
    Ui.Answers = {TQuestionResult::Yes};
    M->btnRemoveClick();
    EXPECT_TRUE(CardFileExists("one.mp3"));
    EXPECT_TRUE(CardFileExists("hidden.mp3"));
    EXPECT_FALSE(CardFileExists("three.mp3"));
    EXPECT_EQ((StringVec{"One", "Hidden"}), Column("Artist"));
}

TEST_F(TrackView, HugeTimesAndStaleSelectionsAreHandledSafely) {
    // 35791394 minutes is 2147483640 seconds, and 7 more reach INT32_MAX exactly. One more second,
    // or a minute count far past the range, throws EConvertError.
    EXPECT_EQ(INT32_MAX, TrackTimeSeconds("35791394:07"));
    EXPECT_THROW(TrackTimeSeconds("35791394:08"), EConvertError);
    EXPECT_THROW(TrackTimeSeconds("999999999999999999:00"), EConvertError);
    AddRow("Huge", "T", "Al", "999999999999999999:00");
    AddRow("Fine", "T");
    Show(0);
    EXPECT_EQ((StringVec{"Fine - T (03:05)"}), Texts(M->BvPlaylist));
    // A selection left over from a longer view names no line.
    M->BvPlaylist.Selected = {0, 7};
    M->btnRemoveClick();
    EXPECT_EQ((StringVec{"Huge"}), Column("Artist"));
}

// The chosen lines as bits against an ordered set of line numbers, through random changes
// that cross word boundaries: the same lines, in the same order, the same count.
TEST(LineSelection, ActsAsAnOrderedSetOfLines) {
    // A fixed seed makes every run take the same steps. Lines below 300 with ranges of up to 140
    // lines make the ranges cross word boundaries.
    std::mt19937 random(46);
    TLineSelection bits;
    std::set<int> model;
    auto same = [&] {
        ASSERT_EQ(model.size(), bits.size());
        ASSERT_EQ(std::vector<int>(model.begin(), model.end()),
                  std::vector<int>(bits.begin(), bits.end()));
    };
    for (int step = 0; step < 2000; ++step) {
        const int line = static_cast<int>(random() % 300);
        // Cases 0 and 1 both insert, so inserts come twice as often as any other step.
        switch (random() % 7) {
        case 0:
        case 1:
            bits.insert(line);
            model.insert(line);
            break;
        case 2:
            bits.erase(line);
            model.erase(line);
            break;
        case 3: {
            const int last = line + static_cast<int>(random() % 140);
            // The range includes both ends, as the model's loop from line to last shows.
            bits.InsertRange(line, last);
            for (int i = line; i <= last; ++i)
                model.insert(i);
            break;
        }
        case 4:
            bits.KeepBelow(line);
            model.erase(model.lower_bound(line), model.end());
            break;
        case 5: {
            // Invert flips the lines below the bound and drops all lines at or above it, as the
            // rebuilt model shows.
            bits.Invert(line);
            std::set<int> inverted;
            for (int i = 0; i < line; ++i)
                if (!model.count(i))
                    inverted.insert(i);
            model = std::move(inverted);
            break;
        }
        default:
            // The checking step also round-trips the bits through Words() and builds an equal
            // selection from the model's iterators.
            EXPECT_EQ(model.count(line), bits.count(line));
            EXPECT_EQ(bits, TLineSelection::FromWords(bits.Words()));
            EXPECT_EQ(bits, TLineSelection(model.begin(), model.end()));
            break;
        }
        same();
    }
    // A negative line is not stored.
    bits.insert(-1);
    EXPECT_EQ(0u, bits.count(-1));
    bits.clear();
    EXPECT_TRUE(bits.empty());
    EXPECT_EQ(bits.begin(), bits.end());
}
