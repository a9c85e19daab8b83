// Names on the card: every file an update writes there has a name FAT32 and exFAT hold, with
// renaming off and on, and the database lists each file under the name it really has; a file
// the card will not take is left out and the run goes on. The
// card is a Linux folder, which would take any of these names; the program's own rule must
// make them legal. What libgpod reads of the database is checked where its reader is built
// (/work/shared/peers/build.sh into build/peers, or BV_GPOD_DUMP).
#include "UpdateTestSupport.h"

#include "DatabaseInspector.h"
#include "PhoneCard.h"
#include "TextCodec.h"

#include <cstdio>
#include <cwctype>
#include <map>
#include <set>

using namespace BvTest;

namespace {

// The rule of FAT32's and exFAT's long names, written apart from the program's: no
// " * / : < > ? \ | or control character, no trailing dot or blank, at most 255 UTF-16 units.
std::string FatNameProblem(const std::string& name) {
    const std::u16string units = Utf8ToUtf16(name);
    if (units.empty())
        return "empty";
    if (Utf16ToUtf8(units) != name)
        return "not UTF-8";
    if (units.size() > 255)
        return std::to_string(units.size()) + " UTF-16 units";
    if (units.back() == u'.' || units.back() == u' ')
        return "ends in a dot or a blank";
    for (char16_t c : units)
        if (c < 0x20 || c == 0x7F ||
            std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos)
            return "holds a refused character";
    return {};
}

// Letter case aside, as the card's file system compares names.
std::u16string Folded(const std::string& name) {
    std::u16string units = Utf8ToUtf16(name);
    for (char16_t& c : units)
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return units;
}

std::vector<std::string> CardFiles(const std::string& card) {
    std::vector<std::string> names;
    const std::string folder = card + "/mobile/audio";
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
    return names;
}

// The file names of the tracks the program's own reader finds in the card's database.
std::multiset<std::string> ReaderListed(const std::string& dbLinuxPath) {
    TBvMultiStringHolder temp = MakeTempStringHolder();
    TPlaylistLists uids;
    TReaderContext context;
    context.PhoneDrive = 'E';
    context.IsInTrackList = [](std::string_view) { return false; };
    TDatabaseInspector inspector;
    inspector.Open(WindowsPathOf(dbLinuxPath), temp, uids, context, false);
    std::multiset<std::string> names;
    const TStringList& files = temp.StringsByName("FileName");
    for (int i = 0; i < files.Count(); ++i)
        names.insert(files[i].substr(files[i].rfind('\\') + 1));
    return names;
}

std::string GpodDump() {
    if (const char* path = std::getenv("BV_GPOD_DUMP"))
        return path;
    const std::string built = std::string(BV_SOURCE_DIR) + "/build/peers/gpod_dump";
    return fs::exists(built) ? built : std::string();
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// How many times libgpod's reader names each card file of the upload folder: a track's
// location is ":mobile:audio:<name>".
std::map<std::string, int> GpodListed(const std::string& dump, const std::string& dbLinuxPath,
                                      const std::vector<std::string>& onCard, std::string& text) {
    text = CommandOutput("'" + dump + "' '" + dbLinuxPath + "' 2>&1");
    std::map<std::string, int> seen;
    for (const std::string& name : onCard) {
        const std::string location = ":mobile:audio:" + name;
        for (size_t at = text.find(location); at != std::string::npos;
             at = text.find(location, at + 1)) {
            const size_t end = at + location.size();
            // The whole location, not the start of a longer one.
            if (end == text.size() || text[end] == '\n' || text[end] == '"' || text[end] == '\t' ||
                text[end] == ' ' || text[end] == '|')
                ++seen[name];
        }
    }
    return seen;
}

struct TNameCase {
    std::string PcName; // the file's name on the computer
    std::string Title;  // the track's title, which the rename template uses
};

} // namespace

TEST(CardNames, EveryNameOnTheCardIsOneFatAndExfatHold) {
    const std::string longTitle(300, 'L');
    std::string wideTitle;
    for (int i = 0; i < 300; ++i)
        wideTitle += "\xC3\xBC"; // ü: 300 UTF-16 units, 600 bytes
    const std::vector<TNameCase> cases = {
        {"What's Going On?.mp3", "What's Going On?"},
        {"AC|DC.mp3", "AC|DC"},
        {"Song.mp3", "Song"},
        {"SONG.mp3", "SONG"},
        {"Star*Quote\"<less>greater.mp3", "Star*\"<>"},
        {"Tab\there\x01"
         "control.mp3",
         "Tab\there\x01"
         "control"},
        {"Dots and blanks. . .mp3", "Dots and blanks. . ."},
        {std::string(251, 'n') + ".mp3", longTitle},
        {"wide.mp3", wideTitle},
        {"Slash in title.mp3", "A/B\\C:D"},
    };
    struct TNaming {
        const char* Name;
        bool Rename;
        const char* Template;
    };
    const TNaming namings[] = {
        {"renaming off", false, ""},
        {"renaming on", true, "<artist> - <title><ext>"},
        {"renaming on, a template without the extension", true, "<title>"},
    };
    const std::string dump = GpodDump();
    if (dump.empty())
        std::printf("gpod_dump not built (/work/shared/peers/build.sh build/peers): libgpod's "
                    "reading is not checked\n");
    for (const TNaming& naming : namings) {
        SCOPED_TRACE(naming.Name);
        TCardRun t;
        t.M().Options.cbRNTO = naming.Rename;
        t.M().Options.comboRNTO = naming.Template;
        for (const TNameCase& c : cases) {
            const int row = t.Add(t.PcFile("v23_latin1_cbr.mp3", c.PcName));
            ASSERT_GE(row, 0) << c.PcName;
            t.M().Model.TrackListHolder.StringsByName("Title").Put(t.M().Model.TrackCount() - 1,
                                                                   c.Title);
        }
        ASSERT_EQ(static_cast<int>(cases.size()), t.M().Model.TrackCount());
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        EXPECT_FALSE(t.Logged("tracks are missing")) << t.AllLog();

        const std::vector<std::string> onCard = CardFiles(t.Card);
        EXPECT_EQ(cases.size(), onCard.size());
        std::set<std::u16string> folded;
        for (const std::string& name : onCard) {
            EXPECT_EQ("", FatNameProblem(name)) << name;
            EXPECT_TRUE(folded.insert(Folded(name)).second)
                << name << " differs from another name only by case";
        }
        // The program's reader and the track list name exactly the files on the card.
        const std::multiset<std::string> expected(onCard.begin(), onCard.end());
        EXPECT_EQ(expected, ReaderListed(t.DbPath()));
        std::multiset<std::string> rows;
        for (int r = 0; r < t.M().Model.TrackCount(); ++r) {
            const std::string f = t.Field(r, "FileName");
            rows.insert(f.substr(f.rfind('\\') + 1));
        }
        EXPECT_EQ(expected, rows);
        if (!naming.Rename) {
            const std::set<std::string> names(onCard.begin(), onCard.end());
            for (const char* name : {"What's Going On_.mp3", "AC_DC.mp3", "Song.mp3",
                                     "SONG (2).mp3", "Tab_here_control.mp3"})
                EXPECT_EQ(1u, names.count(name)) << name;
        }
        if (!dump.empty()) {
            std::string text;
            const std::map<std::string, int> seen = GpodListed(dump, t.DbPath(), onCard, text);
            for (const std::string& name : onCard)
                EXPECT_EQ(1, seen.count(name) ? seen.at(name) : 0)
                    << name << " as libgpod reads the database:\n"
                    << text;
        }
    }
}

TEST(CardNames, TheOneNameRule) {
    const struct {
        std::string Wanted;
        std::string Expected;
    } cases[] = {
        {"What's Going On?.mp3", "What's Going On_.mp3"},
        {"AC|DC.mp3", "AC_DC.mp3"},
        {"a\"b*c/d:e<f>g?h\\i|j.mp3", "a_b_c_d_e_f_g_h_i_j.mp3"},
        {"tab\tnul\x01"
         "del\x7F.mp3",
         "tab_nul_del_.mp3"},
        {"ends with dots...", "ends with dots"},
        {"ends with blanks   ", "ends with blanks"},
        {". . .", "_"},
        {"", "_"},
        {"bad \xFF byte.mp3", "bad _ byte.mp3"},
        {std::string(300, 'x') + ".mp3", std::string(251, 'x') + ".mp3"},
        {std::string(260, 'x') + " .mp3", std::string(251, 'x') + ".mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Expected, CardFileName(c.Wanted)) << c.Wanted;
        EXPECT_TRUE(IsCardFileName(CardFileName(c.Wanted))) << c.Wanted;
        EXPECT_EQ("", FatNameProblem(CardFileName(c.Wanted))) << c.Wanted;
    }
    // 300 two-byte letters are cut whole, the extension kept.
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "\xC3\xBC";
    const std::string cut = CardFileName(wide + ".m4a");
    EXPECT_EQ(".m4a", cut.substr(cut.size() - 4));
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ("", FatNameProblem(cut));
    EXPECT_FALSE(IsCardFileName("a?.mp3"));
    EXPECT_FALSE(IsCardFileName("trailing."));
}

// A file the card will not create (here a folder stands where it would go) is left out with
// its reason, counted missing, and the run goes on to write a database of exactly the files
// on the card; in the copy pass and in the convert pass alike.
TEST(CardNames, OneFileTheCardRefusesDoesNotFailTheRun) {
    const struct {
        const char* Name;
        bool Reencode;
    } passes[] = {{"copy pass", false}, {"convert pass", true}};
    const std::string dump = GpodDump();
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.Name);
        TCardRun t;
        if (pass.Reencode) {
            t.M().Options.cbAutoEncode = true;
            t.M().Options.cbBitrate = "112";
            t.M().Options.comboConverters = "lame";
        }
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "Blocked.mp3"));
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "Fine.mp3"));
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "Also fine.mp3"));
        ASSERT_EQ(3, t.M().Model.TrackCount());
        fs::create_directories(t.Card + "/mobile/audio/Blocked.mp3");
        WriteWholeFile(t.Card + "/mobile/audio/Blocked.mp3/inside", "x");
        t.Update();

        EXPECT_TRUE(t.Logged("Blocked.mp3")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        EXPECT_TRUE(t.Logged("1 track is missing")) << t.AllLog();
        EXPECT_FALSE(t.Logged("Update failed")) << t.AllLog();
        const std::multiset<std::string> expected{"Also fine.mp3", "Fine.mp3"};
        EXPECT_EQ(expected, ReaderListed(t.DbPath()));
        const std::vector<std::string> files = CardFiles(t.Card);
        EXPECT_EQ(3u, files.size()) << "the two tracks and the folder in the way";
        EXPECT_TRUE(fs::is_directory(t.Card + "/mobile/audio/Blocked.mp3"));
        EXPECT_EQ(t.Folder.Path("pc/Blocked.mp3"), ToLinuxPath(t.Field(0, "FileName")))
            << "the row keeps its PC file";
        if (!dump.empty()) {
            std::string text;
            const std::map<std::string, int> seen =
                GpodListed(dump, t.DbPath(), {"Blocked.mp3", "Fine.mp3", "Also fine.mp3"}, text);
            EXPECT_EQ(0u, seen.count("Blocked.mp3")) << text;
            EXPECT_EQ(1, seen.count("Fine.mp3") ? seen.at("Fine.mp3") : 0) << text;
            EXPECT_EQ(1, seen.count("Also fine.mp3") ? seen.at("Also fine.mp3") : 0) << text;
            EXPECT_NE(std::string::npos, text.find("tracks 2 ")) << text;
        }
    }
}

// A track whose file already lies on the card under its name in another letter case is not
// copied again, and the database lists the name that file has.
TEST(CardNames, FileAlreadyThereInAnotherCaseIsListedUnderItsOwnName) {
    TCardRun t;
    const std::string pc = t.PcFile("v23_latin1_cbr.mp3", "Song.mp3");
    fs::create_directories(t.Card + "/mobile/audio");
    const std::string there = t.Card + "/mobile/audio/sONG.mp3";
    fs::copy_file(ToLinuxPath(pc), there);
    fs::last_write_time(there, fs::last_write_time(ToLinuxPath(pc)));
    t.Add(pc);
    t.Update();
    EXPECT_TRUE(t.Logged("No sense to copy Song.mp3")) << t.AllLog();
    EXPECT_EQ(std::vector<std::string>{"sONG.mp3"}, CardFiles(t.Card));
    EXPECT_EQ("E:\\mobile\\audio\\sONG.mp3", t.Field(0, "FileName"));
    EXPECT_EQ(std::multiset<std::string>{"sONG.mp3"}, ReaderListed(t.DbPath()));
}
