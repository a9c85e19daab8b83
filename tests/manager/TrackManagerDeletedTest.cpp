/*
 * Tests the manager's deleted list: the table of removed track rows (DeletedHolder) and the list
 * view (DeletedList) that shows one line per showable row. A fixture builds a manager with a
 * scripted UI and two folders that do not exist, and gives it one playlist entry, selected. Its
 * helpers append track rows or deleted rows and then refresh. Tests drive the manager's click
 * handlers (restore, delete, clear, remove, reset) and compare both tables with the view's lines.
 * Table helpers that append, move and remove rows are checked against each other, and a remove
 * whose lines are built in pieces over pumped turns is checked against the same remove built at
 * once.
 */
#include "TrackManager.h"

#include "ManagerPump.h"
#include "TrackModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// Each test builds its own fixture, so no table, option or view state carries over between tests
// or cases.
struct TDeletedFixture {
    TScriptedManagerUi Ui;
    TTrackManager Manager{Ui,
                          {"C:\\nonexistent-brisvane-test\\", "C:\\nonexistent-brisvane-test\\"}};

    // Gives the manager one playlist entry, "All music", and selects it; later tests read that
    // list as PlaylistTracks[0].
    TDeletedFixture() {
        Manager.ListBoxPlayLists.Items.Add("All music");
        Manager.ListBoxPlayLists.ItemIndex = 0;
    }
    // Track rows t0.. and deleted rows d0.. with UIDs that tell them apart.
    void AddTracks(int count) {
        // Row i gets title "t<i>", time "1:0", bitrate "128" and the UID "<i>", so row 2 is
        // ("Artist", "t2", ..., "C:\t2.mp3", "128", "2").
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            Manager.Model.AppendTrack(
                {"Artist", "t" + n, "Album", "1:0", "100", "C:\\t" + n + ".mp3", "128", n});
        }
        // Runs once after the loop, after all rows are in, rather than once per row.
        Manager.Model.SyncAllMusic();
    }
    void AddDeleted(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            // Deleted row i gets title "d<i>", time "2:5", bitrate "192" and UID "uid<i>", so its
            // UID never equals a track's.
            AppendTableRow(Manager.Model.DeletedHolder,
                           {"Deleted", "d" + n, "Album", "2:5", "200",
                            "E:\\mobile\\audio\\d" + n + ".mp3", "192", "uid" + n});
        }
        // The view is rebuilt only after all rows are appended; tests that add rows behind the
        // manager's back must refresh it themselves.
        Manager.RefreshDeletedList();
    }
    // Returns the named column of the table as a copy of its strings, in row order.
    std::vector<std::string> Column(const TBvMultiStringHolder& table, const char* name) {
        return table.StringsByName(name).Items();
    }
};

TEST(DeletedList, ViewShowsEveryRowAndSkipsOnlyARowThatCannotBeShown) {
    TDeletedFixture f;
    f.Manager.RefreshDeletedList();
    EXPECT_EQ(0, f.Manager.DeletedList.Count());
    EXPECT_FALSE(f.Manager.DeletedList.DragEnabled);
    f.Manager.Options.comboShowTracksAs = "<title> (<time>|<bitrate>)";
    f.AddDeleted(3);
    f.Manager.Model.DeletedHolder.StringsByName("Time").Put(1, "bad");
    f.Manager.BvGroupDeletedExpanded();
    ASSERT_EQ(2, f.Manager.DeletedList.Count());
    // The bitrate alone, without the track view's unit.
    EXPECT_EQ("d0 (02:05|192)", f.Manager.DeletedList.Lines[0].Text);
    EXPECT_EQ(2, f.Manager.DeletedList.Lines[1].Row);
    EXPECT_TRUE(f.Manager.DeletedList.DragEnabled);
}

TEST(DeletedList, RestoreMovesExactlyTheSelectedRowsInListOrder) {
    TDeletedFixture f;
    f.AddTracks(2);
    // Puts track "1" in the second playlist, to check that a restore leaves user playlists alone.
    f.Manager.Model.PlaylistTracks[1].Add("1");
    f.AddDeleted(5);
    f.Manager.DeletedList.Select(3);
    f.Manager.DeletedList.Select(2);
    f.Manager.MenuItem1Click();

    const auto& tracks = f.Manager.Model.TrackListHolder;
    EXPECT_EQ((std::vector<std::string>{"t0", "t1", "d2", "d3"}), f.Column(tracks, "Title"));
    // Every value unchanged, the old UID included.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "uid2", "uid3"}), f.Column(tracks, "UID"));
    EXPECT_EQ("E:\\mobile\\audio\\d3.mp3", f.Column(tracks, "FileName")[3]);
    EXPECT_EQ("192", f.Column(tracks, "BitRate")[3]);
    // The restored rows leave every column of the deleted table, not only Title; each column keeps
    // three entries.
    EXPECT_EQ((std::vector<std::string>{"d0", "d1", "d4"}),
              f.Column(f.Manager.Model.DeletedHolder, "Title"));
    for (const char* c : {"Artist", "Album", "Time", "Size", "FileName", "BitRate", "UID"})
        EXPECT_EQ(3, f.Manager.Model.DeletedHolder.StringsByName(c).Count()) << c;
    // At the end of the master list, in no user playlist; both views refreshed.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3"}),
              f.Manager.Model.PlaylistTracks[0].Items());
    EXPECT_EQ((std::vector<std::string>{"1"}), f.Manager.Model.PlaylistTracks[1].Items());
    EXPECT_EQ(3, f.Manager.DeletedList.Count());
    EXPECT_EQ(4, f.Manager.BvPlaylist.Count());
    // Restored rows are ordinary rows with serials of their own.
    EXPECT_NE(f.Manager.Model.RowSerial(2), f.Manager.Model.RowSerial(3));
}

// Row 0 gets no line, so line i shows row i+1; a restore must go through each line's Row rather
// than use the line number as a row.
TEST(DeletedList, RestoreFollowsTheLinesOverARowThatCannotBeShown) {
    TDeletedFixture f;
    f.AddDeleted(4);
    f.Manager.Model.DeletedHolder.StringsByName("Time").Put(0, "x");
    f.Manager.RefreshDeletedList();
    ASSERT_EQ(3, f.Manager.DeletedList.Count());
    f.Manager.DeletedList.Select(0); // shows d1
    f.Manager.DeletedList.Select(2); // shows d3
    f.Manager.MenuItem1Click();
    EXPECT_EQ((std::vector<std::string>{"d1", "d3"}),
              f.Column(f.Manager.Model.TrackListHolder, "Title"));
    EXPECT_EQ((std::vector<std::string>{"d0", "d2"}),
              f.Column(f.Manager.Model.DeletedHolder, "Title"));
}

TEST(DeletedList, DeleteAndClear) {
    TDeletedFixture f;
    f.AddDeleted(6);
    for (int line : {0, 2, 3, 5})
        f.Manager.DeletedList.Select(line);
    f.Manager.Delete1Click();
    EXPECT_EQ((std::vector<std::string>{"d1", "d4"}),
              f.Column(f.Manager.Model.DeletedHolder, "Title"));
    EXPECT_EQ((std::vector<std::string>{"uid1", "uid4"}),
              f.Column(f.Manager.Model.DeletedHolder, "UID"));
    EXPECT_EQ(2, f.Manager.DeletedList.Count());
    // Delete does not restore: no row reaches the track table.
    EXPECT_EQ(0, f.Manager.Model.TrackCount());

    // Nothing selected: nothing removed.
    f.Manager.Delete1Click();
    EXPECT_EQ(2, f.Manager.DeletedList.Count());

    // Clear empties all eight columns, and the view loses its lines and its dragging.
    f.Manager.Clear4Click();
    for (const char* c : {"Artist", "Title", "Album", "Time", "Size", "FileName", "BitRate", "UID"})
        EXPECT_EQ(0, f.Manager.Model.DeletedHolder.StringsByName(c).Count()) << c;
    EXPECT_EQ(0, f.Manager.DeletedList.Count());
    EXPECT_FALSE(f.Manager.DeletedList.DragEnabled);
}

TEST(DeletedList, RemovedTracksArriveAndAResetEmptiesTheList) {
    TDeletedFixture f;
    f.AddTracks(3);
    // After this call, row t1 is in the deleted table. The refresh of the track view also shows
    // the new row in the deleted list, with the default line text "Artist - t1 (01:00)".
    f.Manager.Model.DeleteTrack(1, 1);
    f.Manager.RefreshTrackView();
    ASSERT_EQ(1, f.Manager.DeletedList.Count());
    EXPECT_EQ("Artist - t1 (01:00)", f.Manager.DeletedList.Lines[0].Text);
    // A reset empties both the view and the deleted table.
    f.Manager.btnResetProgClick();
    EXPECT_EQ(0, f.Manager.DeletedList.Count());
    EXPECT_EQ(0, f.Manager.Model.DeletedHolder.StringsByName("Title").Count());
}

// Many rows go to the deleted list a column at a time: each row whole, in the order given,
// after the rows already there; a row that is not there adds nothing to any column.
TEST(DeletedList, RowsAppendedTogetherKeepTheirOrderAndABadRowAddsNothing) {
    // Deleted table: d0; then track rows 3, 0 and 3 again. A row named twice is appended twice,
    // giving d0, t3, t0, t3.
    TDeletedFixture f;
    f.AddTracks(4);
    f.AddDeleted(1);
    AppendTableRows(f.Manager.Model.DeletedHolder, f.Manager.Model.TrackListHolder, {3, 0, 3});
    const std::vector<std::string> titles{"d0", "t3", "t0", "t3"};
    EXPECT_EQ(titles, f.Column(f.Manager.Model.DeletedHolder, "Title"));
    const std::vector<std::string> uids{"uid0", "3", "0", "3"};
    EXPECT_EQ(uids, f.Column(f.Manager.Model.DeletedHolder, "UID"));
    // With four track rows, row 4 is out of range, so the call throws EListError. Row 1 before it
    // must not be appended either: each column still has four entries.
    EXPECT_THROW(
        AppendTableRows(f.Manager.Model.DeletedHolder, f.Manager.Model.TrackListHolder, {1, 4}),
        EListError);
    for (TTrackColumn c : TrackColumns)
        EXPECT_EQ(4, TrackColumn(f.Manager.Model.DeletedHolder, c).Count()) << TrackColumnName(c);
}

// Rows moved to the deleted list leave both tables as appending them there and then removing
// them does: the rows in the order given after the rows already there, the others in order.
// A row out of range, not removed or named twice changes nothing.
TEST(DeletedList, RowsMovedLeaveWhatAppendingThenRemovingLeaves) {
    // Removed marks the track rows taken out, and Moved lists, in order, the rows that go to the
    // deleted table. Throws is set when Moved names a row that is not removed, a row past the six
    // rows, or a row twice.
    struct Case {
        const char* Name;
        std::vector<int> Removed;
        std::vector<int> Moved;
        bool Throws;
    };
    // In "some of those removed", rows 1, 2, 3 and 5 leave the track table, leaving t0 and t4.
    // Only 5 and 2 are appended, so the deleted table becomes d0, d1, t5, t2, and rows 1 and 3 are
    // simply dropped. With an empty Moved, rows are only removed.
    const std::vector<Case> cases = {
        {"all, from the last up", {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, false},
        {"all, in row order", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, false},
        {"all, shuffled", {0, 1, 2, 3, 4, 5}, {2, 5, 0, 4, 3, 1}, false},
        {"every other", {0, 2, 4}, {4, 2, 0}, false},
        {"some of those removed", {1, 2, 3, 5}, {5, 2}, false},
        {"none of those removed", {1, 3}, {}, false},
        {"one not removed", {1, 3}, {3, 2}, true},
        {"one out of range", {1, 3}, {3, 6}, true},
        {"one twice", {1, 3}, {3, 1, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Two fixtures with the same rows: one takes the move, the other the append followed by
        // the removal.
        TDeletedFixture moved;
        TDeletedFixture expected;
        for (TDeletedFixture* f : {&moved, &expected}) {
            f->AddTracks(6);
            f->AddDeleted(2);
        }
        std::vector<bool> remove(6, false);
        for (int row : c.Removed)
            remove[size_t(row)] = true;
        // In a throwing case the expected fixture is left untouched, so the column comparisons
        // below check that the failed move changed neither table.
        if (c.Throws) {
            EXPECT_ANY_THROW(MoveTableRows(moved.Manager.Model.TrackListHolder, remove,
                                           moved.Manager.Model.DeletedHolder, c.Moved));
        } else {
            MoveTableRows(moved.Manager.Model.TrackListHolder, remove,
                          moved.Manager.Model.DeletedHolder, c.Moved);
            AppendTableRows(expected.Manager.Model.DeletedHolder,
                            expected.Manager.Model.TrackListHolder, c.Moved);
            RemoveTableRows(expected.Manager.Model.TrackListHolder, remove);
        }
        // Every track column is compared, not only Title, so a column left behind or shifted is
        // caught.
        for (TTrackColumn column : TrackColumns) {
            const std::string name(TrackColumnName(column));
            EXPECT_EQ(expected.Column(expected.Manager.Model.TrackListHolder, name.c_str()),
                      moved.Column(moved.Manager.Model.TrackListHolder, name.c_str()))
                << name;
            EXPECT_EQ(expected.Column(expected.Manager.Model.DeletedHolder, name.c_str()),
                      moved.Column(moved.Manager.Model.DeletedHolder, name.c_str()))
                << name;
        }
    }
}

// Remove adds the removed tracks' lines after the deleted list's own, exactly as a fill of the
// list from scratch shows them, whatever happened to the list before; a line chosen there
// stays chosen and focused.
TEST(DeletedList, RemoveShowsTheDeletedListAsAFillFromScratch) {
    struct Case {
        const char* Name;
        std::function<void(TDeletedFixture&)> Before;
    };
    // "after another template" changes the line format without refreshing, so the new lines must
    // use the current template, not the old lines' format.
    const std::vector<Case> cases = {
        {"after lines already there", [](TDeletedFixture&) {}},
        {"after another template",
         [](TDeletedFixture& f) { f.Manager.Options.comboShowTracksAs = "<title> [<size>]"; }},
        {"with a removed track that cannot be shown",
         [](TDeletedFixture& f) {
             // Track row 3 (t3), which is one of the removed rows, gets an unformattable time. It
             // still moves to the deleted table but gets no line.
             f.Manager.Model.TrackListHolder.StringsByName("Time").Put(3, "x");
         }},
        {"after a deleted row that cannot be shown",
         [](TDeletedFixture& f) {
             f.Manager.Model.DeletedHolder.StringsByName("Time").Put(0, "x");
             // Deleted row 0 gets no line. Refreshing here makes the view's line numbers already
             // differ from the row numbers before the new lines are added.
             f.Manager.RefreshDeletedList();
         }},
    };
    // Captures each line's text, Entry and Row, so a refill must match the row mapping as well as
    // the text.
    const auto lines = [](const TListView& view) {
        std::vector<std::tuple<std::string, int, int>> all;
        for (const TViewLineRef line : view.Lines)
            all.emplace_back(std::string(line.Text), line.Entry, line.Row);
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeletedFixture f;
        f.AddTracks(5);
        f.AddDeleted(2);
        f.Manager.RefreshTrackView();
        f.Manager.DeletedList.FocusLine(1);
        c.Before(f);
        for (int line : {1, 3, 4})
            f.Manager.BvPlaylist.Select(line);
        f.Manager.btnRemoveClick();
        EXPECT_EQ((std::vector<std::string>{"t0", "t2"}),
                  f.Column(f.Manager.Model.TrackListHolder, "Title"));
        EXPECT_EQ((std::vector<std::string>{"d0", "d1", "t4", "t3", "t1"}),
                  f.Column(f.Manager.Model.DeletedHolder, "Title"));
        const auto shown = lines(f.Manager.DeletedList);
        const TLineSelection selected = f.Manager.DeletedList.Selected;
        const int focused = f.Manager.DeletedList.ItemIndex;
        // Clearing and refilling the view gives the reference: what a fill from scratch shows for
        // the same tables and template.
        f.Manager.DeletedList.Clear();
        f.Manager.RefreshDeletedList();
        EXPECT_EQ(lines(f.Manager.DeletedList), shown);
        if (std::string(c.Name) == "after lines already there") {
            EXPECT_EQ(std::vector<int>{1}, std::vector<int>(selected.begin(), selected.end()));
            EXPECT_EQ(1, focused);
        }
    }
}

// The deleted list's lines of a remove of many tracks are made in pieces on later turns: the
// list then shows what a fill from scratch shows, and the tables hold what they hold after the
// same commands with the lines made at once, whatever was done while the pieces came.
TEST(DeletedList, LinesMadeInPiecesEndAsAFillFromScratch) {
    // Meanwhile runs one more command while the lines are still being built in pieces.
    struct Case {
        const char* Name;
        std::function<void(TDeletedFixture&)> Meanwhile;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TDeletedFixture&) {}},
        {"another remove",
         [](TDeletedFixture& f) {
             f.Manager.BvPlaylist.SelectNone();
             f.Manager.BvPlaylist.Select(0);
             f.Manager.btnRemoveClick();
         }},
        {"restore of a chosen line",
         [](TDeletedFixture& f) {
             f.Manager.DeletedList.Select(0);
             f.Manager.MenuItem1Click();
         }},
        {"delete of a chosen line",
         [](TDeletedFixture& f) {
             f.Manager.DeletedList.Select(2);
             f.Manager.Delete1Click();
         }},
        {"clear", [](TDeletedFixture& f) { f.Manager.Clear4Click(); }},
        {"refresh of the track view", [](TDeletedFixture& f) { f.Manager.RefreshTrackView(); }},
        {"another template",
         [](TDeletedFixture& f) {
             f.Manager.Options.comboShowTracksAs = "<title> [<size>]";
             f.Manager.RefreshTrackView();
         }},
        {"reset", [](TDeletedFixture& f) { f.Manager.btnResetProgClick(); }},
    };
    using TLines = std::vector<std::tuple<std::string, int, int>>;
    const auto lines = [](const TListView& view) {
        TLines all;
        for (const TViewLineRef line : view.Lines)
            all.emplace_back(std::string(line.Text), line.Entry, line.Row);
        return all;
    };
    struct TOutcome {
        TLines Lines;
        std::vector<int> Selected;
        int Focused;
        std::vector<std::string> Deleted;
        std::vector<std::string> Tracks;
    };
    for (const Case& c : cases) {
        // turns chooses whether Meanwhile runs before any turn is pumped (0) or after one piece
        // has had a turn (1).
        for (int turns : {0, 1}) {
            SCOPED_TRACE(std::string(c.Name) + ", after " + std::to_string(turns) + " turns");
            // outcome[0] holds the run built in pieces, outcome[1] the run built at once; the two
            // must match field by field.
            TOutcome outcome[2];
            for (const bool pieces : {true, false}) {
                TDeletedFixture f;
                // With 6000 tracks, choosing every other line removes 3000 rows.
                f.AddTracks(6000);
                f.AddDeleted(3);
                f.Manager.RefreshTrackView();
                f.Manager.DeletedList.FocusLine(1);
                // One row per piece forces many pieces; 1000000 rows per piece builds all 3000
                // lines at once.
                f.Manager.DeletedPieceRows = pieces ? 1 : 1000000;
                for (int line = 0; line < 6000; line += 2)
                    f.Manager.BvPlaylist.Select(line);
                f.Manager.btnRemoveClick();
                // The view is still being filled after the click only when lines are built in
                // pieces.
                EXPECT_EQ(pieces, f.Manager.FillingDeletedList());
                if (pieces) {
                    // The lines of the deleted rows that were there stay, still chosen.
                    EXPECT_GE(f.Manager.DeletedList.Count(), 3);
                    EXPECT_EQ(1, f.Manager.DeletedList.ItemIndex);
                }
                for (int t = 0; t < turns; ++t)
                    BvTest::Turn(1);
                c.Meanwhile(f);
                // Pumps until filling stops, then drains what is left, so the outcome is read
                // after every piece has run.
                ASSERT_TRUE(BvTest::WaitFor([&] { return !f.Manager.FillingDeletedList(); }));
                BvTest::Drain();
                TOutcome& o = outcome[pieces ? 0 : 1];
                o.Lines = lines(f.Manager.DeletedList);
                o.Selected = f.Manager.DeletedList.SelectedLines();
                o.Focused = f.Manager.DeletedList.ItemIndex;
                o.Deleted = f.Column(f.Manager.Model.DeletedHolder, "Title");
                o.Tracks = f.Column(f.Manager.Model.TrackListHolder, "Title");
                f.Manager.DeletedList.Clear();
                f.Manager.RefreshDeletedList();
                // Each run must also match a fill from scratch, not only the other run.
                EXPECT_EQ(lines(f.Manager.DeletedList), o.Lines);
            }
            EXPECT_EQ(outcome[1].Lines, outcome[0].Lines);
            EXPECT_EQ(outcome[1].Selected, outcome[0].Selected);
            EXPECT_EQ(outcome[1].Focused, outcome[0].Focused);
            EXPECT_EQ(outcome[1].Deleted, outcome[0].Deleted);
            EXPECT_EQ(outcome[1].Tracks, outcome[0].Tracks);
        }
    }
}

} // namespace
