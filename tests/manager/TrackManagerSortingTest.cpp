#include "ListsTestSupport.h"
#include "TrackModel.h"

#include <array>
#include <functional>
#include <limits>
#include <optional>

using BvTest::Drain;
using BvTest::StringVec;
using BvTest::Turn;
using BvTest::WaitFor;
using Sorting = BvTest::TListsFixture;

namespace {

struct TRow {
    const char* Artist;
    const char* Title;
    const char* Album;
    const char* Time;
    const char* Size;
    const char* BitRate;
};

// Rows 0..4; rows 1 and 4 differ only in their file name.
const TRow SortRows[] = {
    {"cher", "Believe", "Zeta", "10:5", "10000", "128"},
    {"Abba", "Waterloo", "Gold", "3:5", "9000", "96"},
    {"Abba", "Chiquitita", "Arrival", "03:05", "9000", "320"},
    {"beatles", "Yesterday", "Help", "2:59", "12000", "96"},
    {"Abba", "Waterloo", "Gold", "3:5", "9000", "96"},
};

} // namespace

class SortingByColumn : public BvTest::TListsFixture {
protected:
    void Fill() {
        for (const TRow& r : SortRows)
            AddRow(r.Artist, r.Title, r.Album, r.Time, r.Size, "", r.BitRate);
    }
};

TEST_F(SortingByColumn, EachCommandSortsTheShownPlaylistByItsKeyOrder) {
    struct TCase {
        void (*Command)(TTrackManager&);
        StringVec Order;
    };
    const TCase cases[] = {
        // Same artist: the title decides; equal rows keep their order.
        {[](TTrackManager& m) { m.SortbyArtist1Click(); }, {"2", "1", "4", "3", "0"}},
        {[](TTrackManager& m) { m.SortbyTitle1Click(); }, {"0", "2", "1", "4", "3"}},
        {[](TTrackManager& m) { m.SortbyAlbum1Click(); }, {"2", "1", "4", "3", "0"}},
        // By value: 96 before 128 before 320.
        {[](TTrackManager& m) { m.SortbyBitrate1Click(); }, {"1", "4", "3", "0", "2"}},
        // 9,000 bytes before 10,000 before 12,000.
        {[](TTrackManager& m) { m.SortbySize1Click(); }, {"2", "1", "4", "0", "3"}},
        // 3:5 and 03:05 are one length; then the artist, the title.
        {[](TTrackManager& m) { m.Sortbylength1Click(); }, {"3", "2", "1", "4", "0"}},
    };
    Fill();
    for (const TCase& c : cases) {
        M->Model.PlaylistTracks[0].Clear();
        for (const char* e : {"4", "3", "2", "1", "0"})
            M->Model.PlaylistTracks[0].Add(e);
        Show(0);
        c.Command(*M);
        EXPECT_EQ(c.Order, Entries(0));
        EXPECT_EQ(5, M->BvPlaylist.Count());
    }
    EXPECT_EQ(5, M->Model.TrackCount());
    EXPECT_EQ("cher", Column("Artist")[0]);
}

TEST_F(SortingByColumn, SortAllSortsEveryPlaylistElseOnlyTheShownOne) {
    Fill();
    const int a = AddPlaylist("A", {"0", "3", "1"});
    const int b = AddPlaylist("B", {"3", "0"});
    Show(a);
    M->SortbyArtist1Click();
    EXPECT_EQ((StringVec{"1", "3", "0"}), Entries(a));
    EXPECT_EQ((StringVec{"3", "0"}), Entries(b));
    EXPECT_EQ((StringVec{"0", "1", "2", "3", "4"}), Entries(0));
    M->Sortall1Click();
    EXPECT_TRUE(M->Sortall1Checked);
    M->SortbySize1Click();
    EXPECT_EQ((StringVec{"2", "1", "4", "0", "3"}), Entries(0));
    EXPECT_EQ((StringVec{"0", "3"}), Entries(b));
    M->Sortall1Click();
    EXPECT_FALSE(M->Sortall1Checked);
    M->ListBoxPlayLists.ItemIndex = -1;
    M->SortbyArtist1Click(); // nothing shown: nothing sorted
    EXPECT_EQ((StringVec{"0", "3"}), Entries(b));
}

TEST_F(SortingByColumn, ABadEntryLeavesThePlaylistAsItWas) {
    Fill();
    const int a = AddPlaylist("A", {"3", " ", "0"});
    const int b = AddPlaylist("B", {"3", "9"});
    Show(a);
    M->SortbyArtist1Click();
    EXPECT_EQ((StringVec{"3", " ", "0"}), Entries(a));
    ASSERT_EQ(1u, Ui.Warnings.size());
    Show(b);
    M->SortbyArtist1Click();
    EXPECT_EQ((StringVec{"3", "9"}), Entries(b));
    EXPECT_EQ(2u, Ui.Warnings.size());
    const int empty = AddPlaylist("E", {});
    Show(empty);
    M->SortbyTitle1Click();
    EXPECT_TRUE(Entries(empty).empty());
}

TEST_F(Sorting, LibraryRowsKeepTheirValuesTogether) {
    TPackedTable& db = M->Model.MediaDB;
    const std::vector<StringVec> rows = {
        {"Zed", "T1", "Al", "4:00", "10000", "C:\\z.mp3", "128", "0"},
        {"amy", "T2", "Al", "3:05", "9000", "C:\\a.mp3", "0", "1"},
        {"Bob", "T3", "Al", "3:5", "#%#^$#*", "C:\\b#%#^$#*.mp3", "64", "2"},
    };
    const char* names[] = {"Artist", "Title",    "Album",   "Time",
                           "Size",   "FileName", "BitRate", "UID"};
    for (const StringVec& r : rows)
        for (size_t c = 0; c < 8; ++c)
            db.StringsByName(names[c]).Add(r[c]);
    using enum TTrackColumn;
    M->SortMediaDB({Artist, Title, Album, Time, Size, FileName, BitRate, UID});
    EXPECT_EQ((StringVec{"amy", "Bob", "Zed"}), db.StringsByName("Artist").Items());
    EXPECT_EQ((StringVec{"1", "2", "0"}), db.StringsByName("UID").Items());
    EXPECT_EQ((StringVec{"C:\\a.mp3", "C:\\b#%#^$#*.mp3", "C:\\z.mp3"}),
              db.StringsByName("FileName").Items());
    // A size that is no number follows the numbers.
    M->SortMediaDB({Size, Artist, Title, Album, Time, FileName, BitRate, UID});
    EXPECT_EQ((StringVec{"9000", "10000", "#%#^$#*"}), db.StringsByName("Size").Items());
    EXPECT_EQ((StringVec{"amy", "Zed", "Bob"}), db.StringsByName("Artist").Items());
    M->SortMediaDB({BitRate, Artist, Title, Album, Time, Size, FileName, UID});
    EXPECT_EQ((StringVec{"0", "64", "128"}), db.StringsByName("BitRate").Items());
    // Uneven columns are refused and nothing moves.
    db.StringsByName("UID").Delete(0);
    EXPECT_THROW(M->SortMediaDB({Artist, Title, Album, Time, Size, FileName, BitRate, UID}),
                 ETrackManagerError);
    EXPECT_EQ((StringVec{"amy", "Bob", "Zed"}), db.StringsByName("Artist").Items());
}

TEST_F(Sorting, EmptyLibrarySortsToNothing) {
    M->SortbyArtist3Click();
    EXPECT_EQ(0, M->Model.MediaDB.StringsByName("Artist").Count());
    EXPECT_TRUE(Ui.Warnings.empty());
}

TEST_F(Sorting, LibraryTextOrderIsTheLocaleAwareOrder) {
    // Punctuation, digits, letters of either case, prefixes and non-ASCII letters.
    const std::string alphabet[] = {" ", "-", ".", "0", "9", "a", "B", "z", "Z", "é", "É", "ß"};
    uint32_t seed = 12345;
    StringVec artists;
    for (int i = 0; i < 300; ++i) {
        std::string s;
        seed = seed * 1103515245u + 12345u;
        for (uint32_t k = 0, len = (seed >> 16) % 5; k < len; ++k) {
            seed = seed * 1103515245u + 12345u;
            s += alphabet[(seed >> 16) % std::size(alphabet)];
        }
        artists.push_back(s);
    }
    TPackedTable& db = M->Model.MediaDB;
    for (const std::string& a : artists) {
        db.StringsByName("Artist").Add(a);
        for (const char* c : {"Title", "Album", "Time", "Size", "FileName", "BitRate", "UID"})
            db.StringsByName(c).Add("1:1");
    }
    M->SortbyArtist3Click();
    std::stable_sort(
        artists.begin(), artists.end(),
        [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    EXPECT_EQ(artists, db.StringsByName("Artist").Items());
}

namespace {

// The order the sort commands give, compared one pair at a time: each key column in turn
// (the numeric ones by value, a value before any text that is none, every other text by
// the locale-aware comparison), then the row, equal entries keeping their order.
StringVec ReferenceOrder(const TTrackManager& m, const TSortKeys& keys, StringVec entries) {
    const auto value = [&](TTrackColumn c, int row) -> std::optional<int64_t> {
        const std::string text = TrackColumn(m.Model.TrackListHolder, c).Get(row);
        try {
            return c == TTrackColumn::Time ? TrackTimeSeconds(text) : StrToInt64(text);
        } catch (const EConvertError&) {
            return std::nullopt;
        }
    };
    const auto compare = [&](TTrackColumn c, int a, int b) {
        if (c == TTrackColumn::Time || c == TTrackColumn::Size || c == TTrackColumn::BitRate) {
            const auto va = value(c, a);
            const auto vb = value(c, b);
            if (va && vb)
                return *va < *vb ? -1 : (*va > *vb ? 1 : 0);
            if (va || vb)
                return va ? -1 : 1;
        }
        const std::string ta = TrackColumn(m.Model.TrackListHolder, c).Get(a);
        const std::string tb = TrackColumn(m.Model.TrackListHolder, c).Get(b);
        return ta == tb ? 0 : AnsiCompareText(ta, tb);
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const std::string& x, const std::string& y) {
        const int a = StrToInt(x);
        const int b = StrToInt(y);
        for (TTrackColumn c : keys)
            if (const int r = compare(c, a, b); r != 0)
                return r < 0;
        return a < b;
    });
    return entries;
}

} // namespace

// Every sort command gives the order a comparison of one pair at a time gives, on rows
// made to meet every way two values can compare: texts alike in their first bytes or
// equal, of either case, with letters beyond ASCII and control bytes, numbers written in
// several ways or not at all, and entries that name one row twice.
TEST_F(SortingByColumn, EachCommandGivesTheOrderOfAComparisonOfPairs) {
    const std::string pieces[] = {"Artist 1", "artist 1", "Artist 10", "The Long Name Of A Band",
                                  "the long name of a band ", "é", "É", "Zoë", "", " ",
                                  std::string("a\0b", 3), "a", "0", "07"};
    const std::string times[] = {"3:5", "03:05", "1:00:00", "x", "", "0:59", "10:5"};
    const std::string numbers[] = {"96", "096", "-5", "abc", "", "9223372036854775807", "128"};
    uint32_t seed = 4242;
    const auto pick = [&](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 16) % n);
    };
    for (int r = 0; r < 400; ++r) {
        std::string artist = pieces[pick(std::size(pieces))];
        std::string title = pieces[pick(std::size(pieces))] + pieces[pick(std::size(pieces))];
        AddRow(artist, title, pieces[pick(std::size(pieces))], times[pick(std::size(times))],
               numbers[pick(std::size(numbers))], "C:\\m\\" + std::to_string(pick(50)) + ".mp3",
               numbers[pick(std::size(numbers))]);
    }
    StringVec entries;
    for (int k = 0; k < 600; ++k) {
        const size_t row = pick(400);
        entries.push_back(k % 97 == 0 ? "0" + std::to_string(row) : std::to_string(row));
    }
    const int mine = AddPlaylist("Mine", entries);
    using enum TTrackColumn;
    struct TCommand {
        void (*Run)(TTrackManager&);
        TTrackColumn First;
    };
    const TCommand commands[] = {
        {[](TTrackManager& m) { m.SortbyArtist1Click(); }, Artist},
        {[](TTrackManager& m) { m.SortbyTitle1Click(); }, Title},
        {[](TTrackManager& m) { m.SortbyAlbum1Click(); }, Album},
        {[](TTrackManager& m) { m.SortbyBitrate1Click(); }, BitRate},
        {[](TTrackManager& m) { m.SortbySize1Click(); }, Size},
        {[](TTrackManager& m) { m.Sortbylength1Click(); }, Time}};
    for (const TCommand& command : commands) {
        const TTrackColumn first = command.First;
        TSortKeys keys{first};
        size_t n = 1;
        for (TTrackColumn c : TrackColumns)
            if (c != first)
                keys[n++] = c;
        for (int shown : {0, mine}) {
            Show(shown);
            const StringVec expected = ReferenceOrder(*M, keys, Entries(shown));
            command.Run(*M);
            EXPECT_EQ(expected, Entries(shown)) << TrackColumnName(first) << " in " << shown;
        }
    }
    EXPECT_TRUE(Ui.Warnings.empty());
}

// A sort moves each line of the shown playlist with its entry: the view then holds what a
// refresh of the whole list would make, the chosen lines, the focused one and the line at
// the top the same tracks as before, wherever they went.
TEST_F(SortingByColumn, TheViewKeepsWhatIsChosenAsARefreshWould) {
    for (int r = 0; r < 60; ++r)
        AddRow("Artist " + std::to_string((r * 7) % 13), "Title " + std::to_string(r % 5),
               "Al", std::to_string(r % 9) + ":" + std::to_string(r % 60));
    // One track twice: its two lines keep their order.
    const int mine = AddPlaylist("Mine", {"5", "17", "5", "40", "33", "0", "59", "12", "5"});
    struct TState {
        std::vector<std::string> Texts;
        std::vector<std::array<int64_t, 3>> Places;
        std::vector<int> Selected;
        int Focus;
        int Top;
    };
    const auto state = [&](const TListView& v) {
        TState s{Texts(v), {}, v.SelectedLines(), v.ItemIndex, v.TopIndex};
        for (const TViewLineRef line : v.Lines)
            s.Places.push_back({line.Entry, line.Row, static_cast<int64_t>(line.Serial)});
        return s;
    };
    const auto same = [](const TState& a, const TState& b) {
        return a.Texts == b.Texts && a.Places == b.Places && a.Selected == b.Selected &&
               a.Focus == b.Focus && a.Top == b.Top;
    };
    for (int shown : {0, mine}) {
        Show(shown);
        for (int round = 0; round < 5; ++round) {
            const int count = M->BvPlaylist.Count();
            SelectLines({0, 2, count - 1});
            M->BvPlaylist.ItemIndex = round == 3 ? -1 : (round * 3) % count;
            M->BvPlaylist.TopIndex = round == 2 ? 0 : (round * 5) % count;
            if (round == 3)
                M->BvPlaylist.SelectNone();
            if (round == 4)
                M->BvPlaylist.SelectAll();
            const TListView before = M->BvPlaylist;
            if (round % 2 == 0)
                M->SortbyArtist1Click();
            else
                M->Sortbylength1Click();
            const TState sorted = state(M->BvPlaylist);
            // The same sorted entries shown by a refresh from the view as it was.
            M->BvPlaylist = before;
            M->RefreshTrackView();
            const TState refreshed = state(M->BvPlaylist);
            EXPECT_TRUE(same(sorted, refreshed)) << "playlist " << shown << ", round " << round;
            EXPECT_EQ(count, M->BvPlaylist.Count());
        }
    }
}

// The numeric columns read their numbers with a plain parse: every way a cell can be no
// number (or almost one) is told apart as the time and integer readers tell it, and a
// library whose cells are mostly no numbers sorts in the order of a comparison of pairs.
TEST_F(Sorting, NumericColumnsReadNumbersWithoutExceptions) {
    struct TCase {
        const char* Text;
        std::optional<int32_t> Seconds;
    };
    const TCase times[] = {{"3:5", 185},       {"03:05", 185},       {"0:75", 75},
                           {"3:05:00", 185},   {"+3:05", 185},       {" 3:05", 185},
                           {"$A:00", 600},     {"35791394:07", INT32_MAX},
                           {"35791394:08", {}}, {"-1:00", {}},        {"3:-5", {}},
                           {"305", {}},        {"a:05", {}},         {"3:", {}},
                           {":05", {}},        {"", {}},             {"3:x5", {}},
                           {"999999999999999999:00", {}}};
    for (const TCase& c : times) {
        int32_t seconds = -7;
        EXPECT_EQ(c.Seconds.has_value(), TryTrackTimeSeconds(c.Text, seconds)) << c.Text;
        if (c.Seconds) {
            EXPECT_EQ(*c.Seconds, seconds) << c.Text;
            EXPECT_EQ(*c.Seconds, TrackTimeSeconds(c.Text)) << c.Text;
        } else {
            EXPECT_EQ(-7, seconds) << c.Text;
            EXPECT_THROW(TrackTimeSeconds(c.Text), EConvertError) << c.Text;
        }
    }
    // A library of rows whose lengths, sizes and bitrates are mostly no numbers.
    const std::string cells[] = {"abc", "", "x:y", "3:5", "0:59", "12", "-5", "096", "n/a", "1e3"};
    TPackedTable& db = M->Model.MediaDB;
    for (int r = 0; r < 500; ++r) {
        const std::string n = std::to_string(r);
        AppendTableRow(db, {"A" + std::to_string(r % 7), "T" + n, "Al",
                            cells[(r * 7) % std::size(cells)], cells[(r * 3) % std::size(cells)],
                            "C:\\" + n + ".mp3", cells[(r * 11) % std::size(cells)], n});
    }
    const auto value = [](TTrackColumn c, const std::string& text) -> std::optional<int64_t> {
        try {
            return c == TTrackColumn::Time ? TrackTimeSeconds(text) : StrToInt64(text);
        } catch (const EConvertError&) {
            return std::nullopt;
        }
    };
    using enum TTrackColumn;
    for (TTrackColumn first : {Time, Size, BitRate}) {
        std::vector<TTrackRowSnapshot> rows;
        for (int r = 0; r < TableRowCount(db); ++r)
            rows.push_back(TableRow(db, r));
        const auto text = [first](const TTrackRowSnapshot& row) {
            return first == Time ? row.Time : first == Size ? row.Size : row.BitRate;
        };
        // By value, a value before any text, texts by the locale-aware comparison; the
        // other keys only part ties: by artist, then title, which are all different.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            const auto va = value(first, text(a));
            const auto vb = value(first, text(b));
            if (va && vb && *va != *vb)
                return *va < *vb;
            if (bool(va) != bool(vb))
                return bool(va);
            if (!va && text(a) != text(b))
                return AnsiCompareText(text(a), text(b)) < 0;
            if (a.Artist != b.Artist)
                return AnsiCompareText(a.Artist, b.Artist) < 0;
            return AnsiCompareText(a.Title, b.Title) < 0;
        });
        TSortKeys keys{first, Artist, Title, Album, Time, Size, FileName, BitRate};
        size_t k = 1;
        for (TTrackColumn c : TrackColumns)
            if (c != first)
                keys[k++] = c;
        M->SortMediaDB(keys);
        StringVec expected;
        for (const TTrackRowSnapshot& row : rows)
            expected.push_back(row.UID);
        EXPECT_EQ(expected, db.StringsByName("UID").Items()) << TrackColumnName(first);
    }
}

// ---- A long list's sort on the worker ------------------------------------------------------

namespace {

// What a sort of the track list leaves for the user to see: every playlist's entries, the
// view's lines (texts, entries, rows, serials), what is chosen, the focus, the top, and the
// warnings shown.
struct TSortOutcome {
    std::vector<StringVec> Entries;
    StringVec Texts;
    std::vector<std::array<int64_t, 3>> Places;
    std::vector<int> Selected;
    int Focus = -1;
    int Top = 0;
    int Shows = -1;
    std::vector<std::string> Warnings;
    bool operator==(const TSortOutcome&) const = default;
};

} // namespace

// Rows of mixed texts (beyond ASCII, alike but for case, no numbers where numbers belong),
// the master list, a playlist naming rows twice, and one with an entry that names no row (its
// view shows fewer lines than it has entries, so it is made anew after a sort).
class SortingOnTheWorker : public SortingByColumn {
protected:
    int Mine = -1;
    int Bad = -1;
    // Whether "Sort all" is on.
    bool SortAll = false;

    // A manager of its own, with the rows and playlists, for each run.
    void Fresh() {
        Owner.reset();
        const std::string home = BvTest::WindowsPathOf(Folder.Path()) + "\\";
        Owner = std::make_unique<TTrackManager>(Ui, TManagerPaths{home, home});
        M = Owner.get();
        M->FormCreate();
        M->Model.PhoneDrive = 'E';
        const std::string names[] = {"Abba", "abba", "Zoë", "É", "é", "beatles", "", "07", "7"};
        const std::string times[] = {"3:5", "03:05", "1:00:00", "10:5", "0:59"};
        for (int r = 0; r < 120; ++r)
            AddRow(names[(r * 7) % std::size(names)], names[(r * 5) % std::size(names)] + " song",
                   names[r % 3], times[(r * 3) % std::size(times)], std::to_string(r % 11 * 1000),
                   "", r % 4 == 0 ? "abc" : std::to_string(96 + r % 3 * 32));
        StringVec mine;
        for (int k = 0; k < 150; ++k)
            mine.push_back(std::to_string((k * 37) % 120));
        Mine = AddPlaylist("Mine", mine);
        Bad = AddPlaylist("Bad", {"3", "nine", "1"});
        M->Sortall1Checked = SortAll;
    }
    void SetUp() override {
        SortingByColumn::SetUp();
        Fresh();
    }
    // The lists as they began, the playlist shown with some lines chosen, one focused and the
    // view scrolled.
    void Reset(int shown) {
        Fresh();
        Show(shown);
        const int count = M->BvPlaylist.Count();
        SelectLines({1, 4, count / 2, count - 1});
        M->BvPlaylist.ItemIndex = count / 3;
        M->BvPlaylist.TopIndex = 2;
        Ui.Warnings.clear();
    }
    TSortOutcome Outcome() {
        TSortOutcome o;
        for (int p = 0; p < M->ListBoxPlayLists.Items.Count(); ++p)
            o.Entries.push_back(Entries(p));
        const TListView& v = M->BvPlaylist;
        o.Texts = Texts(v);
        for (const TViewLineRef line : v.Lines)
            o.Places.push_back({line.Entry, line.Row, static_cast<int64_t>(line.Serial)});
        o.Selected = v.SelectedLines();
        o.Focus = v.ItemIndex;
        o.Top = v.TopIndex;
        o.Shows = M->BvPlaylistShows;
        o.Warnings = Ui.Warnings;
        return o;
    }
    // Runs `command` on lists long enough for the worker, then once the sort has run on it,
    // `meanwhile` after `turns` turns of the loop; and the same with the sort at once.
    void ExpectAsAtOnce(int shown, void (*command)(TTrackManager&),
                        const std::function<void(TTrackManager&)>& meanwhile, int turns,
                        const std::string& what) {
        Reset(shown);
        const TSortOutcome before = Outcome();
        M->TrackSortWorkerEntries = 1;
        command(*M);
        ASSERT_TRUE(M->SortingTrackList()) << what;
        for (int t = 0; t < turns; ++t)
            Turn(1);
        if (M->SortingTrackList()) {
            // Until its end, the lists and the view are as they were.
            EXPECT_EQ(before.Entries, Outcome().Entries) << what;
            EXPECT_EQ(before.Texts, Outcome().Texts) << what;
        }
        if (meanwhile)
            meanwhile(*M);
        ASSERT_TRUE(WaitFor([&] { return !M->SortingTrackList(); })) << what;
        Drain();
        const TSortOutcome worker = Outcome();

        Reset(shown);
        M->TrackSortWorkerEntries = std::numeric_limits<int>::max();
        command(*M);
        EXPECT_FALSE(M->SortingTrackList());
        if (meanwhile)
            meanwhile(*M);
        Drain();
        EXPECT_TRUE(worker == Outcome()) << what;
    }
};

TEST_F(SortingOnTheWorker, EndsAsTheSortAtOnceEnds) {
    struct TCommand {
        const char* Name;
        void (*Run)(TTrackManager&);
    };
    const TCommand commands[] = {
        {"artist", [](TTrackManager& m) { m.SortbyArtist1Click(); }},
        {"title", [](TTrackManager& m) { m.SortbyTitle1Click(); }},
        {"album", [](TTrackManager& m) { m.SortbyAlbum1Click(); }},
        {"bitrate", [](TTrackManager& m) { m.SortbyBitrate1Click(); }},
        {"size", [](TTrackManager& m) { m.SortbySize1Click(); }},
        {"length", [](TTrackManager& m) { m.Sortbylength1Click(); }}};
    for (bool all : {false, true}) {
        SortAll = all;
        for (const TCommand& c : commands)
            for (int shown : {0, Mine, Bad})
                ExpectAsAtOnce(shown, c.Run, nullptr, 0,
                               std::string(c.Name) + (all ? ", all" : "") + ", shown " +
                                   std::to_string(shown));
    }
    // The warning of the bad entry is the one the sort at once gives.
    SortAll = false;
    Reset(Bad);
    M->TrackSortWorkerEntries = 1;
    M->SortbyArtist1Click();
    ASSERT_TRUE(WaitFor([&] { return !M->SortingTrackList(); }));
    ASSERT_EQ(1u, Ui.Warnings.size());
    EXPECT_NE(std::string::npos, Ui.Warnings[0].find("nine")) << Ui.Warnings[0];
}

// A command given while the sort runs (its copy being made, or its worker at work) comes
// after it: the lists and the view are those of the sort at once followed by the command.
TEST_F(SortingOnTheWorker, CommandsGivenMeanwhileComeAfterIt) {
    struct TMeanwhile {
        const char* Name;
        std::function<void(TTrackManager&)> Run;
    };
    const TMeanwhile commands[] = {
        {"remove", [](TTrackManager& m) { m.btnRemoveClick(); }},
        {"delete key", [](TTrackManager& m) { m.BvPlaylistGLKeyDown(KeyDelete, {}); }},
        {"move down", [](TTrackManager& m) { m.MoveDown2Click(); }},
        {"sort by title", [](TTrackManager& m) { m.SortbyTitle1Click(); }},
        {"select all", [](TTrackManager& m) { m.Selectall1Click(); }},
        {"select none", [](TTrackManager& m) { m.Selectnone1Click(); }},
        {"other playlist", [this](TTrackManager& m) { m.ListBoxPlayListsClick(Mine); }},
        {"new playlist",
         [this](TTrackManager& m) {
             Ui.Inputs.push_back({true, "New"});
             m.mbNewPlstClick();
         }},
        {"delete playlist", [](TTrackManager& m) { m.Deleteplaylist1Click(); }},
    };
    for (const TMeanwhile& c : commands)
        for (int shown : {0, Mine})
            for (int turns : {0, 3, 40})
                ExpectAsAtOnce(
                    shown, [](TTrackManager& m) { m.SortbyArtist1Click(); }, c.Run, turns,
                    std::string(c.Name) + ", shown " + std::to_string(shown) + ", after " +
                        std::to_string(turns) + " turns");
}
