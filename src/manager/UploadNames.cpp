/*
 * Builds the file name a track row gets on upload: the row's fields are gathered, put into the
 * rename template, then stripped of characters the card refuses and cut to 255 bytes with the
 * extension kept. TUploadNamer then makes each name unique within a run by comparing upper-cased
 * names and adding a numbered suffix before the extension. SplitName and CutUtf8 serve both the
 * sanitizing and the suffixing. As a result, both steps treat at most 16 trailing bytes as an
 * extension and never split a UTF-8 sequence.
 */
#include "UploadNames.h"

#include "Drives.h"
#include "Placeholders.h"
#include "SysUtils.h"
#include "TrackColumns.h"

#include <string_view>

namespace {

// The limit is in bytes, not characters; FitName and TUploadNamer::Claim both cut to it.
constexpr size_t MaxNameBytes = 255;

// Pads to two digits with a leading zero: 5 gives "05", while 75 stays "75".
std::string TwoDigits(int64_t value) {
    std::string text = IntToStr(value);
    return text.size() < 2 ? "0" + text : text;
}

// The row's time as minutes and seconds of at least two digits each; a time that does
// not parse counts as 0 rather than failing the whole upload.
std::string UploadTime(const std::string& time) {
    size_t colon = time.find(':');
    int64_t minutes = 0, seconds = 0;
    if (colon != std::string::npos) {
        minutes = StrToInt64Def(time.substr(0, colon), 0);
        // Seconds are read from at most the two characters after the colon, and the total is then
        // split again into minutes and seconds. So "1:75" is 135 seconds and gives "02:15", and
        // "3:5" gives "03:05". A text without a colon stays at 0 and gives "00:00".
        seconds = StrToInt64Def(time.substr(colon + 1, 2), 0);
    }
    int64_t total = minutes * 60 + seconds;
    // A negative total, as from "-1:00", is clamped so the result is "00:00".
    if (total < 0)
        total = 0;
    return TwoDigits(total / 60) + ":" + TwoDigits(total % 60);
}

// The extension of a path, dot included; empty when the last part has no dot.
std::string ExtensionOf(const std::string& path) {
    // Searches for the last dot or path separator, so a dot in a folder name is never taken:
    // "a.b\song" gives "" and "song.mp3" gives ".mp3".
    size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string::npos || path[dot] != '.')
        return "";
    return path.substr(dot);
}

// Cuts text to at most bytes bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    // text[end] exists because end is below size here. Stepping back over continuation bytes
    // (10xxxxxx) leaves the cut just before a lead byte, so a two-byte character that straddles
    // the limit is dropped whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string TrimEndDotsAndBlanks(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Splits at the extension when it is short enough to be one.
void SplitName(const std::string& name, std::string& stem, std::string& ext) {
    size_t dot = name.rfind('.');
    // dot > 0 keeps a name such as ".mp3", whose only dot comes first, whole as a stem. An
    // extension, dot included, may be up to 16 bytes; any longer tail stays part of the stem.
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    } else {
        stem = name;
        ext.clear();
    }
}

std::string FitName(const std::string& stem, const std::string& ext) {
    std::string cut = stem;
    if (cut.size() + ext.size() > MaxNameBytes)
        cut = TrimEndDotsAndBlanks(CutUtf8(stem, MaxNameBytes - ext.size()));
    // An input that was empty, or nothing but dots and blanks, comes out as "_".
    if (cut.empty() && ext.empty())
        return "_";
    return cut + ext;
}

} // namespace

int MasterPlaylistPosition(const TStrings& masterPlaylist, int row) {
    // Looks up the row number's decimal text; the -1 that IndexOf gives for an absent row turns
    // into 0.
    return masterPlaylist.IndexOf(IntToStr(row)) + 1;
}

TUploadNameFields UploadNameFieldsOf(const TBvMultiStringHolder& tracks, int row,
                                     const TStrings& masterPlaylist) {
    TUploadNameFields f;
    // Read where they lie: Get would make every text of each column a string of its own.
    f.Artist = TrackColumn(tracks, TTrackColumn::Artist).View(row);
    f.Title = TrackColumn(tracks, TTrackColumn::Title).View(row);
    f.Album = TrackColumn(tracks, TTrackColumn::Album).View(row);
    f.Time = TrackColumn(tracks, TTrackColumn::Time).View(row);
    f.Size = TrackColumn(tracks, TTrackColumn::Size).View(row);
    f.FileName = TrackColumn(tracks, TTrackColumn::FileName).View(row);
    f.BitRate = TrackColumn(tracks, TTrackColumn::BitRate).View(row);
    f.MasterPosition = MasterPlaylistPosition(masterPlaylist, row);
    return f;
}

std::string ExpandRenameTemplate(const std::string& renameTemplate, const TUploadNameFields& fields,
                                 const std::string& kbpsCaption) {
    // Values are normalised on the way in: the time to "mm:ss", the extension taken from the
    // source file name, and the bitrate followed by a blank and the caption. "<#>" becomes "0" for
    // a row not in the master playlist.
    return ExpandPlaceholders(renameTemplate, {
                                                  {"<artist>", fields.Artist},
                                                  {"<title>", fields.Title},
                                                  {"<album>", fields.Album},
                                                  {"<time>", UploadTime(fields.Time)},
                                                  {"<size>", fields.Size},
                                                  {"<ext>", ExtensionOf(fields.FileName)},
                                                  {"<bitrate>", fields.BitRate + " " + kbpsCaption},
                                                  {"<#>", IntToStr(fields.MasterPosition)},
                                              });
}

std::string SanitizeFileName(const std::string& name) {
    // An escaped ":" or "\" of a source's name is the character again, replaced below.
    std::string out = ShownName(name);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        // A colon becomes a full stop, not a blank, so "1:05" stays readable as "1.05". Bytes of
        // 0x80 and above pass unchanged, which keeps UTF-8 text intact.
        if (c == ':')
            c = '.';
        else if (u < 0x20 || u == 0x7F ||
                 std::string_view("/|\\*?<>\"").find(c) != std::string_view::npos)
            c = ' ';
    }
    // Trimming before the split matters: otherwise "song." would split into "song" and an
    // extension of "." and keep its trailing dot.
    out = TrimEndDotsAndBlanks(out);
    std::string stem, ext;
    SplitName(out, stem, ext);
    return FitName(stem, ext);
}

std::string MakeUploadName(const std::string& renameTemplate, const TUploadNameFields& fields,
                           const std::string& kbpsCaption) {
    return SanitizeFileName(ExpandRenameTemplate(renameTemplate, fields, kbpsCaption));
}

std::string TUploadNamer::Claim(const std::string& name) {
    std::string stem, ext;
    SplitName(name, stem, ext);
    std::string candidate = name;
    // Insert fails for a key already present, so the loop runs until a free name is stored. Every
    // name handed out, suffixed ones included, is recorded upper-cased. If "Song.mp3" is already
    // taken, the next two calls with it give "Song (2).mp3" and "Song (3).mp3".
    for (int n = 2; !used_.Insert(AnsiUpperCase(candidate)); ++n) {
        std::string suffix = " (" + std::to_string(n) + ")";
        std::string cut = stem;
        // Only the stem is cut, so the suffix and the extension both survive the 255-byte limit.
        if (cut.size() + suffix.size() + ext.size() > MaxNameBytes)
            cut = CutUtf8(stem, MaxNameBytes - suffix.size() - ext.size());
        candidate = cut + suffix + ext;
    }
    return candidate;
}

bool TUploadNamer::IsClaimed(const std::string& name) const {
    // Compares the upper-cased form, which is the form Claim stores.
    return used_.Contains(AnsiUpperCase(name));
}
