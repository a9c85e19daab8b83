/*
 * Tests of how the track manager reads, checks and writes its settings file: defaults without a
 * file, a round trip that keeps key order, damaged or out-of-range values, number fields checked
 * on apply, language files, dialog handlers, the re-encode predicate, and a pipe or huge file
 * standing in the file's place. Each test builds a TSettings whose manager reads brisvane.ini on
 * Start and writes it on SaveSettings. Restart builds a new manager on the same folder to see what
 * the next run of the program reads. Warnings are counted on the scripted UI, so a test can check
 * that each problem is told exactly once.
 */
#include "TrackManager.h"

#include "AudioFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using BvTest::TAudioFixtureFolder;
using BvTest::WindowsPathOf;

// Restart replaces only Manager, so Folder, Ui with its recorded warnings and messages, and
// Languages carry over restarts unless a test clears them. Ui is declared before Manager, so it is
// destroyed after it.
struct TSettings {
    TAudioFixtureFolder Folder;
    TScriptedManagerUi Ui;
    std::unique_ptr<TTrackManager> Manager;
    std::vector<std::string> Languages;

    // Calling Restart here means Manager is never null once a TSettings exists.
    TSettings() { Restart(); }
    // Tests build expected paths by appending to this, as ProgramFolder() + "lame.exe", so the
    // trailing backslash matters.
    std::string ProgramFolder() const { return WindowsPathOf(Folder.Path()) + "\\"; }
    // A fresh manager on the same folder, as the next run of the program.
    TTrackManager& Restart() {
        // Assigning the unique_ptr destroys the previous manager, so any reference taken from an
        // earlier Restart or *Manager dangles after this.
        Manager = std::make_unique<TTrackManager>(Ui, TManagerPaths{ProgramFolder(), {}});
        // Records, in order, each language file path the manager applies.
        Manager->LanguageSink = [this](const std::string& file) { Languages.push_back(file); };
        return *Manager;
    }
    // Must be called before Start, since Start is where the file is read.
    void WriteIni(const std::string& text) {
        BvTest::WriteWholeFile(Folder.Path("brisvane.ini"), text);
    }
    std::string Ini() { return BvTest::ReadWholeFile(Folder.Path("brisvane.ini")); }
};

// The key names of the settings file in the order they stand.
std::vector<std::string> KeysInFile(const std::string& text) {
    std::vector<std::string> keys;
    TStringList lines;
    lines.SetText(text);
    for (int i = 0; i < lines.Count(); ++i) {
        // A key is the text before the first '=', so "A=b=c" gives "A". Lines without '=', such as
        // the "[SETTINGS]" header, are skipped, and a bare "=" gives an empty key.
        const size_t eq = lines[i].find('=');
        if (eq != std::string::npos)
            keys.push_back(lines[i].substr(0, eq));
    }
    return keys;
}

} // namespace

// With no brisvane.ini, Start gives the defaults and no warning. The converter defaults to
// lame.exe in the program folder.
TEST(TrackManagerSettings, DefaultsWithoutASettingsFile) {
    TSettings s;
    TTrackManager& m = *s.Manager;
    m.Start();
    const TOptions& o = m.Options;
    EXPECT_EQ("96", o.comboM4ABitrate);
    EXPECT_EQ("128", o.cbBitrate);
    EXPECT_EQ("\\mobile\\audio\\", m.Model.UploadPath);
    EXPECT_EQ(s.ProgramFolder() + "lame.exe", o.comboConverters);
    EXPECT_EQ("<artist> - <title><ext>", o.comboRNTO);
    EXPECT_TRUE(o.cbCheckSpace && o.cbShowPanel && o.cbAutoReadDB && o.cbOnlyRemovable &&
                o.cbInfoHints && o.rbM4A_CBR);
    EXPECT_FALSE(o.cbAutoDetect || o.cbAutoEncode || o.cbRNTO || o.rbM4A_VBR);
    EXPECT_EQ(4, o.comboM4A_VBR_Quality);
    EXPECT_EQ(0, o.ComboFormat);
    // Automatic detection is off by default, so the detection timer is disabled and the drive box
    // is shown.
    EXPECT_FALSE(m.TransFlashTimer.Enabled);
    EXPECT_EQ(2000, m.TransFlashTimer.Interval);
    EXPECT_EQ(1000, m.TimerBeforeShow.Interval);
    EXPECT_EQ(4000, m.TimerAfterShow.Interval);
    EXPECT_TRUE(m.DriveComboVisible);
    EXPECT_TRUE(s.Ui.Warnings.empty());
    // No language file: nothing is applied and the saved language stays.
    EXPECT_EQ(-1, o.comboLang);
    EXPECT_TRUE(s.Languages.empty());
}

// Every option is moved away from its default, saved, and read back by a fresh manager.
TEST(TrackManagerSettings, RoundTripKeepsEveryWrittenKeyInItsOrder) {
    TSettings s;
    TTrackManager& m = *s.Manager;
    m.Start();
    TOptions& o = m.Options;
    o.cbAutoEncode = true;
    o.cbCheckSpace = false;
    o.cbAutoDetect = true;
    o.cbShowPanel = false;
    o.cbOnlyRemovable = false;
    o.cbBitrate = "160";
    o.edUpload = "\\music\\up\\";
    o.comboConverters = "C:\\usr\\bin\\lame";
    o.edTFTime = "3000";
    o.cbHighQualityM4a = true;
    o.comboM4ABitrate = "64";
    o.rbM4A_VBR = true;
    o.rbM4A_CBR = false;
    o.comboM4A_VBR_Quality = 6;
    o.ComboFormat = 1;
    o.cbAutoReadDB = false;
    o.cbMultiLinePlaylist = true;
    o.cbRNTO = true;
    o.comboRNTO = "<#> <title><ext>";
    o.cbInfoHints = false;
    o.edHintShowAfter = "1500";
    o.edHintHide = "7000";
    o.cbChangeExt = true;
    m.SaveSettings();
    // The keys in the order SaveSettings writes them. ChangeExt is set above but has no key here.
    const std::vector<std::string> order = {"AutoEncode",
                                            "CheckFreeSpace",
                                            "AutoDetect",
                                            "ShowPanel",
                                            "OnlyRemovableDevices",
                                            "MaxBitrate",
                                            "UploadPath",
                                            "Converter",
                                            "TransFlashDetectInterval",
                                            "HighQualityM4a",
                                            "Bitrate",
                                            "VBR",
                                            "CBR",
                                            "VBR_QUALITY",
                                            "ConvertToFormat",
                                            "Language",
                                            "AutoReadDB",
                                            "MultiLinePlaylist",
                                            "Rename",
                                            "RenameTo",
                                            "InfoHints",
                                            "InfoHintsShowAfter",
                                            "InfoHintsHideAfter"};
    EXPECT_EQ(order, KeysInFile(s.Ini()));
    EXPECT_NE(std::string::npos, s.Ini().find("[SETTINGS]"));
    // No language file is in the folder, yet English.lng is the language written.
    EXPECT_NE(std::string::npos, s.Ini().find("Language=English.lng"));

    // This destroys the first manager, so m must not be used after this line.
    TTrackManager& again = s.Restart();
    again.Start();
    const TOptions& r = again.Options;
    EXPECT_TRUE(r.cbAutoEncode);
    EXPECT_FALSE(r.cbCheckSpace);
    EXPECT_TRUE(r.cbAutoDetect);
    EXPECT_FALSE(r.cbShowPanel);
    EXPECT_FALSE(r.cbOnlyRemovable);
    EXPECT_EQ("160", r.cbBitrate);
    EXPECT_EQ("\\music\\up\\", r.edUpload);
    EXPECT_EQ("\\music\\up\\", again.Model.UploadPath);
    EXPECT_EQ("C:\\usr\\bin\\lame", r.comboConverters);
    EXPECT_EQ("3000", r.edTFTime);
    EXPECT_TRUE(r.cbHighQualityM4a);
    EXPECT_EQ("64", r.comboM4ABitrate);
    EXPECT_TRUE(r.rbM4A_VBR);
    EXPECT_FALSE(r.rbM4A_CBR);
    EXPECT_EQ(6, r.comboM4A_VBR_Quality);
    EXPECT_EQ(1, r.ComboFormat);
    EXPECT_FALSE(r.cbAutoReadDB);
    EXPECT_TRUE(r.cbMultiLinePlaylist);
    EXPECT_TRUE(r.cbRNTO);
    EXPECT_EQ("<#> <title><ext>", r.comboRNTO);
    EXPECT_FALSE(r.cbInfoHints);
    EXPECT_EQ("1500", r.edHintShowAfter);
    EXPECT_EQ("7000", r.edHintHide);
    // ChangeExt is read but never written.
    EXPECT_FALSE(r.cbChangeExt);
    // Automatic detection starts the timer with the saved interval and hides the drive box.
    EXPECT_TRUE(again.TransFlashTimer.Enabled);
    EXPECT_EQ(3000, again.TransFlashTimer.Interval);
    EXPECT_FALSE(again.DriveComboVisible);
    // cb2Step was never set before saving; it comes back true together with ConvertToFormat=1.
    EXPECT_TRUE(r.cb2Step);
}

// The file mixes a header without ']', a lower-case section, non-numbers, out-of-range numbers,
// CBR and VBR both off, and a line with an empty key.
TEST(TrackManagerSettings, DamagedFileFallsBackToDefaultsAndClamps) {
    TSettings s;
    s.WriteIni("garbage line\r\n[SETTINGS\r\n[settings]\r\nAutoDetect=abc\r\n"
               "TransFlashDetectInterval=xyz\r\nVBR_QUALITY=99\r\nConvertToFormat=-3\r\n"
               "UploadPath=music\r\nCBR=0\r\nVBR=0\r\nChangeExt=1\r\nChangeExtTo=.ogg\r\n"
               "InfoHintsShowAfter=soon\r\n=\r\n");
    TTrackManager& m = *s.Manager;
    m.Start();
    EXPECT_FALSE(m.Options.cbAutoDetect);
    EXPECT_EQ("2000", m.Options.edTFTime);
    // VBR_QUALITY=99 is clamped to 7 and ConvertToFormat=-3 to 0, and both are kept when saved.
    EXPECT_EQ(7, m.Options.comboM4A_VBR_Quality);
    EXPECT_EQ(0, m.Options.ComboFormat);
    // "music" is given a backslash on each side, becoming "\music\".
    EXPECT_EQ("\\music\\", m.Model.UploadPath);
    // With CBR=0 and VBR=0, CBR is turned back on so one mode is chosen.
    EXPECT_TRUE(m.Options.rbM4A_CBR);
    EXPECT_TRUE(m.Options.cbChangeExt);
    EXPECT_EQ(".ogg", m.Options.edChangeExt);
    // The bad delay is named once, its last valid value kept, shown and saved.
    ASSERT_EQ(1u, s.Ui.Warnings.size());
    EXPECT_NE(std::string::npos, s.Ui.Warnings[0].find("soon"));
    // "soon" leaves the delay at 1000 ms, and that is also the value SaveSettings writes.
    EXPECT_EQ(1000, m.TimerBeforeShow.Interval);
    EXPECT_EQ("1000", m.Options.edHintShowAfter);
    m.SaveSettings();
    EXPECT_NE(std::string::npos, s.Ini().find("InfoHintsShowAfter=1000"));
    EXPECT_NE(std::string::npos, s.Ini().find("VBR_QUALITY=7"));
}

// Text fields are checked only when ApplyOptions runs. A bad value keeps the previous one, and
// every bad field is named in a single warning.
TEST(TrackManagerSettings, NumberFieldsAreCheckedWhenApplied) {
    TSettings s;
    TTrackManager& m = *s.Manager;
    m.Start();
    m.Options.edTFTime = "5000";
    m.Options.edHintHide = "never";
    m.Options.cbBitrate = "fast";
    m.ApplyOptions();
    EXPECT_EQ(5000, m.TransFlashTimer.Interval);
    EXPECT_EQ(4000, m.TimerAfterShow.Interval);
    // "fast" is refused, so MaxBitrate stays at 128, the default cbBitrate.
    EXPECT_EQ(128, m.Applied.MaxBitrate);
    ASSERT_EQ(1u, s.Ui.Warnings.size());
    EXPECT_NE(std::string::npos, s.Ui.Warnings[0].find("never"));
    EXPECT_NE(std::string::npos, s.Ui.Warnings[0].find("fast"));
    // Out of range values are clamped: the detection interval stays between 250 ms and an hour.
    m.Options.edTFTime = "10";
    // 10 ms is below the lower bound and becomes 250.
    m.ApplyOptions();
    EXPECT_EQ(250, m.TransFlashTimer.Interval);
    // 99999999 becomes 3600000, which is 60 * 60 * 1000 ms.
    m.Options.edTFTime = "99999999";
    m.ApplyOptions();
    EXPECT_EQ(3600000, m.TransFlashTimer.Interval);
    // A bad text typed after the last apply is not saved.
    m.Options.edTFTime = "oops";
    m.SaveSettings();
    // The saved interval is the last applied value, 3600000, not the unapplied "oops".
    EXPECT_NE(std::string::npos, s.Ini().find("TransFlashDetectInterval=3600000"));
}

TEST(TrackManagerSettings, LanguageFiles) {
    TSettings s;
    // The saved name is "russian.LNG", which differs in case from the file written below.
    s.WriteIni("[SETTINGS]\r\nLanguage=russian.LNG\r\n");
    TTrackManager& first = *s.Manager;
    first.Start();
    first.SaveSettings();
    // Without a language file the saved language stays as it was.
    EXPECT_NE(std::string::npos, s.Ini().find("Language=russian.LNG"));

    BvTest::WriteWholeFile(s.Folder.Path("Deutsch.lng"), "<x/>");
    BvTest::WriteWholeFile(s.Folder.Path("Russian.lng"), "<x/>");
    BvTest::WriteWholeFile(s.Folder.Path("notes.lngx"), "");
    TTrackManager& m = s.Restart();
    m.Start();
    // Only names ending in ".lng" are listed, so "notes.lngx" is not. The saved "russian.LNG"
    // matches "Russian.lng" despite the case, and the name as found on disk is the one selected.
    ASSERT_EQ(2u, m.Options.comboLangItems.size());
    EXPECT_EQ("Russian.lng", m.Options.SelectedLanguage());
    ASSERT_EQ(1u, s.Languages.size());
    // The selected file is passed to LanguageSink once, as a full path in the program folder.
    EXPECT_EQ(s.ProgramFolder() + "Russian.lng", s.Languages[0]);

    // No "English.lng" among the files: the first one found is selected.
    s.WriteIni("[SETTINGS]\r\n");
    TTrackManager& other = s.Restart();
    other.Start();
    EXPECT_EQ(0, other.Options.comboLang);
}

TEST(TrackManagerSettings, DialogHandlers) {
    TSettings s;
    TTrackManager& m = *s.Manager;
    m.Start();
    // With ComboFormat 0, choosing VBR shows a message and leaves CBR selected.
    m.rbM4A_VBRClick();
    EXPECT_EQ(std::vector<std::string>{"No MP3 VBR support! Yet :-)"}, s.Ui.Messages);
    EXPECT_TRUE(m.Options.rbM4A_CBR);
    EXPECT_FALSE(m.Options.rbM4A_VBR);
    m.Options.ComboFormat = 1;
    // Format 1 sets cb2Step, and after that VBR can be chosen.
    m.ComboFormatChange();
    EXPECT_TRUE(m.Options.cb2Step);
    m.rbM4A_VBRClick();
    EXPECT_TRUE(m.Options.rbM4A_VBR);
    EXPECT_FALSE(m.Options.rbM4A_CBR);

    m.Options.cbAutoDetect = true;
    // The only-removable box is hidden as soon as the option is clicked, before any apply.
    m.cbAutoDetectClick();
    EXPECT_FALSE(m.OnlyRemovableVisible);
    // The drive box follows the option only when it is applied.
    EXPECT_TRUE(m.DriveComboVisible);
    // A false dialog result changes nothing shown. The true result below applies the options,
    // hiding the drive box and starting the timer.
    s.Ui.OptionsResults.push_back(false);
    m.btnOptionsClick();
    EXPECT_TRUE(m.DriveComboVisible);
    s.Ui.OptionsResults.push_back(true);
    m.btnOptionsClick();
    EXPECT_FALSE(m.DriveComboVisible);
    EXPECT_TRUE(m.TransFlashTimer.Enabled);
    m.Options.cbAutoDetect = false;
    m.cbAutoDetectClick();
    EXPECT_TRUE(m.OnlyRemovableVisible);
    // With automatic detection off, expanding the actions group shows the drive box again.
    m.bvGroupActionsExpanded();
    EXPECT_TRUE(m.DriveComboVisible);
}

// One predicate, TrackWouldBeReencoded, decides for statistics and for update. MaxBitrate is the
// default 128 here.
TEST(TrackManagerSettings, SameReencodePredicateForStatisticsAndUpdate) {
    TSettings s;
    TTrackManager& m = *s.Manager;
    m.Start();
    m.Model.PhoneDrive = 'E';
    auto add = [&](const char* file, const char* kbps) {
        // The sixth field is the file path and the seventh the bit rate, the values checked in the
        // cases below.
        return m.Model.AppendTrack({"a", "t", "b", "3:5", "1000", file, kbps, "0"});
    };
    const int high = add("C:\\m\\a.mp3", "320");
    const int low = add("C:\\m\\b.mp3", "128");
    const int m4a = add("C:\\m\\c.m4a", "320");
    const int onCard = add("E:\\mobile\\audio\\d.mp3", "320");
    const int bad = add("C:\\m\\e.MP3", "x");
    const int upper = add("C:\\m\\f.MP3", "192");
    // With cbAutoEncode off, even a 320 kbit/s file is not re-encoded.
    EXPECT_FALSE(m.TrackWouldBeReencoded(high));
    m.Options.cbAutoEncode = true;
    EXPECT_TRUE(m.TrackWouldBeReencoded(high));
    // 128 is not above MaxBitrate 128, so this file is not re-encoded.
    EXPECT_FALSE(m.TrackWouldBeReencoded(low));
    // The codec library decodes an M4A for the encoder.
    EXPECT_TRUE(m.TrackWouldBeReencoded(m4a));
    // A file already on drive E, the phone drive, is not re-encoded even at 320.
    EXPECT_FALSE(m.TrackWouldBeReencoded(onCard));
    // A bit rate of "x" is not a number, so the track is not re-encoded.
    EXPECT_FALSE(m.TrackWouldBeReencoded(bad));
    // The upper-case ".MP3" extension is matched, and 192 is above 128.
    EXPECT_TRUE(m.TrackWouldBeReencoded(upper));
}

// A named pipe or a file of gigabytes in the settings file's place: the start does not
// wait or run out of memory, the defaults apply with one message naming the file and why,
// the thing is kept aside untouched, and the settings saved at exit are a fresh file.
TEST(TrackManagerSettings, NamedPipeOrHugeSettingsFileIsKeptAsideAndDefaultsApply) {
    const struct {
        const char* kind;
        const char* why;
    } cases[] = {{"pipe", "is a named pipe, not a file"},
                 {"huge", "is 8 GB, more than the 8 MB such a file can hold"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TSettings s;
        const std::string ini = s.Folder.Path("brisvane.ini");
        if (std::string(c.kind) == "pipe") {
            // Opening a FIFO for reading blocks until a writer appears, so Start must not open it
            // that way.
            ASSERT_EQ(0, mkfifo(ini.c_str(), 0600));
        } else {
            s.WriteIni("[SETTINGS]\r\nMaxBitrate=192\r\n");
            // 8LL << 30 is 8589934592 bytes. The MaxBitrate=192 line is not applied, so cbBitrate
            // stays at 128.
            ASSERT_EQ(0, truncate(ini.c_str(), 8LL << 30));
        }
        TTrackManager& m = *s.Manager;
        m.Start();
        EXPECT_EQ("128", m.Options.cbBitrate);
        ASSERT_EQ(1u, s.Ui.Warnings.size());
        const std::string& w = s.Ui.Warnings[0];
        EXPECT_NE(std::string::npos, w.find(c.why)) << w;
        EXPECT_NE(std::string::npos, w.find("kept aside as " + m.SettingsFileName() + ".damaged"))
            << w;
        struct stat st;
        // The set-aside file keeps its kind and size: still a FIFO, or still 8 GB.
        ASSERT_EQ(0, stat((ini + ".damaged").c_str(), &st));
        if (std::string(c.kind) == "pipe")
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        else
            EXPECT_EQ(8LL << 30, st.st_size);
        m.Options.cbBitrate = "160";
        m.SaveSettings();
        // Ini can read the new file, so the save replaced the pipe or huge file with an ordinary
        // file.
        EXPECT_NE(std::string::npos, s.Ini().find("MaxBitrate=160"));
    }
}

// An empty rename template or an upload folder that names no folder (from another program,
// or a damaged file) gives the default, and the user is told which and why, once.
TEST(TrackManagerSettings, EmptyTemplateOrNamelessUploadFolderGivesTheDefaultWithAMessage) {
    const struct {
        const char* lines;
        const char* named;
    } cases[] = {
        {"RenameTo=\r\nUploadPath=\\\\\\\\\r\n", "RenameTo: empty"},
        {"RenameTo=   \r\nUploadPath=\\mobile\\audio\\\r\n", "RenameTo: empty"},
        {"UploadPath=\\ \\ . \\\r\n", "UploadPath: \"\\ \\ . \\\" names no folder"},
        {"UploadPath=\r\n", "UploadPath: \"\\\" names no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        TSettings s;
        s.WriteIni(std::string("[SETTINGS]\r\nRename=1\r\n") + c.lines);
        TTrackManager& m = *s.Manager;
        m.Start();
        EXPECT_EQ("<artist> - <title><ext>", m.Options.comboRNTO);
        EXPECT_EQ("\\mobile\\audio\\", m.Options.edUpload);
        EXPECT_EQ("\\mobile\\audio\\", m.Model.UploadPath);
        ASSERT_EQ(1u, s.Ui.Warnings.size());
        EXPECT_NE(std::string::npos, s.Ui.Warnings[0].find(c.named)) << s.Ui.Warnings[0];
        // The defaults are saved, so the next start says nothing.
        m.SaveSettings();
        s.Ui.Warnings.clear();
        // Warnings were cleared before the restart, so an empty list shows the saved defaults
        // raised nothing.
        s.Restart().Start();
        EXPECT_TRUE(s.Ui.Warnings.empty());
    }
    EXPECT_TRUE(UploadPathHasName("\\mobile\\audio\\"));
    // A folder named ".music" counts as a name, while ".." alone does not.
    EXPECT_TRUE(UploadPathHasName("\\.music\\"));
    EXPECT_FALSE(UploadPathHasName(""));
    EXPECT_FALSE(UploadPathHasName("\\..\\"));
}
