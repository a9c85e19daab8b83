// The rules of a file's name on the card (CardNames.h), the card's door's (PhoneCard.h).
#include "CardNames.h"

#include "Drives.h"
#include "PhoneCard.h"
#include "Placeholders.h"
#include "RtFileUtils.h"
#include "SysUtils.h"
#include "TrackColumns.h"
#include "TrackModel.h"

#include <string_view>

namespace {

constexpr size_t MaxCardNameBytes = 255;
constexpr size_t MaxCardNameUnits = 255;
constexpr std::string_view CardRefusedCharacters = "\"*/:<>?\\|";

// The length of the UTF-8 sequence that starts text at i and its code point; 0 when the
// bytes there are no well-formed sequence.
size_t Utf8Sequence(std::string_view text, size_t i, char32_t& code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    size_t length;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool RefusedOnTheCard(char32_t code) {
    return code < 0x20 || code == 0x7F ||
           (code < 0x80 &&
            CardRefusedCharacters.find(static_cast<char>(code)) != std::string_view::npos);
}

std::string WithoutTrailingDotsAndBlanks(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Cuts text to at most bytes bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The extension the name ends with, when it is short enough to be one.
size_t ExtensionStart(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16)
        return dot;
    return name.size();
}

// The card's length and trailing rules, for a name whose characters the card holds: no
// trailing dot or blank, at most 255 bytes (the extension kept), never empty.
std::string FittedCardName(std::string name) {
    name = WithoutTrailingDotsAndBlanks(std::move(name));
    // A UTF-16 unit takes one byte of UTF-8 at least, so a name within 255 bytes is within
    // 255 units as well.
    if (name.size() > MaxCardNameBytes) {
        const size_t dot = ExtensionStart(name);
        const std::string ext = name.substr(dot);
        name = WithoutTrailingDotsAndBlanks(
                   CutUtf8(name.substr(0, dot), MaxCardNameBytes - ext.size())) +
               ext;
    }
    return name.empty() ? std::string("_") : name;
}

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
        seconds = StrToInt64Def(time.substr(colon + 1, 2), 0);
    }
    int64_t total = minutes * 60 + seconds;
    if (total < 0)
        total = 0;
    return TwoDigits(total / 60) + ":" + TwoDigits(total % 60);
}

// The extension of a path, dot included; empty when the last part has no dot.
std::string ExtensionOf(const std::string& path) {
    size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string::npos || path[dot] != '.')
        return "";
    return path.substr(dot);
}

} // namespace

// ---- The one rule -----------------------------------------------------------------------

std::string CardFileName(std::string_view escapedName) {
    // A source's ":" or "\\" travels escaped in its path: it is the character again, and is
    // refused below; an escaped byte that is no UTF-8 is no character a card can hold.
    const std::string wanted = ShownName(escapedName);
    std::string name;
    name.reserve(wanted.size());
    for (size_t i = 0; i < wanted.size();) {
        char32_t code = 0;
        const size_t length = Utf8Sequence(wanted, i, code);
        if (length == 0 || RefusedOnTheCard(code) || IsNameEscape(code)) {
            name += '_';
            i += length == 0 ? 1 : length;
        } else {
            name.append(wanted.substr(i, length));
            i += length;
        }
    }
    return FittedCardName(std::move(name));
}

bool IsCardFileName(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ')
        return false;
    size_t units = 0;
    for (size_t i = 0; i < name.size();) {
        char32_t code = 0;
        const size_t length = Utf8Sequence(name, i, code);
        if (length == 0 || RefusedOnTheCard(code))
            return false;
        units += code >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units <= MaxCardNameUnits;
}

// ---- The name a track wants -------------------------------------------------------------

std::vector<int> MasterPlaylistPositions(const TStrings& masterPlaylist, int rows) {
    std::vector<int> positions(static_cast<size_t>(std::max(rows, 0)), 0);
    // The entries this program writes name a row by its number as it writes numbers; any
    // other text is compared with each row's number as the playlist's search compares.
    std::vector<int> otherTexts;
    const int count = masterPlaylist.Count();
    for (int i = 0; i < count; ++i) {
        const int row = CanonicalRow(masterPlaylist.View(i), rows);
        if (row < 0)
            otherTexts.push_back(i);
        else if (positions[static_cast<size_t>(row)] == 0)
            positions[static_cast<size_t>(row)] = i + 1;
    }
    for (int row = 0; row < rows && !otherTexts.empty(); ++row) {
        int& position = positions[static_cast<size_t>(row)];
        const std::string number = IntToStr(row);
        for (int i : otherTexts) {
            if (position != 0 && i + 1 >= position)
                break;
            if (AnsiCompareText(masterPlaylist.View(i), number) == 0) {
                position = i + 1;
                break;
            }
        }
    }
    return positions;
}

TUploadNameFields UploadNameFieldsOf(const TBvMultiStringHolder& tracks, int row,
                                     const std::vector<int>& positions) {
    TUploadNameFields f;
    // Read where they lie: Get would make every text of each column a string of its own.
    f.Artist = TrackColumn(tracks, TTrackColumn::Artist).View(row);
    f.Title = TrackColumn(tracks, TTrackColumn::Title).View(row);
    f.Album = TrackColumn(tracks, TTrackColumn::Album).View(row);
    f.Time = TrackColumn(tracks, TTrackColumn::Time).View(row);
    f.Size = TrackColumn(tracks, TTrackColumn::Size).View(row);
    f.FileName = TrackColumn(tracks, TTrackColumn::FileName).View(row);
    f.BitRate = TrackColumn(tracks, TTrackColumn::BitRate).View(row);
    f.MasterPosition =
        row >= 0 && static_cast<size_t>(row) < positions.size() ? positions[size_t(row)] : 0;
    return f;
}

std::string ExpandRenameTemplate(const std::string& renameTemplate, const TUploadNameFields& fields,
                                 const std::string& kbpsCaption) {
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
        if (c == ':')
            c = '.';
        else if (u < 0x20 || u == 0x7F ||
                 std::string_view("/|\\*?<>\"").find(c) != std::string_view::npos)
            c = ' ';
    }
    return FittedCardName(std::move(out));
}

std::string MakeUploadName(const std::string& renameTemplate, const TUploadNameFields& fields,
                           const std::string& kbpsCaption) {
    return SanitizeFileName(ExpandRenameTemplate(renameTemplate, fields, kbpsCaption));
}

std::string UploadNameFor(const TUploadNameFields& fields, const TCardNaming& naming,
                          std::string_view newExt) {
    std::string name = ExtractFileName(fields.FileName);
    if (naming.Rename) {
        try {
            name = MakeUploadName(naming.Template, fields, naming.KbpsCaption);
        } catch (const Exception&) {
            // Its own name stands.
        }
        // Whatever the template, the file keeps the track's extension, or the phone would
        // not know it for a track.
        const std::string ext = ExtractFileExt(fields.FileName);
        if (!AnsiSameText(ExtractFileExt(name), ext))
            name += ext;
    }
    if (!newExt.empty())
        name = ChangeFileExt(name, std::string(newExt));
    return CardFileName(name);
}

// ---- The names of one run ---------------------------------------------------------------

std::string TUploadNamer::Claim(const std::string& name) {
    const size_t dot = ExtensionStart(name);
    const std::string stem = name.substr(0, dot);
    const std::string ext = name.substr(dot);
    std::string candidate = name;
    for (int n = 2; !used_.insert(AnsiUpperCase(candidate)).second; ++n) {
        std::string suffix = " (" + std::to_string(n) + ")";
        std::string cut = stem;
        if (cut.size() + suffix.size() + ext.size() > MaxCardNameBytes)
            cut = CutUtf8(stem, MaxCardNameBytes - suffix.size() - ext.size());
        candidate = cut + suffix + ext;
    }
    return candidate;
}

bool TUploadNamer::IsClaimed(const std::string& name) const {
    return used_.count(AnsiUpperCase(name)) != 0;
}

void TPhoneCard::TakeName(const std::string& existing) {
    names_.Claim(existing);
}

bool TPhoneCard::NameTaken(const std::string& name) const {
    return names_.IsClaimed(name);
}

std::string TPhoneCard::ClaimUploadName(const std::string& wanted) {
    return UploadFolder() + names_.Claim(CardFileName(wanted));
}
