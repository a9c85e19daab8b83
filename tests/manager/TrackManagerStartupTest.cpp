#include "TrackManager.h"

#include "AudioFixtures.h"
#include "ManagerPump.h"
#include "RtFileUtils.h"
#include "RtStrings.h"
#include "TrackModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using BvTest::TAudioFixtureFolder;
using BvTest::WindowsPathOf;

struct TManagerFixture {
    TAudioFixtureFolder Folder;
    TScriptedManagerUi Ui;
    TTrackManager Manager{Ui, {WindowsPathOf(Folder.Path()) + "\\", {}}};
};

} // namespace

// The 28 strings of the language files come first, in their order, and the commands' own
// strings after them.
TEST(ManagerMessages, BuiltInTextsInRegistrationOrder) {
    TManagerMessages m;
    ASSERT_EQ(28, TManagerMessages::LanguageFileCount);
    ASSERT_GT(m.Count(), 28);
    EXPECT_EQ("Building iTunesDB", m.Name(0));
    EXPECT_EQ("Type name of playlist", m.Name(27));
    EXPECT_EQ(MessageName::OperationRunning, m.Name(28));
    EXPECT_EQ("Type name of playlist:", m.Text(MessageName::TypeNameOfPlaylist));
    EXPECT_EQ("You need to free %s Kbytes.", m.Text(MessageName::NotEnoughSpace2));
    EXPECT_EQ("Create new playlist", m.Text(MessageName::CreatePlaylist));
    EXPECT_THROW(m.Text("no such"), EBvException);
}

TEST(ManagerMessages, TranslationWhosePlaceholdersDoNotFitKeepsTheBuiltInText) {
    TManagerMessages m;
    EXPECT_TRUE(m.SetText(MessageName::CopyingFile, "Kopiere: %s"));
    EXPECT_EQ("Kopiere: a.mp3", m.Fmt(MessageName::CopyingFile, {"a.mp3"}));
    // A number placeholder where a text is filled in, or one too many.
    EXPECT_FALSE(m.SetText(MessageName::NotEnoughSpace2, "Frei machen: %d KB"));
    EXPECT_FALSE(m.SetText(MessageName::SkeepingFile, "%s %s"));
    EXPECT_EQ("You need to free 12 Kbytes.", m.Fmt(MessageName::NotEnoughSpace2, {"12"}));
    EXPECT_TRUE(m.SetText(MessageName::AllMusic, "Alle Musik"));
    EXPECT_EQ("Alle Musik", m.Text(MessageName::AllMusic));
    EXPECT_FALSE(m.SetText("unknown", "x"));
    m.ResetToDefaults();
    EXPECT_EQ("All music", m.Text(MessageName::AllMusic));

    // A translator writing the variable directly is guarded when the text is used.
    std::string& skip = m.Variable(MessageName::SkeepingFile);
    m.Register("later", "Later %s"); // the variable stays where it is
    skip = "Kein Platz: %d";
    EXPECT_EQ("Not enough space! Skeeping file %s", m.Text(MessageName::SkeepingFile));
    EXPECT_EQ("Not enough space! Skeeping file a.mp3", m.Fmt(MessageName::SkeepingFile, {"a.mp3"}));
    skip = "Kein Platz: %s";
    EXPECT_EQ("Kein Platz: a.mp3", m.Fmt(MessageName::SkeepingFile, {"a.mp3"}));
}

// Each name is registered once: a second text under a name that is there would be left
// unused without a word, so registering it again raises (and a table that named one twice
// would fail every construction).
TEST(ManagerMessages, ANameIsRegisteredOnceAndASecondRegistrationRaises) {
    TManagerMessages m;
    const int count = m.Count();
    EXPECT_THROW(m.Register(MessageName::CardAbsent, "The memory card %s is not there."),
                 EBvException);
    EXPECT_THROW(m.Register(MessageName::AllMusic, "Everything"), EBvException);
    EXPECT_EQ(count, m.Count());
    EXPECT_EQ("All music", m.Text(MessageName::AllMusic));
    // The texts that were written as bare literals once are translatable now.
    EXPECT_TRUE(m.SetText(MessageName::CouldNotAdd, "Nicht hinzugefügt: %s (%s)"));
    EXPECT_EQ("Nicht hinzugefügt: a.mp3 (kaputt)",
              m.Fmt(MessageName::CouldNotAdd, {"a.mp3", "kaputt"}));
    EXPECT_EQ("These files could not be added:", m.DefaultText(MessageName::FilesNotAdded));
}

// A message that counts says "1 track", not "1 tracks": each counted message has words of
// its own for one, which a language file may translate too. A language file that translated
// only the words for many keeps them for one as well, rather than showing English between
// its own sentences.
TEST(ManagerMessages, ACountOfOneTakesTheWordsForOne) {
    struct TCase {
        std::string_view Name, One;
        std::vector<std::string> Args;
        std::string Many, Single;
    };
    const TCase cases[] = {
        {MessageName::TracksMissing, MessageName::TracksMissingOne, {"#"}, "2 tracks are missing",
         "1 track is missing"},
        {MessageName::CardDbChanged, MessageName::CardDbChangedOne, {"E:", "#"},
         "loses 2 tracks from",
         "loses 1 track from"},
        {MessageName::CardNotRead, MessageName::CardNotReadOne, {"E:", "#"},
         "lists 2 tracks the list",
         "lists 1 track the list"},
        {MessageName::LeftoversRemoved, MessageName::LeftoversRemovedOne, {"#"},
         "2 files left on the memory card by an interrupted run were removed",
         "1 file left on the memory card by an interrupted run was removed"},
        {MessageName::RunFilesRemoved, MessageName::RunFilesRemovedOne, {"#"},
         "2 files this run put on the memory card were removed",
         "1 file this run put on the memory card was removed"},
        {MessageName::ExtraPlaylists, MessageName::ExtraPlaylistsOne, {"#"}, "2 were left out",
         "1 was left out"},
        {MessageName::DbDamagedRecords, MessageName::DbDamagedRecordsOne, {"#"},
         "2 damaged records of the database were skipped",
         "1 damaged record of the database was skipped"},
        {MessageName::DbDroppedItems, MessageName::DbDroppedItemsOne, {"#"},
         "2 playlist items that belong to no playlist were dropped",
         "1 playlist item that belongs to no playlist was dropped"},
        {MessageName::DbNoTrackList, MessageName::DbNoTrackListOne, {"#"}, "; 2 tracks were read.",
         "; 1 track was read."},
        {MessageName::DbTracksRead, MessageName::DbTracksReadOne, {"#", "7"},
         "2 tracks were read of the",
         "1 track was read of the"},
    };
    TManagerMessages m;
    for (const TCase& c : cases) {
        // The count stands where "#" is.
        const auto fmt = [&](int count) {
            std::vector<std::string> args = c.Args;
            for (std::string& a : args)
                if (a == "#")
                    a = std::to_string(count);
            if (args.size() == 1)
                return m.FmtCount(c.Name, c.One, count, {args[0]});
            return m.FmtCount(c.Name, c.One, count, {args[0], args[1]});
        };
        EXPECT_NE(std::string::npos, fmt(2).find(c.Many)) << fmt(2);
        EXPECT_NE(std::string::npos, fmt(1).find(c.Single)) << fmt(1);
        EXPECT_EQ(std::string::npos, fmt(0).find(c.Single)) << fmt(0);
    }
    // Translated for many only: its own words for one too.
    ASSERT_TRUE(m.SetText(MessageName::TracksMissing, "Es fehlen %s Titel."));
    EXPECT_EQ("Es fehlen 1 Titel.",
              m.FmtCount(MessageName::TracksMissing, MessageName::TracksMissingOne, 1, {"1"}));
    // Translated for one as well: its words for one.
    ASSERT_TRUE(m.SetText(MessageName::TracksMissingOne, "Es fehlt %s Titel."));
    EXPECT_EQ("Es fehlt 1 Titel.",
              m.FmtCount(MessageName::TracksMissing, MessageName::TracksMissingOne, 1, {"1"}));
    EXPECT_EQ("Es fehlen 3 Titel.",
              m.FmtCount(MessageName::TracksMissing, MessageName::TracksMissingOne, 3, {"3"}));
}

TEST(TrackManagerStartup, EveryMessageStringIsTranslatableRightAfterConstruction) {
    // A language file is applied at start-up, before any update or card command
    // has run, so the strings of those commands must already be registered.
    TManagerFixture f;
    for (const char* name :
         {"update_failed", "update_stopped", "copy_failed", "read_failed", "db_cut_short",
          "playlist_limit", "files_not_deleted", "run_files_removed", "kept_card_copy",
          "source_changed", "no_playing_time", "upload_path_nameless", "settings_file_refused",
          "card_system_drive", "could_not_add"})
        EXPECT_TRUE(f.Manager.Messages.IsRegistered(name)) << name;
    EXPECT_TRUE(f.Manager.Messages.SetText("update_failed", "Aktualisierung fehlgeschlagen."));
    EXPECT_TRUE(f.Manager.Messages.SetText("read_failed", "Lesefehler: %s"));
    EXPECT_EQ("Lesefehler: x", f.Manager.Messages.Fmt("read_failed", {"x"}));
}

TEST(DisplayTemplate, TimesAndOnePassExpansion) {
    EXPECT_EQ(185, TrackTimeSeconds("3:5"));
    EXPECT_EQ(185, TrackTimeSeconds("03:05"));
    EXPECT_EQ(75, TrackTimeSeconds("0:75"));
    EXPECT_THROW(TrackTimeSeconds("305"), EConvertError);
    EXPECT_THROW(TrackTimeSeconds("a:05"), EConvertError);
    EXPECT_EQ("03:05", FormatTrackTime(185));
    EXPECT_EQ("100:00", FormatTrackTime(6000));
    // In column order: Artist, Title, Album, Time, Size, FileName, BitRate.
    const std::vector<std::string> row = {"<title>", "Song",      "Alb", "3:5",
                                          "4000",    "C:\\a.mp3", "128"};
    auto get = [&](TTrackColumn c, std::string& v) { v = row[static_cast<size_t>(c)]; };
    EXPECT_EQ("<title> - Song (03:05)",
              ExpandDisplayTemplate("<Artist> - <title> (<TIME>)", get, ""));
    EXPECT_EQ("128 kbps", ExpandDisplayTemplate("<bitrate>", get, " kbps"));
}

TEST(TrackManagerStartup, FirstRunHasAllMusicAndAnEmptyLibrary) {
    TManagerFixture f;
    f.Manager.Start();
    ASSERT_EQ(1, f.Manager.ListBoxPlayLists.Items.Count());
    EXPECT_EQ("All music", f.Manager.ListBoxPlayLists.Items[0]);
    EXPECT_EQ(0, f.Manager.ListBoxPlayLists.ItemIndex);
    EXPECT_EQ(0, f.Manager.Model.MediaDB.StringsByName("Artist").Count());
    EXPECT_EQ("\\mobile\\audio\\", f.Manager.Model.UploadPath);
    EXPECT_TRUE(f.Ui.Warnings.empty());
}

namespace {

const char* const DbColumns[] = {"Artist", "Title",   "Album", "Size",
                                 "Time",   "BitRate", "UID",   "FileName"};

void AddLibraryRow(TTrackManager& m, std::vector<std::string> values) {
    for (int c = 0; c < 8; ++c)
        m.Model.MediaDB.StringsByName(DbColumns[c]).Add(values[static_cast<size_t>(c)]);
}

} // namespace

TEST(TrackManagerStartup, LibraryFilesRoundTrip) {
    TManagerFixture f;
    f.Manager.Start();
    AddLibraryRow(f.Manager,
                  {"Björk", "Jóga", "Homogenic", "4000", "3:5", "128", "0", "C:\\a.mp3"});
    AddLibraryRow(f.Manager, {"", "Two", "", "10", "0:1", "0", "1", "C:\\b.m4a"});
    AddLibraryRow(f.Manager, {"Line\r\nBreak", "T", "A", "1", "1:0", "64", "2", "C:\\c.mp3"});
    f.Manager.FormClose();
    EXPECT_TRUE(f.Ui.Warnings.empty());
    EXPECT_EQ("Björk\r\n\r\nLine  Break\r\n", BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db0")));
    EXPECT_EQ("4000\r\n10\r\n1\r\n", BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db3")));
    EXPECT_EQ("C:\\a.mp3\r\nC:\\b.m4a\r\nC:\\c.mp3\r\n",
              BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db7")));

    TScriptedManagerUi ui;
    TTrackManager next(ui, f.Manager.Paths);
    next.Start();
    EXPECT_TRUE(ui.Warnings.empty());
    for (const char* c : DbColumns)
        EXPECT_EQ(f.Manager.Model.MediaDB.StringsByName(c).Items()[0],
                  next.Model.MediaDB.StringsByName(c).Items()[0])
            << c;
    EXPECT_EQ("Line  Break", next.Model.MediaDB.StringsByName("Artist")[2]);
    EXPECT_EQ(3, next.Model.MediaDB.StringsByName("FileName").Count());
}

// Files of every kind of line break, empty lines, bytes that are not UTF-8 and a last line
// with or without its break: the library reads them as a string list reads them, and a save
// writes each line with CR LF as before; what a save wrote is read and saved again unchanged,
// through the manifest's set as through files without one.
TEST(TrackManagerStartup, LibraryFilesOfAnyLineBreaksSaveAsAStringListWouldAndRoundTrip) {
    const std::string files[8] = {
        "Abba\r\n\r\nBj\xc3\xb6rk\r\nQueen",
        "one\ntwo\nthree\nfour\n",
        "a\rb\r\rc\r",
        "\xff\xfe raw\r\n\x80\r\n\r\n\xe9t\xe9\r\n",
        "1:0\r\n2:0\n3:0\r4:0",
        "128\r\n0\r\n64\r\n320\r\n",
        "0\r\n1\r\n2\r\n3",
        "C:\\a.mp3\n\r\nC:\\b.mp3\r\nC:\\c d.m4a\n",
    };
    TManagerFixture f;
    for (int i = 0; i < 8; ++i)
        BvTest::WriteWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i)), files[i]);
    f.Manager.Start();
    EXPECT_TRUE(f.Ui.Warnings.empty()) << f.Ui.Warnings.front();
    EXPECT_EQ(4, TableRowCount(f.Manager.Model.MediaDB));
    f.Manager.FormClose();
    std::string saved[8];
    for (int i = 0; i < 8; ++i) {
        TStringList list;
        list.SetText(files[i]);
        saved[i] = BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i)));
        EXPECT_EQ(list.Text(), saved[i]) << i;
    }
    for (int run = 0; run < 2; ++run) {
        TScriptedManagerUi ui;
        TTrackManager next(ui, f.Manager.Paths);
        next.Start();
        EXPECT_TRUE(ui.Warnings.empty()) << ui.Warnings.front();
        next.FormClose();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(saved[i],
                      BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i))))
                << i;
    }
}

TEST(TrackManagerStartup, FirstRunWritesEightEmptyFiles) {
    TManagerFixture f;
    f.Manager.Start();
    EXPECT_TRUE(f.Manager.FormCloseQuery());
    f.Manager.FormClose();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ("", BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i))));
    EXPECT_TRUE(FileExists(f.Manager.SettingsFileName()));
}

TEST(TrackManagerStartup, UnevenOrMissingLibraryFilesAreEvenedWithOneMessage) {
    TManagerFixture f;
    BvTest::WriteWholeFile(f.Folder.Path("MediaDB.db0"), "A\r\nB\r\nC\r\n");
    BvTest::WriteWholeFile(f.Folder.Path("MediaDB.db4"), "3:5\n");
    BvTest::WriteWholeFile(f.Folder.Path("MediaDB.db5"), "128\r\n320\r\n");
    // db1 is a folder, so it cannot be read; db7 is missing.
    std::filesystem::create_directories(f.Folder.Path("MediaDB.db1"));
    f.Manager.Start();
    ASSERT_EQ(1u, f.Ui.Warnings.size());
    const TPackedTable& db = f.Manager.Model.MediaDB;
    for (const char* c : DbColumns)
        EXPECT_EQ(3, db.StringsByName(c).Count()) << c;
    EXPECT_EQ("C", db.StringsByName("Artist")[2]);
    EXPECT_EQ("3:5", db.StringsByName("Time")[0]);
    EXPECT_EQ("0:0", db.StringsByName("Time")[2]);
    EXPECT_EQ("0", db.StringsByName("Size")[1]);
    EXPECT_EQ("2", db.StringsByName("UID")[2]);
    EXPECT_EQ("", db.StringsByName("FileName")[1]);
    // The message strings were registered before the library was read.
    EXPECT_TRUE(f.Manager.Messages.SetText(MessageName::AllMusic, "Alles"));
}

namespace {

// Runs start-up, a change of the library and shutdown with one library file that
// cannot be read. Root reads every file, so then the run is made as another user.
template <typename Change>
bool RunWithUnreadableFile(TManagerFixture& f, const std::string& file, Change change) {
    EXPECT_EQ(0, chmod(file.c_str(), 0200)); // writable, not readable
    const bool root = geteuid() == 0;
    if (root) {
        EXPECT_EQ(0, chown(f.Folder.Path().c_str(), 65534, 65534));
        for (const auto& e : std::filesystem::directory_iterator(f.Folder.Path()))
            EXPECT_EQ(0, chown(e.path().c_str(), 65534, 65534));
        EXPECT_EQ(0, seteuid(65534));
    }
    f.Manager.Start();
    const bool unreadable = f.Ui.Warnings.size() == 1;
    change(f.Manager);
    f.Manager.FormClose();
    if (root) {
        EXPECT_EQ(0, seteuid(0));
    }
    EXPECT_EQ(0, chmod(file.c_str(), 0644));
    return unreadable;
}

std::vector<std::string> LibraryFiles(const TManagerFixture& f) {
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i))));
    return files;
}

} // namespace

// The eight files are one set: a column kept as it was beside seven rewritten ones
// would pair its values with other rows, or, for the file names, lose the library.
TEST(TrackManagerStartup, LibraryWithAnUnreadableFileIsNotSavedAtAll) {
    struct Case {
        int unreadable;
        const char* what;
    } cases[] = {{0, "the artists"}, {2, "the albums"}, {7, "the file names"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TManagerFixture f;
        // Three rows; only the files of the second and third exist.
        BvTest::WriteWholeFile(f.Folder.Path("b.mp3"), "b");
        BvTest::WriteWholeFile(f.Folder.Path("c.mp3"), "c");
        const std::string names = "C:\\gone\\a.mp3\r\n" + WindowsPathOf(f.Folder.Path("b.mp3")) +
                                  "\r\n" + WindowsPathOf(f.Folder.Path("c.mp3")) + "\r\n";
        const std::string columns[8] = {"Zed\r\nAbe\r\nMia\r\n", "T1\r\nT2\r\nT3\r\n",
                                        "L1\r\nL2\r\nL3\r\n",    "1\r\n2\r\n3\r\n",
                                        "0:1\r\n0:2\r\n0:3\r\n", "128\r\n128\r\n128\r\n",
                                        "0\r\n1\r\n2\r\n",       names};
        for (int i = 0; i < 8; ++i)
            BvTest::WriteWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i)), columns[i]);
        const std::vector<std::string> before = LibraryFiles(f);
        const std::string file = f.Folder.Path("MediaDB.db" + std::to_string(c.unreadable));
        const bool unreadable = RunWithUnreadableFile(f, file, [](TTrackManager& m) {
            // The run changes the library: a sort and a removal move and drop rows.
            m.SortbyArtist3Click();
            m.Deletealldeadlinks1Click();
        });
        if (!unreadable)
            GTEST_SKIP() << "the file stayed readable";
        EXPECT_EQ(before, LibraryFiles(f));
        // Told once, at shutdown, that the library was not saved and why.
        ASSERT_EQ(2u, f.Ui.Warnings.size());
        EXPECT_NE(std::string::npos, f.Ui.Warnings[1].find("media library was not saved"))
            << f.Ui.Warnings[1];
        EXPECT_NE(std::string::npos,
                  f.Ui.Warnings[1].find("MediaDB.db" + std::to_string(c.unreadable)))
            << f.Ui.Warnings[1];
    }
}

TEST(TrackManagerStartup, LibraryIsWrittenWholeOrNotAtAll) {
    TManagerFixture f;
    for (int i = 0; i < 8; ++i)
        BvTest::WriteWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i)), "1\r\n");
    // One file of the set cannot be replaced at shutdown (refused even to root).
    const std::string locked = f.Folder.Path("MediaDB.db5");
    ASSERT_EQ(0, chmod(locked.c_str(), 0444));
    f.Manager.Start();
    ASSERT_TRUE(f.Ui.Warnings.empty());
    AddLibraryRow(f.Manager, {"a", "b", "c", "1", "0:1", "1", "0", "C:\\x.mp3"});
    f.Manager.FormClose();
    chmod(locked.c_str(), 0644);
    EXPECT_EQ(std::vector<std::string>(8, "1\r\n"), LibraryFiles(f));
    ASSERT_EQ(1u, f.Ui.Warnings.size());
    EXPECT_NE(std::string::npos, f.Ui.Warnings[0].find("MediaDB.db5")) << f.Ui.Warnings[0];
    // No temporary file of the abandoned write is left beside the library.
    // The set kept as the previous one ("MediaDB.db<i>.bak") is no temporary file.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.Folder.Path()))
        if (e.path().extension() != ".bak")
            entries += e.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(9, entries); // the eight files and the settings

    // Once the file can be written again, the next shutdown writes the whole set.
    TScriptedManagerUi ui;
    TTrackManager next(ui, f.Manager.Paths);
    next.Start();
    AddLibraryRow(next, {"a", "b", "c", "1", "0:1", "1", "0", "C:\\x.mp3"});
    next.FormClose();
    EXPECT_TRUE(ui.Warnings.empty());
    EXPECT_EQ("1\r\na\r\n", BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db0")));
    EXPECT_EQ("1\r\n1\r\n", BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db5")));
}

TEST(TrackManagerStartup, SavingFailureIsReportedOnceAndNeverThrows) {
    TManagerFixture f;
    BvTest::WriteWholeFile(f.Folder.Path("blocker"), "a file, not a folder");
    TScriptedManagerUi ui;
    TTrackManager m(ui,
                    {f.Manager.Paths.ProgramFolder, f.Manager.Paths.ProgramFolder + "blocker\\"});
    m.Start();
    AddLibraryRow(m, {"a", "b", "c", "1", "0:1", "1", "0", "C:\\x.mp3"});
    EXPECT_TRUE(m.FormCloseQuery());
    EXPECT_TRUE(ui.Warnings.empty());
    EXPECT_NO_THROW(m.FormClose());
    EXPECT_EQ(1u, ui.Warnings.size());
}

TEST(TrackManagerStartup, UnwritableProgramFolderUsesTheConfigurationFolder) {
    TAudioFixtureFolder config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    TScriptedManagerUi ui;
    TTrackManager m(ui, {WindowsPathOf(config.Path("no-such-program-folder")) + "\\", {}});
    EXPECT_EQ(WindowsPathOf(config.Path("brisvane")) + "\\", m.Paths.DataFolder);
    EXPECT_TRUE(std::filesystem::is_directory(config.Path("brisvane")));
    m.Start();
    m.FormClose();
    EXPECT_TRUE(std::filesystem::exists(config.Path("brisvane/brisvane.ini")));
    EXPECT_TRUE(std::filesystem::exists(config.Path("brisvane/MediaDB.db7")));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(TrackManagerStartup, ResetRestoresTheStartState) {
    TManagerFixture f;
    f.Manager.Start();
    f.Manager.Options.edUpload = "\\other\\";
    f.Manager.ApplyOptions();
    ASSERT_EQ("\\other\\", f.Manager.Model.UploadPath);
    ASSERT_TRUE(f.Manager.Messages.SetText(MessageName::AllMusic, "Alle Musik"));
    for (int i = 0; i < 3; ++i)
        f.Manager.Model.AppendTrack({"a", "t", "b", "0:1", "1", "C:\\" + std::to_string(i) + ".mp3",
                                     "128", std::to_string(i)});
    f.Manager.Model.SyncAllMusic();
    f.Manager.Model.DeleteTrack(2, 1);
    f.Manager.Model.PlaylistTrackUIDs[1].Add("77");
    f.Manager.ListBoxPlayLists.Items.Add("Mine");
    f.Manager.ListBoxPlayLists.ItemIndex = 1;
    f.Manager.Model.TransFlashHandled = 1;
    f.Manager.Model.CancelRequested = 1;
    f.Manager.RefreshTrackView();
    ASSERT_FALSE(f.Manager.Options.cbAutoDetect);
    ASSERT_FALSE(f.Manager.TransFlashTimer.Enabled);

    f.Manager.btnResetProgClick();
    EXPECT_EQ("\\mobile\\audio\\", f.Manager.Model.UploadPath);
    ASSERT_EQ(1, f.Manager.ListBoxPlayLists.Items.Count());
    EXPECT_EQ("Alle Musik", f.Manager.ListBoxPlayLists.Items[0]);
    EXPECT_EQ(0, f.Manager.ListBoxPlayLists.ItemIndex);
    EXPECT_EQ(0, f.Manager.Model.TrackCount());
    EXPECT_EQ(0, f.Manager.Model.DeletedHolder.StringsByName("UID").Count());
    EXPECT_EQ(0, f.Manager.Model.PlaylistTracks[0].Count());
    EXPECT_EQ(1, f.Manager.Model.PlaylistTrackUIDs[1].Count());
    EXPECT_EQ(0, f.Manager.BvPlaylist.Count());
    EXPECT_EQ(0, f.Manager.DeletedList.Count());
    EXPECT_TRUE(f.Manager.TransFlashTimer.Enabled);
    EXPECT_EQ(1, f.Manager.Model.TransFlashHandled);
    EXPECT_EQ(0, f.Manager.Model.CancelRequested);
}

// Library files that never end (a named pipe) or are far larger than any library (sparse
// files of gigabytes): the start neither waits for ever nor runs out of memory. Each such
// file is kept aside untouched and named once with why, the rest of the library is loaded,
// and the next save writes a whole library again.
TEST(TrackManagerStartup, NamedPipeOrHugeLibraryFileIsKeptAsideAndTheRestLoads) {
    const struct {
        const char* file;
        const char* kind;
        bool saved; // the set was written by a save, with its manifest
        const char* why;
        int rows; // rows loaded
    } cases[] = {
        {"MediaDB.db0", "pipe", false, "MediaDB.db0\" is a named pipe, not a file", 2},
        {"MediaDB.db0", "huge", false, "MediaDB.db0\" is 3 GB, more than the 1 GB", 2},
        {"MediaDB.db0", "huge8", true, "MediaDB.db0\" is 8 GB, more than the 1 GB", 0},
        {"MediaDB.manifest", "pipe", true, "MediaDB.manifest\" is a named pipe", 2},
        {"MediaDB.manifest", "huge", true, "MediaDB.manifest\" is 3 GB, more than the 1 MB", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.kind);
        TManagerFixture f;
        if (c.saved) {
            f.Manager.Start();
            AddLibraryRow(f.Manager, {"A", "T1", "Al", "10", "1:0", "128", "0", "C:\\a.mp3"});
            AddLibraryRow(f.Manager, {"B", "T2", "Al", "20", "2:0", "128", "1", "C:\\b.mp3"});
            f.Manager.FormClose();
            f.Ui.Warnings.clear();
        } else {
            for (int i = 1; i < 8; ++i)
                BvTest::WriteWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i)),
                                       i == 4 ? "1:0\r\n2:0\r\n" : "1\r\n2\r\n");
        }
        const std::string path = f.Folder.Path(c.file);
        std::filesystem::remove(path);
        if (std::string(c.kind) == "pipe") {
            ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        } else {
            BvTest::WriteWholeFile(path, "x\r\n");
            ASSERT_EQ(
                0, truncate(path.c_str(), std::string(c.kind) == "huge8" ? 8LL << 30 : 3LL << 30));
        }
        TScriptedManagerUi ui;
        TTrackManager m(ui, f.Manager.Paths);
        m.Start();
        ASSERT_EQ(1u, ui.Warnings.size());
        EXPECT_NE(std::string::npos, ui.Warnings[0].find(c.why)) << ui.Warnings[0];
        EXPECT_NE(std::string::npos, ui.Warnings[0].find("kept aside as")) << ui.Warnings[0];
        EXPECT_EQ(c.rows, m.Model.MediaDB.StringsByName("FileName").Count());
        struct stat st;
        ASSERT_EQ(0, lstat((path + ".damaged").c_str(), &st)) << "kept aside";
        EXPECT_EQ(std::string(c.kind) == "pipe", S_ISFIFO(st.st_mode));
        // The next save writes the eight files and the manifest as regular files again.
        m.FormClose();
        EXPECT_EQ(1u, ui.Warnings.size()) << ui.Warnings.back();
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_LT(st.st_size, 1 << 20);
        TScriptedManagerUi again;
        TTrackManager next(again, f.Manager.Paths);
        next.Start();
        EXPECT_TRUE(again.Warnings.empty()) << again.Warnings[0];
        EXPECT_EQ(c.rows, next.Model.MediaDB.StringsByName("FileName").Count());
    }
}

// ---- Saves on the library's own worker ----------------------------------------------------

namespace {

// The library as `rows` rows whose every value names the library and the row.
void FillLibrary(TTrackManager& m, const std::string& name, int rows) {
    ClearTable(m.Model.MediaDB);
    for (int r = 0; r < rows; ++r)
        AddLibraryRow(m, std::vector<std::string>(8, name + std::to_string(r)));
}

std::vector<std::string> LibraryFiles(const TManagerFixture& f, const std::string& suffix) {
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(
            BvTest::ReadWholeFile(f.Folder.Path("MediaDB.db" + std::to_string(i) + suffix)));
    return files;
}

// What a start in the fixture's folder loads, as one text per row, and what it says.
std::vector<std::string> LoadedRows(const TManagerFixture& f, std::vector<std::string>& warnings) {
    TScriptedManagerUi ui;
    TTrackManager m(ui, f.Manager.Paths);
    m.Start();
    warnings = ui.Warnings;
    std::vector<std::string> rows;
    for (int r = 0; r < TableRowCount(m.Model.MediaDB); ++r) {
        std::string row;
        for (const char* c : DbColumns)
            row += m.Model.MediaDB.StringsByName(c)[r] + "|";
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> RowsNamed(const std::string& name, int rows) {
    std::vector<std::string> all;
    for (int r = 0; r < rows; ++r) {
        std::string row;
        for (int c = 0; c < 8; ++c)
            row += name + std::to_string(r) + "|";
        all.push_back(row);
    }
    return all;
}

} // namespace

// A save still on the worker when the window closes (or when the manager goes without a
// close) is finished first; the close's own save comes after it and is the one that stays.
TEST(TrackManagerStartup, ASaveOnTheWorkerFinishesBeforeTheCloseAndNothingIsLost) {
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed" : "gone without a close");
        TManagerFixture f;
        std::vector<std::string> warnings;
        {
            TScriptedManagerUi ui;
            TTrackManager m(ui, f.Manager.Paths);
            m.Start();
            FillLibrary(m, "A", 20000);
            m.SaveMediaDBInBackground();
            // The library changes while its copy is made and written: cleared, then added to.
            m.Clear1Click();
            for (int r = 0; r < 3; ++r)
                AddLibraryRow(m, std::vector<std::string>(8, "B" + std::to_string(r)));
            if (close) {
                m.FormClose();
                EXPECT_FALSE(m.SavingMediaDB());
            }
            EXPECT_TRUE(ui.Warnings.empty());
        }
        const std::vector<std::string> rows = LoadedRows(f, warnings);
        EXPECT_TRUE(warnings.empty());
        if (close) {
            EXPECT_EQ(RowsNamed("B", 3), rows);
            // The library saved before it is the previous set, whole.
            const std::string keptArtists = LibraryFiles(f, ".bak")[0];
            EXPECT_EQ(20000, std::count(keptArtists.begin(), keptArtists.end(), '\n'));
            EXPECT_EQ(0u, keptArtists.rfind("A0\r\n", 0));
        } else {
            EXPECT_EQ(RowsNamed("A", 20000), rows);
        }
    }
}

// A save does not read back the set it wrote itself; a file another program changed since,
// even to the same size, is read again and is not taken for the set written.
// A large library's save copies a column a turn: a row an add puts in between two columns'
// copies waits for the next save, and the files written are of one library, every file
// holding the same rows.
TEST(TrackManagerStartup, ASaveCopiedAColumnATurnWritesOneLibrary) {
    TManagerFixture f;
    std::vector<std::string> warnings;
    {
        TScriptedManagerUi ui;
        TTrackManager m(ui, f.Manager.Paths);
        m.Start();
        FillLibrary(m, "A", 20000);
        m.SaveMediaDBInBackground();
        EXPECT_TRUE(m.SavingMediaDB());
        BvTest::Turn(0);
        AddLibraryRow(m, std::vector<std::string>(8, "late"));
        EXPECT_TRUE(BvTest::WaitFor([&m] { return !m.SavingMediaDB(); }));
        const std::vector<std::string> files = LibraryFiles(f, "");
        for (const std::string& file : files)
            EXPECT_EQ(20000, std::count(file.begin(), file.end(), '\n'));
        EXPECT_EQ(std::string::npos, files[7].find("late"));
        EXPECT_TRUE(ui.Warnings.empty());
        m.FormClose();
    }
    const std::vector<std::string> rows = LoadedRows(f, warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(20001u, rows.size());
    EXPECT_EQ("late|late|late|late|late|late|late|late|", rows.back());
}

TEST(TrackManagerStartup, AFileChangedAfterASaveOnTheWorkerIsReadAgain) {
    TManagerFixture f;
    f.Manager.Start();
    FillLibrary(f.Manager, "A", 5);
    f.Manager.SaveMediaDBInBackground();
    f.Manager.WaitForMediaDBSave();
    FillLibrary(f.Manager, "B", 5);
    f.Manager.SaveMediaDBInBackground();
    f.Manager.WaitForMediaDBSave();
    const std::vector<std::string> kept = LibraryFiles(f, ".bak");
    ASSERT_EQ("A0\r\nA1\r\nA2\r\nA3\r\nA4\r\n", kept[0]);
    ASSERT_EQ("B0\r\nB1\r\nB2\r\nB3\r\nB4\r\n", LibraryFiles(f, "")[0]);
    {
        // Rewritten in place by another program: the same file and size, other bytes.
        std::fstream file(f.Folder.Path("MediaDB.db0"), std::ios::in | std::ios::out);
        file.write("X", 1);
    }
    FillLibrary(f.Manager, "C", 2);
    f.Manager.SaveMediaDBInBackground();
    f.Manager.WaitForMediaDBSave();
    BvTest::Drain();
    EXPECT_TRUE(f.Ui.Warnings.empty()) << f.Ui.Warnings.front();
    // The changed set is no set to keep: the one kept before stays the previous one.
    EXPECT_EQ(kept, LibraryFiles(f, ".bak"));
    std::vector<std::string> warnings;
    EXPECT_EQ(RowsNamed("C", 2), LoadedRows(f, warnings));
    EXPECT_TRUE(warnings.empty());
}

// What a save on the worker could not write is said once, on the GUI thread; the files stay
// as they were.
TEST(TrackManagerStartup, ASaveOnTheWorkerThatFailsIsReported) {
    TManagerFixture f;
    f.Manager.Start();
    FillLibrary(f.Manager, "A", 2);
    f.Manager.SaveMediaDB();
    const std::string locked = f.Folder.Path("MediaDB.db5");
    ASSERT_EQ(0, chmod(locked.c_str(), 0444));
    FillLibrary(f.Manager, "B", 2);
    f.Manager.SaveMediaDBInBackground();
    f.Manager.WaitForMediaDBSave();
    EXPECT_TRUE(BvTest::WaitFor([&] { return !f.Ui.Warnings.empty(); }));
    chmod(locked.c_str(), 0644);
    ASSERT_EQ(1u, f.Ui.Warnings.size());
    EXPECT_NE(std::string::npos, f.Ui.Warnings[0].find("MediaDB.db5")) << f.Ui.Warnings[0];
    std::vector<std::string> warnings;
    EXPECT_EQ(RowsNamed("A", 2), LoadedRows(f, warnings));
}
