/*
 * Tests TIniFile on files placed in the card folder, which is mapped as drive E. Reads parse the
 * file once and parse it again when the file on disk changed. Writes rewrite the whole file with
 * CRLF line ends and keep comments, blank lines and untouched keys in place. Section and key names
 * match in any letter case, and the first of duplicate sections or keys is the one read. A file
 * that is not regular, or that exceeds MaxFileBytes, gives defaults on read, throws on write and
 * is left as it was.
 */
#include "IniFiles.h"
#include "FileTestSupport.h"
#include "RtStrings.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using IniFileTest = CardFolderTest;

TEST_F(IniFileTest, ReadsByProfileRules) {
    // Lines end in CRLF, LF or a lone CR (after "[other]"), and all three split lines. The key
    // before any section and the line without '=' belong to no section's keys.
    Put(OnCard("s.ini"), "; comment\r\n"
                         "loose=before any section\r\n"
                         "[Settings]\r\n"
                         "  UploadPath =  \\mobile\\audio\\  \r\n"
                         "Quoted=\" spaced \"\r\n"
                         "Single='x'\r\n"
                         "Half=\"x\r\n"
                         "Twice=\"\"x\"\"\r\n"
                         "Empty=\r\n"
                         "AutoEncode=1\r\n"
                         "Hex=0x1F\r\n"
                         "Bad=12a\r\n"
                         "Dup=first\r\n"
                         "dup=second\r\n"
                         "no equals sign\n"
                         "[other]\r"
                         "key=v\n"
                         "[SETTINGS]\n"
                         "Late=ignored\n");
    TIniFile ini("E:\\s.ini");
    // Values are trimmed, and a matching pair of quotes is stripped once ("Twice" keeps its inner
    // pair), while a lone quote stays. "Late" lies in the second [SETTINGS], which reads never
    // reach.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SETTINGS", "uploadpath", "\\mobile\\audio\\"},
        {"settings", "Quoted", " spaced "},
        {"Settings", "Single", "x"},
        {"Settings", "Half", "\"x"},
        {"Settings", "Twice", "\"x\""},
        {"Settings", "Empty", ""},
        {"Settings", "Dup", "first"},
        {"Settings", "Missing", "default"},
        {"Settings", "Late", "default"},
        {"Other", "KEY", "v"},
        {"Nowhere", "key", "default"},
        {"Settings", "loose", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ini.ReadString(c.section, c.key, "default")) << c.key;
    // A value that is not a number, such as "12a", falls back to the default. Hex values with a 0x
    // prefix are parsed, so 0x1F gives 31.
    EXPECT_TRUE(ini.ReadBool("Settings", "AutoEncode", false));
    EXPECT_FALSE(ini.ReadBool("Settings", "Empty", false));
    EXPECT_TRUE(ini.ReadBool("Settings", "Bad", true));
    EXPECT_EQ(31, ini.ReadInteger("Settings", "Hex", 0));
    EXPECT_EQ(7, ini.ReadInteger("Settings", "Bad", 7));
    EXPECT_EQ(7, ini.ReadInteger("Settings", "Empty", 7));

    TStringList list;
    ini.ReadSections(list);
    // Headers are listed as written, in file order, with the duplicate section included.
    EXPECT_EQ("Settings\r\nother\r\nSETTINGS\r\n", list.Text());
    ini.ReadSection("settings", list);
    // The count is 11 because both "Dup" and "dup" are listed, though a read sees only the first.
    // The line without '=' is not counted, and names keep their case.
    EXPECT_EQ(11, list.Count());
    EXPECT_EQ("UploadPath", list[0]);
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("nowhere"));
    EXPECT_TRUE(ini.ValueExists("settings", "HEX"));
    // Only the first [SETTINGS] section is consulted, so "Late" does not exist.
    EXPECT_FALSE(ini.ValueExists("settings", "late"));
}

// An existing key keeps its line but takes the key name as written ("RENAME"). A new key goes
// after the section's last key line, before the blank line. A new section is appended at the end.
// Values are written untrimmed but read back trimmed.
TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
    Put(OnCard("s.ini"),
        "; keep me\n[SETTINGS]\nRename=0\n; note\nRenameTo=<artist>\n\n[Other]\nx=1\n");
    TIniFile ini("E:\\s.ini");
    ini.WriteBool("settings", "RENAME", true);
    ini.WriteString("Settings", "Language", "Русский.lng");
    ini.WriteInteger("New", "Interval", -2000);
    ini.WriteString("other", "y", " padded ");
    EXPECT_EQ("; keep me\r\n[SETTINGS]\r\nRENAME=1\r\n; note\r\nRenameTo=<artist>\r\n"
              "Language=Русский.lng\r\n\r\n[Other]\r\nx=1\r\ny= padded \r\n"
              "[New]\r\nInterval=-2000\r\n",
              FileToString("E:\\s.ini"));
    EXPECT_EQ("padded", ini.ReadString("Other", "Y", ""));
    EXPECT_EQ(-2000, ini.ReadInteger("new", "interval", 0));

    // Deleting an absent key or section changes nothing. EraseSection drops the header and its
    // keys, but the blank line before it stays.
    ini.DeleteKey("SETTINGS", "renameto");
    ini.DeleteKey("SETTINGS", "absent");
    ini.EraseSection("other");
    ini.EraseSection("absent");
    EXPECT_EQ("; keep me\r\n[SETTINGS]\r\nRENAME=1\r\n; note\r\n"
              "Language=Русский.lng\r\n\r\n[New]\r\nInterval=-2000\r\n",
              FileToString("E:\\s.ini"));
}

// A missing file reads as empty, and ReadSection still clears the stale entry. The first write
// creates the file holding only the new section.
TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsCreatedOnWrite) {
    TIniFile ini("E:\\new.ini");
    EXPECT_EQ("d", ini.ReadString("S", "k", "d"));
    TStringList list{"stale"};
    ini.ReadSection("S", list);
    EXPECT_EQ(0, list.Count());
    ini.WriteString("SETTINGS", "MaxBitrate", "128");
    EXPECT_EQ("[SETTINGS]\r\nMaxBitrate=128\r\n", FileToString("E:\\new.ini"));

    // An unmapped drive gives defaults on read, and a write throws EIniFileException naming the
    // path.
    TIniFile nowhere("Q:\\x.ini");
    EXPECT_EQ("d", nowhere.ReadString("S", "k", "d"));
    try {
        nowhere.WriteString("S", "k", "v");
        FAIL();
    } catch (const EIniFileException& e) {
        EXPECT_EQ("Unable to write to Q:\\x.ini", e.Message());
    }
}

// The file is read once, and again only when it changed on the disk: another writer's
// change is seen by the next read, and a write sees the file as it is now.
TEST_F(IniFileTest, AChangeOnTheDiskIsReadAgain) {
    // The second Put changes the size, so the next read sees 22. The rename replaces the file with
    // another one, and the write re-reads it first. So c=4 from the earlier write is lost, and
    // only a and the new b remain.
    Put(OnCard("s.ini"), "[S]\r\na=1\r\n");
    TIniFile ini("E:\\s.ini");
    EXPECT_EQ("1", ini.ReadString("S", "a", ""));
    Put(OnCard("s.ini"), "[S]\r\na=22\r\nb=3\r\n");
    EXPECT_EQ("22", ini.ReadString("s", "A", ""));
    ini.WriteString("S", "c", "4");
    Put(OnCard("s2.ini"), "[S]\r\na=5\r\n");
    ASSERT_EQ(0, rename(OnCard("s2.ini").c_str(), OnCard("s.ini").c_str()));
    ini.WriteString("S", "b", "6");
    EXPECT_EQ("[S]\r\na=5\r\nb=6\r\n", FileToString("E:\\s.ini"));
    EXPECT_EQ("6", ini.ReadString("S", "b", ""));
    EXPECT_EQ("", ini.ReadString("S", "c", ""));
}

// A named pipe never stops the read (it would wait for a writer for ever), a huge file is
// not read, and neither is written over: what it holds is not the settings' to lose.
TEST_F(IniFileTest, NamedPipeOrHugeFileGivesDefaultsAndIsNeverWrittenOver) {
    // The fifo has no writer, so opening it to read would block; the file's type has to be judged
    // without reading. truncate makes a sparse file one byte over the bound without writing data.
    ASSERT_EQ(0, mkfifo(OnCard("pipe.ini").c_str(), 0600));
    Put(OnCard("huge.ini"), "[S]\r\na=1\r\n");
    ASSERT_EQ(0, truncate(OnCard("huge.ini").c_str(), TIniFile::MaxFileBytes + 1));
    for (const char* name : {"pipe.ini", "huge.ini"}) {
        TIniFile ini(std::string("E:\\") + name);
        EXPECT_EQ("d", ini.ReadString("S", "a", "d")) << name;
        EXPECT_NE("", ini.Refusal()) << name;
        EXPECT_THROW(ini.WriteString("S", "a", "2"), EIniFileException) << name;
    }
    struct stat st;
    // After the refused writes the pipe is still a pipe and the huge file keeps its size, so
    // neither was replaced.
    ASSERT_EQ(0, stat(OnCard("pipe.ini").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(0, stat(OnCard("huge.ini").c_str(), &st));
    EXPECT_EQ(TIniFile::MaxFileBytes + 1, st.st_size);

    // Once it is gone, the settings are written afresh.
    ASSERT_EQ(0, unlink(OnCard("pipe.ini").c_str()));
    // A new object on the now free path writes normally and reports no refusal.
    TIniFile fresh("E:\\pipe.ini");
    fresh.WriteString("S", "a", "2");
    EXPECT_EQ("", fresh.Refusal());
    EXPECT_EQ("2", fresh.ReadString("S", "a", ""));
}
