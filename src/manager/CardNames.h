// The rules of a file's name on the phone's card, part of the card's door (PhoneCard.h), all
// in one place: the one rule every name written there follows (CardFileName), the name a
// track wants there (its own, or the rename template's expanded for its row), and the names
// one run hands out, unique in the upload folder without regard to case (TUploadNamer, and
// the card's TakeName and ClaimUploadName, CardNames.cpp).
#pragma once

#include "BvStringHolder.h"
#include "Classes.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

// The one rule for a name on the card: the characters FAT32 and exFAT refuse
// (" * / : < > ? \ | and control characters, and bytes that are no UTF-8, also when the
// path carries them escaped) become "_", a trailing dot or blank goes, and a name longer
// than 255 UTF-16 units (or 255 bytes, which a folder mapped as the card holds) is cut,
// keeping its extension. Never empty.
std::string CardFileName(std::string_view wanted);
// Whether FAT32 and exFAT hold the name as it stands (no folder part).
bool IsCardFileName(std::string_view name);

// ---- The name a track wants -------------------------------------------------------------

// The values of one track row that the rename template can use.
struct TUploadNameFields {
    std::string Artist;
    std::string Title;
    std::string Album;
    std::string Time; // "3:5" or "03:05"
    std::string Size;
    std::string FileName;
    std::string BitRate;
    // 1-based position of the row in the master playlist, 0 when it is not there.
    int MasterPosition = 0;
};

// The 1-based position of each row (0 to rows - 1) in the master playlist, 0 for a row it
// lacks: the first entry that names the row's number, as the playlist's own search finds
// it. Looked up once for all rows, not searched again for each.
std::vector<int> MasterPlaylistPositions(const TStrings& masterPlaylist, int rows);

// The fields of a row of a track table, with its master playlist position from positions
// (MasterPlaylistPositions); a row out of range raises the list's EListError.
TUploadNameFields UploadNameFieldsOf(const TBvMultiStringHolder& tracks, int row,
                                     const std::vector<int>& positions);

// Replaces "<artist>", "<title>", "<album>", "<time>", "<size>", "<ext>",
// "<bitrate>" and "<#>" (any letter case) in one pass: a value is never expanded again.
std::string ExpandRenameTemplate(const std::string& renameTemplate, const TUploadNameFields& fields,
                                 const std::string& kbpsCaption);

// How the rename template's words become a name: path and wildcard characters, quotes and
// control characters become blanks and ":" a full stop (so "<time>" reads "03.05"); then
// the length and trailing rules of CardFileName. An empty result becomes "_".
std::string SanitizeFileName(const std::string& name);

// ExpandRenameTemplate followed by SanitizeFileName.
std::string MakeUploadName(const std::string& renameTemplate, const TUploadNameFields& fields,
                           const std::string& kbpsCaption);

// How a track is named on the card: its own file name, or the rename template's.
struct TCardNaming {
    bool Rename = false;
    std::string Template;    // the options' rename template
    std::string KbpsCaption; // the "kbps" label the template's "<bitrate>" ends with
};

// The name a track wants on the card before it is made unique in its folder: its own file
// name or the rename template's (its own when the template fails), with newExt (".m4a")
// in place of its extension when given; always a CardFileName.
std::string UploadNameFor(const TUploadNameFields& fields, const TCardNaming& naming,
                          std::string_view newExt = {});

// ---- The names of one run ---------------------------------------------------------------

// Hands out names for one run: a name already given (letter case aside, as on the card's
// file system) comes back with " (2)", " (3)" ... before its extension.
class TUploadNamer {
public:
    std::string Claim(const std::string& name);
    // Whether the name (letter case aside) was already given.
    bool IsClaimed(const std::string& name) const;
    void Reset() { used_.clear(); }

private:
    std::set<std::string> used_;
};
