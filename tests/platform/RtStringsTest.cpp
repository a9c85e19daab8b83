/*
 * Tests the string helpers and the bounded regular-file readers. String positions are 1-based and
 * 0 means not found, and case-insensitive matching also folds Cyrillic letters. The file readers
 * judge a file's type and size before reading anything. A refusal throws EFileRefused with a size
 * wording like ByteSizeText's. RegularFileStamp identifies a regular file, so that a later write
 * or replacement can be told apart from the file that was read.
 */
#include "RtStrings.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

// Each case edits a copy, since StrReplace changes its string in place.
TEST(StrReplace, ReplacesAsTheTemplatesNeed) {
    struct Case {
        std::string s;
        const char* search;
        const char* replace;
        TReplaceFlags flags;
        const char* expected;
    } cases[] = {
        {"<Artist> - <ARTIST> / <artist>",
         "<artist>",
         "Кино",
         {rfReplaceAll, rfIgnoreCase},
         "Кино - Кино / Кино"},
        {"<artist> - <artist>", "<artist>", "X", {rfIgnoreCase}, "X - <artist>"},
        {"aaaa", "aa", "a", {rfReplaceAll}, "aa"},
        {"abAB", "ab", "-", {rfReplaceAll}, "-AB"},
        {"abc", "x", "y", {rfReplaceAll, rfIgnoreCase}, "abc"},
        {"", "x", "y", {rfReplaceAll}, ""},
        {"", "", "y", {}, "y"},
        {"ab", "b", "bb", {rfReplaceAll}, "abb"},
        {"Ёлка ёлка", "ЁЛКА", "tree", {rfReplaceAll, rfIgnoreCase}, "tree tree"},
        {"a\xff"
         "b\xff",
         "\xff",
         "?",
         {rfReplaceAll, rfIgnoreCase},
         "a?b?"},
        {"<title><ext>", "<EXT>", ".mp3", {rfReplaceAll, rfIgnoreCase}, "<title>.mp3"},
    };
    // Replacing resumes after the inserted text, so "aaaa" with "aa" to "a" gives "aa" and "b" to
    // "bb" does not loop. Without rfIgnoreCase "AB" is left alone, and without rfReplaceAll only
    // the first match changes.
    for (auto& c : cases) {
        std::string s = c.s;
        StrReplace(s, c.search, c.replace, c.flags);
        EXPECT_EQ(c.expected, s) << c.s << " / " << c.search;
    }
    // An empty search on non-empty text throws ERtError, though on an empty string with no flags
    // (case above) it yields the replacement.
    std::string s = "text";
    try {
        StrReplace(s, "", "y", {rfReplaceAll});
        FAIL();
    } catch (const ERtError& e) {
        EXPECT_EQ("Search string cannot be blank", e.Message());
    }
}

// StrFind(sub, s, index) searches from the 1-based index and returns the 1-based position, or 0.
// "B" in "abcb" from 3 gives 4, and from 1 gives 2. An index of 0, an empty sub, a sub longer than
// s, or a match that would start before the index all give 0.
TEST(StrFind, FindsWithoutRegardToCase) {
    struct Case {
        const char* sub;
        const char* s;
        int index;
        int expected;
    } cases[] = {
        {"B", "abcb", 3, 4},  {"B", "abcb", 1, 2},  {"x", "abcb", 1, 0},
        {"b", "abcb", 0, 0},  {"", "abc", 1, 0},    {"abc", "ab", 1, 0},
        {"cb", "abcb", 4, 0}, {"CB", "abcb", 3, 3}, {"ЛКА", "ёлка", 1, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, StrFind(c.sub, c.s, c.index)) << c.sub << " in " << c.s;
}

// The cut drops only the matched text and keeps the spaces around it. With no match, StrAfter
// gives "" and StrBefore the whole string. Matching ignores case, Cyrillic included.
TEST(StrAfterBefore, CutAtTheFirstMatch) {
    EXPECT_EQ(" Title", StrAfter("-", "Artist - Title"));
    EXPECT_EQ("", StrAfter("x", "Artist - Title"));
    EXPECT_EQ("Artist - Title", StrBefore("x", "Artist - Title"));
    EXPECT_EQ("Artist ", StrBefore("-", "Artist - Title"));
    EXPECT_EQ("c", StrAfter("ЁЛКА", "ёлкаc"));
}

// StrLeft gives "" for counts of 0 or below and the whole string for counts past its size.
// StrRestOf("abcdef", 3) keeps from the third character, "cdef", and gives "" past the end.
// StrChopRight drops n characters from the end and gives "" when n exceeds the length.
TEST(StrSmallRoutines, HandleTheirEdges) {
    struct Case {
        std::string actual;
        const char* expected;
    } cases[] = {
        {StrTrimCharRight("name  ", ' '), "name"},
        {StrTrimCharLeft("____", '_'), ""},
        {StrTrimCharLeft("__a_", '_'), "a_"},
        {StrReplaceChar("a/b/c", '/', '\\'), "a\\b\\c"},
        {StrLeft("abc", 5), "abc"},
        {StrLeft("abc", 0), ""},
        {StrLeft("abc", -1), ""},
        {StrLeft("abc", 2), "ab"},
        {StrRestOf("abcdef", 3), "cdef"},
        {StrRestOf("abc", 4), ""},
        {StrChopRight("file.mp3", 4), "file"},
        {StrChopRight("ab", 5), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.actual);
    EXPECT_EQ(2, StrCharCount("a\\b\\", '\\'));
    // A null pointer counts as length 0.
    EXPECT_EQ(0, PCharLength(nullptr));
    EXPECT_EQ(3, PCharLength("abc"));
    // The explicit length 5 keeps the embedded zero, and StrCutAtZero truncates at it.
    std::string z("ab\0cd", 5);
    StrCutAtZero(z);
    EXPECT_EQ("ab", z);
    EXPECT_TRUE(CharIsUpperCase('Q'));
    EXPECT_FALSE(CharIsUpperCase('q'));
    EXPECT_TRUE(CharIsLowerCase('q'));
    EXPECT_EQ('Q', CharToUpper('q'));
    // Characters that are not letters come back unchanged.
    EXPECT_EQ('1', CharToUpper('1'));
}

TEST(StrToStrings, SplitsAndJoins) {
    TStringList list;
    // The list is replaced each time, and the last argument keeps empty fields. "a,,b," gives a,b
    // or a,"",b: the empty field after the trailing separator is dropped either way.
    StrToStrings("a,,b,", ",", list, false);
    EXPECT_EQ("a\r\nb\r\n", list.Text());
    StrToStrings("a,,b,", ",", list, true);
    EXPECT_EQ("a\r\n\r\nb\r\n", list.Text());
    StrToStrings("", ",", list);
    EXPECT_EQ(0, list.Count());
    // A separator may be several characters long.
    StrToStrings("a::b", "::", list);
    EXPECT_EQ(2, list.Count());

    TStringList parts{"a", "", "b"};
    // Passing false skips empty items, so a list holding only "" joins to "".
    EXPECT_EQ("a;;b", StringsToStr(parts, ";"));
    EXPECT_EQ("a;b", StringsToStr(parts, ";", false));
    EXPECT_EQ("", StringsToStr(TStringList{}, ";"));
    EXPECT_EQ("", StringsToStr(TStringList{""}, ";", false));
}

TEST(MultiSz, BuildsTheZeroSeparatedBlock) {
    TStringList env{"A=1", "B=2"};
    char* block = nullptr;
    // The block is allocated into the pointer and also returned. Each string is followed by a zero
    // and a final zero ends the block, so "A=1\0B=2\0\0" is 9 bytes. ReleaseMultiSz frees it and
    // sets the pointer to null.
    EXPECT_EQ(block = StringsToMultiSz(block, env), block);
    EXPECT_EQ(0, std::memcmp(block, "A=1\0B=2\0\0", 9));
    ReleaseMultiSz(block);
    EXPECT_EQ(nullptr, block);
    // An empty list still allocates a block holding a single zero.
    StringsToMultiSz(block, TStringList{});
    ASSERT_NE(nullptr, block);
    EXPECT_EQ('\0', block[0]);
    ReleaseMultiSz(block);
    // An empty item would put two zeros in a row, ending the block early, so it is refused and the
    // pointer stays null.
    try {
        StringsToMultiSz(block, TStringList{"A=1", ""});
        FAIL();
    } catch (const ERtError& e) {
        EXPECT_EQ("String list passed to StringsToMultiSz cannot contain empty strings.",
                  e.Message());
    }
    EXPECT_EQ(nullptr, block);
    // A size of 0 leaves the pointer null, and releasing a null pointer is accepted.
    AllocMultiSz(block, 0);
    EXPECT_EQ(nullptr, block);
    ReleaseMultiSz(block);
}

// ---- Files kept beside the program, which may have been replaced by anything -------------

#include "FileTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using RegularFileTest = CardFolderTest;

// Each is answered at once: a named pipe without a writer is never waited on, and nothing
// is allocated for a sparse file of 8 GB.
TEST_F(RegularFileTest, OnlyARegularFileWithinTheBoundIsRead) {
    // The bound is inclusive: "exact" at 100 bytes is read and "over" at 101 is refused. The
    // sparse file claims 8 GB but holds no data. "link" points at the pipe, so the type is judged
    // after following the link.
    Put(OnCard("small"), "abc");
    Put(OnCard("exact"), std::string(100, 'x'));
    Put(OnCard("over"), std::string(101, 'x'));
    ASSERT_EQ(0, mkfifo(OnCard("pipe").c_str(), 0600));
    ASSERT_EQ(0, mkdir(OnCard("folder").c_str(), 0700));
    Put(OnCard("sparse"), "");
    ASSERT_EQ(0, truncate(OnCard("sparse").c_str(), 8LL << 30));
    ASSERT_EQ(0, symlink(OnCard("pipe").c_str(), OnCard("link").c_str()));

    EXPECT_EQ("abc", RegularFileToString("E:\\small", 100));
    EXPECT_EQ(std::string(100, 'x'), RegularFileToString("E:\\exact", 100));
    // Each message must begin with the quoted Windows path and the reason; find returning 0 checks
    // that prefix and allows more text after it.
    struct Case {
        const char* name;
        int64_t bound;
        const char* why;
    } refused[] = {
        {"over", 100, "\"E:\\over\" is 101 bytes, more than the 100 bytes such a file can hold"},
        {"sparse", 1LL << 30, "\"E:\\sparse\" is 8 GB, more than the 1 GB such a file can hold"},
        {"pipe", 100, "\"E:\\pipe\" is a named pipe, not a file"},
        {"link", 100, "\"E:\\link\" is a named pipe, not a file"},
        {"folder", 100, "\"E:\\folder\" is a folder, not a file"},
    };
    // The reader in pieces refuses the same files alike.
    const auto inPieces = [](const std::string& name, int64_t bound) {
        // The pieces are joined, so the result compares directly with RegularFileToString.
        std::string read;
        ReadRegularFileInPieces(name, bound, [&](std::string_view piece) { read += piece; });
        return read;
    };
    EXPECT_EQ("abc", inPieces("E:\\small", 100));
    EXPECT_EQ(std::string(100, 'x'), inPieces("E:\\exact", 100));
    for (const Case& c : refused) {
        for (const bool pieces : {false, true}) {
            try {
                pieces ? inPieces(std::string("E:\\") + c.name, c.bound)
                       : RegularFileToString(std::string("E:\\") + c.name, c.bound);
                ADD_FAILURE() << c.name << " was read";
            } catch (const EFileRefused& e) {
                EXPECT_EQ(0u, e.Message().find(c.why)) << e.Message();
            }
        }
        // Only a regular file has a stamp, whatever its size.
        const bool regular = c.name == std::string("over") || c.name == std::string("sparse");
        EXPECT_EQ(regular, RegularFileStamp(std::string("E:\\") + c.name).has_value()) << c.name;
    }
    // A file that is not there is no refusal: it is the open's own error.
    try {
        RegularFileToString("E:\\absent", 100);
        ADD_FAILURE();
    } catch (const EFileRefused&) {
        ADD_FAILURE() << "a missing file is not refused";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string::npos, e.Message().find("E:\\absent")) << e.Message();
    }
}

// Steps are 1024 apart, and one decimal appears only when it is not zero: 1536 gives 1.5 KB,
// 7*512*1024 gives 3.5 MB, and 700*1024 gives 700 KB.
TEST(ByteSizeText, NamesSizesAsMessagesDo) {
    EXPECT_EQ("12 bytes", ByteSizeText(12));
    EXPECT_EQ("700 KB", ByteSizeText(700 * 1024));
    EXPECT_EQ("1.5 KB", ByteSizeText(1536));
    EXPECT_EQ("3.5 MB", ByteSizeText(7 * 512 * 1024));
    EXPECT_EQ("8 GB", ByteSizeText(8LL << 30));
    EXPECT_EQ("100 MB", ByteSizeText(100LL << 20));
}

// A file's stamp stays while the file does and changes when it is written or replaced, even
// at the same size; the reader in pieces gives the stamp the file had when it was read.
TEST_F(RegularFileTest, AStampTellsAFileWrittenOrReplacedFromTheOneRead) {
    Put(OnCard("file"), "abcdef");
    std::string read;
    // The stamp the piece reader returns equals one taken later while nothing changed, and its
    // Size is the byte count, 6 here.
    const TRegularFileStamp opened =
        ReadRegularFileInPieces("E:\\file", 100, [&](std::string_view piece) { read += piece; });
    EXPECT_EQ("abcdef", read);
    ASSERT_TRUE(RegularFileStamp("E:\\file").has_value());
    EXPECT_EQ(opened, *RegularFileStamp("E:\\file"));
    EXPECT_EQ(6, opened.Size);
    // Written again in place, to the same size.
    {
        // Overwriting the first byte in place keeps the size at 6, yet the stamp differs.
        FILE* f = std::fopen(OnCard("file").c_str(), "r+");
        ASSERT_NE(nullptr, f);
        std::fputs("X", f);
        std::fclose(f);
    }
    EXPECT_NE(opened, *RegularFileStamp("E:\\file"));
    // Replaced by another file of the same bytes.
    const TRegularFileStamp written = *RegularFileStamp("E:\\file");
    // Renaming another file with the same size over it also changes the stamp, and a missing file
    // has none.
    Put(OnCard("other"), "Xbcdef");
    ASSERT_EQ(0, rename(OnCard("other").c_str(), OnCard("file").c_str()));
    EXPECT_NE(written, *RegularFileStamp("E:\\file"));
    EXPECT_FALSE(RegularFileStamp("E:\\absent").has_value());
}
