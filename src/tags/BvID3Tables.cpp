/*
 * Maps frame identifiers, genre names and language codes to the numbers the tag code uses, and
 * back. Frame identifiers go through two fixed open-addressed hash tables, one for 3-character
 * (version 2.2) and one for 4-character (2.3/2.4) identifiers, filled once from the identifier
 * table. Genre names go through a lowercase-keyed map, and language codes through a binary search
 * of a sorted row list. Every table is built on first use by a function-local static, so callers
 * need no setup step.
 */
#include "BvID3Tables.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Version 2.2 and version 2.3/2.4 identifiers, by TBvID3FrameID.
const char FrameIDTable[FrameIDCount][2][5] = {
    {"", ""},        {"", ""},        {"", ""},        {"CRA", "AENC"}, {"PIC", "APIC"},
    {"", "ASPI"},    {"COM", "COMM"}, {"", "COMR"},    {"", "ENCR"},    {"", "EQU2"},
    {"EQU", "EQUA"}, {"ETC", "ETCO"}, {"GEO", "GEOB"}, {"", "GRID"},    {"IPL", "IPLS"},
    {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"", "OWNE"},    {"", "PRIV"},
    {"CNT", "PCNT"}, {"POP", "POPM"}, {"", "POSS"},    {"BUF", "RBUF"}, {"", "RVA2"},
    {"RVA", "RVAD"}, {"REV", "RVRB"}, {"", "SEEK"},    {"", "SIGN"},    {"SLT", "SYLT"},
    {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"},
    {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"", "TDEN"},    {"TDY", "TDLY"}, {"", "TDOR"},
    {"", "TDRC"},    {"", "TDRL"},    {"", "TDTG"},    {"", "TIPL"},    {"TEN", "TENC"},
    {"TXT", "TEXT"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TT1", "TIT1"}, {"TT2", "TIT2"},
    {"TT3", "TIT3"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"", "TMCL"},
    {"TMT", "TMED"}, {"", "TMOO"},    {"TOT", "TOAL"}, {"TOF", "TOFN"}, {"TOL", "TOLY"},
    {"TOA", "TOPE"}, {"TOR", "TORY"}, {"", "TOWN"},    {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"", "TPRO"},    {"TPB", "TPUB"},
    {"TRK", "TRCK"}, {"TRD", "TRDA"}, {"TRN", "TRSN"}, {"TRO", "TRSO"}, {"TSI", "TSIZ"},
    {"", "TSOA"},    {"", "TSOP"},    {"", "TSOT"},    {"TRC", "TSRC"}, {"", "TSSE"},
    {"TSS", "TSST"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"", "USER"},
    {"ULT", "USLT"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WAF", "WOAF"}, {"WAR", "WOAR"},
    {"WAS", "WOAS"}, {"WRA", "WORS"}, {"WPY", "WPAY"}, {"WPB", "WPUB"}, {"WXX", "WXXX"},
    {"CRM", ""},     {"CDM", ""},
};

// Indexed by genre number: the position of a name is the number stored in a tag, so names must
// never be reordered or removed. Index 12, "Other", is what GenreToID returns for an unknown name
// when the extension is not allowed.
const char* const Genres[GenreCount] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    // The common extension.
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A capella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Trash Metal",
    "Anime",
    "JPop",
    "SynthPop",
};

// One row of the language list: a lowercase three-letter code and its name.
struct TLanguageRow {
    const char* Code;
    const char* Name;
};
// LanguageIndex binary-searches these rows, so the included list must stay sorted by Code in
// strcmp order, with codes in lowercase.
const TLanguageRow Languages[] = {
#include "BvID3Languages.inc"
};
// Row count of the included list, so it can grow without touching this code.
constexpr int LanguageRows = int(sizeof(Languages) / sizeof(Languages[0]));

// Only digits and uppercase ASCII letters count; a lowercase identifier such as "tit2" is
// therefore rejected as an error frame.
bool IsIdentifierChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// An identifier of three or four characters as one number, for a lookup without strings.
constexpr uint32_t IdKey(std::string_view s) {
    // Each character shifts in as the next byte: "TIT2" gives 'T'<<24 | 'I'<<16 | 'T'<<8 | '2',
    // and "TT2" fills only the low 24 bits.
    uint32_t key = 0;
    for (char c : s)
        key = (key << 8) | uint8_t(c);
    return key;
}

// The lookup tables, built once: static locals initialise thread-safely. An identifier is
// looked up in a small open-addressed table: every frame of every tag passes through here.
struct TBvID3IdFinder {
    // 512 slots per table; the identifier table has fewer than 100 rows, so each table stays
    // mostly empty and probe chains stay short.
    static constexpr int Bits = 9;
    static constexpr uint32_t Slots = 1u << Bits;
    struct TTable {
        // A key can be zero only if every character is zero, and Add is only called for non-empty
        // identifiers.
        uint32_t Keys[Slots] = {}; // 0 marks a free slot: no identifier has a zero key
        // Frame IDs are below FrameIDCount, which fits in 16 bits.
        int16_t Ids[Slots] = {};
        // Multiplies the key by a fixed odd constant and keeps the top Bits bits, giving a slot in
        // 0..511.
        static uint32_t Slot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - Bits); }
        // The first identifier of a string keeps it, as the tables list them.
        void Add(uint32_t key, int id) {
            // Linear probing: start at the hashed slot and step forward, wrapping at the end
            // through the mask.
            uint32_t i = Slot(key);
            while (Keys[i] != 0) {
                // A duplicate identifier is ignored, so the earlier table row wins.
                if (Keys[i] == key)
                    return;
                // Slots is a power of two, so the mask wraps the index back to 0 after 511.
                i = (i + 1) & (Slots - 1);
            }
            Keys[i] = key;
            Ids[i] = int16_t(id);
        }
        // Returns the frame ID for a key, or -1 when a free slot ends the probe chain first. The
        // tables are never full, so the loop always ends; a key of 0 would match a free slot,
        // which StringToFrameID prevents by handling zero keys itself.
        int Find(uint32_t key) const {
            for (uint32_t i = Slot(key);; i = (i + 1) & (Slots - 1)) {
                if (Keys[i] == key)
                    return Ids[i];
                if (Keys[i] == 0)
                    return -1;
            }
        }
    };
    // For version 2.2 and for 2.3/2.4.
    TTable Ids22, Ids23;
    // Empty cells mean the frame has no identifier in that version and are left out of that table.
    TBvID3IdFinder() {
        for (int i = 0; i < FrameIDCount; ++i) {
            if (FrameIDTable[i][0][0])
                Ids22.Add(IdKey(FrameIDTable[i][0]), i);
            if (FrameIDTable[i][1][0])
                Ids23.Add(IdKey(FrameIDTable[i][1]), i);
        }
    }
    // The finder is built on the first call and shared read-only afterwards.
    static const TBvID3IdFinder& Get() {
        static const TBvID3IdFinder finder;
        return finder;
    }
};

// Lowercase genre name to genre number, for lookups that ignore case.
struct TBvID3GenreFinder {
    // std::less<> lets find take a string literal or other key type without building a std::string
    // for it.
    std::map<std::string, int, std::less<>> Genres;
    TBvID3GenreFinder() {
        for (int i = 0; i < GenreCount; ++i)
            Genres.emplace(LowerCase(::Genres[i]), i);
    }
    static const TBvID3GenreFinder& Get() {
        static const TBvID3GenreFinder finder;
        return finder;
    }
};

} // namespace

// The result always has exactly size bytes. An ID out of range, or one without an identifier in
// that version, gives all zero bytes, which StringToFrameID reads back as padding. Example: the
// last row has no 4-character identifier, so asking for size 4 gives four zero bytes.
std::string FrameIDToString(TBvID3FrameID id, int size) {
    if (size != 3 && size != 4)
        throw EBvException("Frame ID size can only be 3 or 4");
    std::string result(size_t(size), '\0');
    if (id < FrameIDCount) {
        const char* s = FrameIDTable[id][size == 3 ? 0 : 1];
        // Copies only the identifier's characters; the rest stays zero. Version 2.2 cells hold 3
        // characters and 2.3/2.4 cells hold 4, so the copy never exceeds size.
        std::memcpy(result.data(), s, std::strlen(s));
    }
    return result;
}

// Classifies a raw identifier read from a tag. Empty or all-zero bytes mean padding. A wrong
// length or a character outside 0-9/A-Z means an error frame. A well-formed identifier not in the
// table, such as "XYZ1", means an unknown frame. Otherwise the length picks the version table: 3
// characters search version 2.2, 4 search 2.3/2.4.
TBvID3FrameID StringToFrameID(std::string_view s) {
    if (s.empty())
        return fiPaddingFrame;
    if (s.size() != 3 && s.size() != 4)
        return fiErrorFrame;
    // One pass: the key, and whether all are zeros (padding) or all identifier characters.
    uint32_t key = 0;
    bool identifier = true;
    for (char c : s) {
        key = (key << 8) | uint8_t(c);
        identifier = identifier && IsIdentifierChar(c);
    }
    // All zero bytes mean padding was reached; this is checked before the character test so that
    // padding is not reported as an error.
    if (key == 0)
        return fiPaddingFrame;
    if (!identifier)
        return fiErrorFrame;
    const auto& finder = TBvID3IdFinder::Get();
    const int id = (s.size() == 3 ? finder.Ids22 : finder.Ids23).Find(key);
    return id < 0 ? fiUnknownFrame : TBvID3FrameID(id);
}

// Case-insensitive lookup. An empty, unknown or (without the extension) extension-only name
// returns the fallback: 255 with the extension, 12 ("Other") without it.
int GenreToID(std::string_view name, bool withExtension) {
    const int fallback = withExtension ? 255 : 12;
    if (name.empty())
        return fallback;
    const auto& genres = TBvID3GenreFinder::Get().Genres;
    std::string key = LowerCase(name);
    auto it = genres.find(key);
    // The misspelling "psychadelic" is accepted as "Psychedelic".
    if (it == genres.end() && key == "psychadelic")
        it = genres.find("psychedelic");
    // Without the extension, numbers from GenreCountWithoutExtension up are refused even when the
    // name matches.
    if (it == genres.end() || (!withExtension && it->second >= GenreCountWithoutExtension))
        return fallback;
    return it->second;
}

// A number outside the allowed range gives an empty string; with withExtension false, the range
// ends at GenreCountWithoutExtension.
std::string IDToGenre(int number, bool withExtension) {
    const int limit = withExtension ? GenreCount : GenreCountWithoutExtension;
    return number >= 0 && number < limit ? Genres[number] : std::string();
}

// Lowercases the code and returns the index of its row, or -1. lower_bound finds the first row not
// less than the key, and the equality test then rejects a near miss.
int LanguageIndex(std::string_view code) {
    const std::string key = LowerCase(code);
    const auto* end = Languages + LanguageRows;
    const auto* it =
        std::lower_bound(Languages, end, key, [](const TLanguageRow& r, const std::string& k) {
            return std::strcmp(r.Code, k.c_str()) < 0;
        });
    return it != end && key == it->Code ? int(it - Languages) : -1;
}

// The length check comes first, so codes that are not exactly three characters are refused without
// searching.
bool IsValidLanguage(std::string_view code) {
    return code.size() == 3 && LanguageIndex(code) >= 0;
}

int LanguageCount() {
    return LanguageRows;
}
