/*
 * Builds the message table from the built-in list at construction, keeping the list's order, and
 * serves texts by name through a linear search over the deque. Every path that hands out a text
 * checks placeholders against the built-in text. PlaceholderSignature reduces a format to its
 * ordered type letters, and SetText refuses a text whose letters differ. Text() checks again on
 * every read, because Variable() can write past SetText, and Fmt retries with the built-in text
 * when Format still raises EConvertError. FmtCount picks between a counted message and its
 * count-of-one partner before handing off to Fmt.
 */
#include "ManagerMessages.h"

#include <cctype>

namespace {

// One built-in entry, pairing a registered name with its built-in text. Both views point at string
// literals, directly or through the MessageName constants, so they stay valid for the whole run.
struct TBuiltIn {
    std::string_view Name;
    std::string_view Text;
};

// Registration order is this array's order, and Name(index) and LanguageFileCount depend on it.
// The first 28 entries must stay the language file's strings in their order, and new entries go
// after them. For some of the first names, the name is the English text itself (BuildingiTunesDB).
// For others it differs (CreatePlaylist's name lacks "new", and TypeNameOfPlaylist's lacks the
// colon). Each text's placeholders fix the signature any translation of it must match; here every
// placeholder is %s, so signatures are runs of "s". The entries ending in One are the count-of-one
// partners that FmtCount picks.
constexpr TBuiltIn BuiltInMessages[] = {
    {MessageName::BuildingiTunesDB, "Building iTunesDB"},
    {MessageName::SavingiTunesDB, "Saving iTunesDB"},
    {MessageName::MobileUpdated, "Mobile updated!"},
    {MessageName::SuccessfullyCopied, " was successfully copied"},
    {MessageName::NoSenseToCopy, "No sense to copy %s. Same file already exists."},
    {MessageName::CopyingFile, "Copying file: %s"},
    {MessageName::EncodingFile, "Encoding file: %s"},
    {MessageName::WasConverted, "%s was converted"},
    {MessageName::DecodingFile, "Decoding file: %s"},
    {MessageName::CreatingDirectories, "Creating directories for iTunesDB"},
    {MessageName::AllFilesCopied, "All files were successfuly copied."},
    {MessageName::AllFilesEncoded, "All files were successfuly encoded."},
    {MessageName::ReadingDatabase, "Reading iTunes database..."},
    {MessageName::BuildingPlaylists, "Building playlists..."},
    {MessageName::SearchingBadLinks, "Searching for bad links..."},
    {MessageName::ScaningMobile, "Scaning mobile for files..."},
    {MessageName::NotEnoughSpace1, "Not enough space to store files on mobile."},
    {MessageName::NotEnoughSpace2, "You need to free %s Kbytes."},
    {MessageName::NoFloppy, "You can't choose floppy drive!"},
    {MessageName::DoYouWantToDelete1, "Do you want to delete files from your MOBILE?"},
    {MessageName::DoYouWantToDelete2,
     "Choose YES if you want to delete files from playlist and from mobile phone."},
    {MessageName::DoYouWantToDelete3, "Choose NO if you want to delete files just from tracklist."},
    {MessageName::SkeepingFile, "Not enough space! Skeeping file %s"},
    {MessageName::AllMusic, "All music"},
    {MessageName::NewPlaylist, "New playlist"},
    {MessageName::RenamePlaylist, "Rename playlist"},
    {MessageName::CreatePlaylist, "Create new playlist"},
    {MessageName::TypeNameOfPlaylist, "Type name of playlist:"},
    {MessageName::OperationRunning, "Please wait until the mobile phone has been updated or read."},
    {MessageName::PlaylistLimit, "No more than 100 playlists can be created."},
    {MessageName::FilesNotDeleted,
     "These files could not be deleted from your MOBILE; their tracks "
     "were moved to the deleted list:"},
    {MessageName::CopyFailed, "Copying failed: %s"},
    {MessageName::EncodeFailed, "Encoding failed: %s"},
    {MessageName::ConvertFileFailed, "Could not convert %s: %s"},
    {MessageName::UpdateFailed, "Update failed. The database on the mobile phone was not changed."},
    {MessageName::UpdateStopped,
     "Update stopped. The database on the mobile phone was not changed."},
    {MessageName::CardAbsent, "The memory card %s is not there."},
    {MessageName::FileMissing, "File not found, skipped: %s"},
    {MessageName::UploadFolderFailed, "Could not create the folder %s on the memory card."},
    {MessageName::LeftOutOfDb, "%s is not on the mobile phone and was left out of the database."},
    {MessageName::BuildFailed, "Could not write iTunesDB: %s"},
    {MessageName::TooLargeForDb, "%s was left out of the database: its size of %s bytes is more "
                                 "than the phone's database can describe."},
    {MessageName::EncoderExit, "The encoder failed (exit code %s). %s"},
    {MessageName::NotAllCopied, "%s of %s files could not be copied."},
    {MessageName::NotAllEncoded, "%s of %s files could not be encoded."},
    {MessageName::NoLongerMusic, "%s changed since it was added and is no readable MP3 or M4A "
                                 "file any more; it was left out."},
    {MessageName::NoAudioFrames,
     "%s holds no MPEG audio frame that a player could play; it was left out."},
    {MessageName::NotAudio, "The encoder's output is no audio: %s"},
    {MessageName::UploadPathChars,
     "\"%s\" cannot be the upload folder: names on a memory card cannot hold < > : \" | ? * or "
     "control characters (it holds %s)."},
    {MessageName::EncoderUnusable, "The encoder \"%s\" cannot be used: %s. Choose it in the "
                                   "options (\"Path to LAME:\")."},
    {MessageName::CardNotRead,
     "The track list was not read from the memory card %s, and its database lists %s tracks the "
     "list does not hold. Updating now removes them from the phone's list; their files stay on "
     "the card unless a track of the same name takes their place. Update anyway?"},
    {MessageName::CardNotReadKept, "Nothing was changed. Use \"Read iTunesDB\" to take the "
                                   "card's tracks into the track list, then update."},
    {MessageName::CardDbChanged,
     "The database on the memory card %s was changed since this track list was read from it or "
     "written to it, perhaps by another Brisvane window. Updating now replaces it with this "
     "list's database, and the phone loses %s tracks from its list that this list does not hold "
     "(their files stay on the card). Update anyway?"},
    {MessageName::CardDbChangedKept,
     "Nothing was changed. Use \"Read iTunesDB\" to take the card's database as it is now into "
     "the track list, then update."},
    {MessageName::CardDbDamagedReplace,
     "%s Updating replaces it with this track list's database; the old file is kept on the card "
     "as %s. Update anyway?"},
    {MessageName::CardDbKept, "Nothing was changed: the card's damaged database stays as it is."},
    {MessageName::DbKeptAside, "The damaged database was kept on the memory card as %s."},
    {MessageName::SourceUnreadable, "%s cannot be read (%s); it was left out."},
    {MessageName::NoPlayableAudio, "%s holds no playable audio (%s); it was left out."},
    {MessageName::CopiedAsIs, "%s could not be re-encoded, so it was copied as it is: %s"},
    {MessageName::EncodedTooShort, "the encoded file plays %s s, its source %s s"},
    {MessageName::TracksMissing, "The mobile phone was updated, but %s tracks are missing from "
                                 "it: they could not be copied, encoded or did not fit (see the "
                                 "log)."},
    {MessageName::GoneFromCard, "%s is not on the memory card and was left out of the database."},
    {MessageName::StopToClose,
     "The mobile phone is being worked on. Stop it and close the program?"},
    {MessageName::NotEnded, "These did not end in time: %s."},
    {MessageName::LeftoversRemoved,
     "%s files left on the memory card by an interrupted run were removed."},
    {MessageName::RunFilesRemoved, "%s files this run put on the memory card were removed "
                                   "again: no database on the card lists them."},
    {MessageName::KeptCardCopy,
     "%s stays on the mobile phone: the copy already on the memory card was kept."},
    {MessageName::SourceChanged, "%s changed while it was being copied (%s); it was left out. "
                                 "Update again once nothing writes to it."},
    {MessageName::NotThereAfterCopy, "%s is not on the memory card after its copy"},
    {MessageName::NoPlayingTime, "%s: its playing time cannot be read, so it cannot be "
                                 "re-encoded; it was left out."},
    {MessageName::ReadFailed, "Could not read the database of the mobile phone: %s"},
    {MessageName::ExtraPlaylists, "The database holds more than 101 playlists; %s were left out."},
    {MessageName::DbCutShort, "The database ends early; the tracks before the damage were read."},
    {MessageName::DbDamagedRecords,
     "%s damaged records of the database were skipped; the rest was read."},
    {MessageName::DbLeftOut,
     "%s tracks were left out: their location climbs out of its folder with \"..\" (the first: "
     "%s). %s playlist items that belong to no playlist were dropped."},
    {MessageName::DbDroppedItems, "%s playlist items that belong to no playlist were dropped."},
    {MessageName::DbMasterCut,
     "The database ends inside its master playlist; it is \"%s\" again, with every track."},
    {MessageName::DbCutPlaylist,
     "A playlist cut short before its name was left out (%s of its items had been read)."},
    {MessageName::NoPhoneDrive, "No phone drive is chosen."},
    {MessageName::CardReadStopped, "Reading the memory card was stopped."},
    {MessageName::CouldNotAdd, "Could not add %s: %s"},
    {MessageName::DeletePhoneDb, "Delete the database of the mobile phone? The folder %s and "
                                 "everything in it are deleted for good."},
    {MessageName::DeletePhoneDbFailed, "Could not delete the folder %s."},
    {MessageName::LinkRefused, "%s on the memory card is a symbolic link to another place; "
                               "Brisvane writes and deletes nothing through it."},
    {MessageName::CardInUse, "The memory card %s is being used by another run of Brisvane. Try "
                             "again when it has finished."},
    {MessageName::LinkSkipped, "%s on the memory card is a symbolic link to another place; the "
                               "files behind it were not taken as the card's."},
    {MessageName::DbNotWhole, "The database %s is damaged (%s): only its first %s of %s bytes "
                              "could be read as whole records."},
    {MessageName::DbDamaged, "The database %s is damaged (%s)."},
    {MessageName::DbTracksRead, "%s tracks were read of the %s its track list names."},
    {MessageName::DbNoTrackList, "No track list was found in it; %s tracks were read."},
    {MessageName::DbReplacedLater,
     "An update asks before it replaces the file, and keeps the old one on the card as %s."},
    {MessageName::DbDamageEmpty, "the file is empty"},
    {MessageName::DbDamageNoHeader, "it does not begin with a database header"},
    {MessageName::DbDamageCut, "it ends inside a record"},
    {MessageName::DbDamageShort, "it ends before all the records it states"},
    {MessageName::DbDamageUnexpected, "a record stands where another kind belongs"},
    {MessageName::DbDamageLength, "a record's length does not fit the record that holds it"},
    {MessageName::DbDamageCount, "a record holds more or fewer records than it states"},
    {MessageName::DbDamageTrailing, "bytes follow the end its header states"},
    {MessageName::CardSystemDrive,
     "The card was reported on the system drive %s:, which is never used as the phone drive."},
    {MessageName::CardNotListed, "The card's drive %s: could not be chosen as the phone drive."},
    {MessageName::FilesNotAdded, "These files could not be added:"},
    {MessageName::UploadPathNameless,
     "\"%s\" cannot be the upload folder: it names no folder, and the files would be put at "
     "the memory card's root. Type a folder name, such as \\mobile\\audio\\."},
    {MessageName::RenameTemplateEmpty,
     "The rename template is empty: the files on the card would have no name and no extension. "
     "Type a template, such as <artist> - <title><ext>."},
    {MessageName::SettingsValueDefaulted, "The settings file %s holds values that cannot be "
                                          "used; the defaults are used instead:%s"},
    {MessageName::SettingsFileRefused, "The settings file could not be used: %s. It was kept "
                                       "aside as %s, and the default settings are used."},
    {MessageName::SettingsFileRefusedKept,
     "The settings file could not be used: %s. The default settings are used, and the file is "
     "left as it is: the settings will not be saved."},
    {MessageName::CardNotReadOne,
     "The track list was not read from the memory card %s, and its database lists %s track the "
     "list does not hold. Updating now removes it from the phone's list; its file stays on the "
     "card unless a track of the same name takes its place. Update anyway?"},
    {MessageName::CardDbChangedOne,
     "The database on the memory card %s was changed since this track list was read from it or "
     "written to it, perhaps by another Brisvane window. Updating now replaces it with this "
     "list's database, and the phone loses %s track from its list that this list does not hold "
     "(its file stays on the card). Update anyway?"},
    {MessageName::TracksMissingOne, "The mobile phone was updated, but %s track is missing from "
                                    "it: it could not be copied, encoded or did not fit (see the "
                                    "log)."},
    {MessageName::LeftoversRemovedOne,
     "%s file left on the memory card by an interrupted run was removed."},
    {MessageName::RunFilesRemovedOne, "%s file this run put on the memory card was removed "
                                      "again: no database on the card lists it."},
    {MessageName::ExtraPlaylistsOne,
     "The database holds more than 101 playlists; %s was left out."},
    {MessageName::DbDamagedRecordsOne,
     "%s damaged record of the database was skipped; the rest was read."},
    {MessageName::DbDroppedItemsOne,
     "%s playlist item that belongs to no playlist was dropped."},
    {MessageName::DbTracksReadOne, "%s track was read of the %s its track list names."},
    {MessageName::DbNoTrackListOne, "No track list was found in it; %s track was read."},
};

} // namespace

// Registers each entry in array order. A name listed twice in the table makes Register throw
// EBvException here, so no object is ever built with duplicate names.
TManagerMessages::TManagerMessages() {
    for (const TBuiltIn& m : BuiltInMessages)
        Register(m.Name, m.Text);
}

// Linear search that returns the first item whose name matches exactly (case counts). Register
// keeps names unique, so the first match is the only one. On a miss it returns nullptr, and each
// caller decides whether that throws (Text, Variable, DefaultText), returns false (SetText) or is
// tolerated (FmtCount).
const TManagerMessages::TItem* TManagerMessages::Find(std::string_view name) const {
    for (const TItem& item : items_)
        if (item.Name == name)
            return &item;
    return nullptr;
}

// Reuses the const search rather than repeating the loop. The const is cast away only on an item
// owned by this non-const object.
TManagerMessages::TItem* TManagerMessages::Find(std::string_view name) {
    return const_cast<TItem*>(static_cast<const TManagerMessages*>(this)->Find(name));
}

bool TManagerMessages::IsRegistered(std::string_view name) const {
    return Find(name) != nullptr;
}

// Returns the current text when its placeholders agree with the built-in text's, and otherwise the
// built-in text. For example, a built-in "Copying file: %s" with a current text of "Kopiere %d"
// gives signatures "s" and "d", so the built-in text is returned. The check runs on every call
// because Variable() lets a translator write the text without SetText's test.
const std::string& TManagerMessages::Text(std::string_view name) const {
    const TItem* item = Find(name);
    if (!item)
        throw EBvException(Format("Message string \"%s\" is not registered", {name}));
    // Fast path: if neither text holds a '%', both signatures are empty and must match, so no
    // comparison is needed. A text with only "%%" takes the slow path, but both signatures are
    // still empty there.
    if (item->Text.find('%') == std::string::npos && item->Default.find('%') == std::string::npos)
        return item->Text;
    return PlaceholderSignature(item->Text) == PlaceholderSignature(item->Default) ? item->Text
                                                                                   : item->Default;
}

// Hands out the stored text itself for in-place writing. The deque keeps this reference valid
// while later Register calls append items. Nothing is checked at write time; Text() does the
// checking on each read.
std::string& TManagerMessages::Variable(std::string_view name) {
    TItem* item = Find(name);
    if (!item)
        throw EBvException(Format("Message string \"%s\" is not registered", {name}));
    return item->Text;
}

// The text given at registration, which SetText, Variable and ResetToDefaults never change.
const std::string& TManagerMessages::DefaultText(std::string_view name) const {
    const TItem* item = Find(name);
    if (!item)
        throw EBvException(Format("Message string \"%s\" is not registered", {name}));
    return item->Default;
}

// Text and Default start equal. FmtCount therefore treats a string as untranslated until SetText
// or Variable makes them differ, and a translation identical to the built-in text also counts as
// untranslated.
void TManagerMessages::Register(std::string_view name, std::string_view defaultText) {
    if (Find(name))
        throw EBvException(Format("Message string \"%s\" is registered twice", {name}));
    items_.push_back({std::string(name), std::string(defaultText), std::string(defaultText)});
}

// Returns false and leaves the previous text in place for an unknown name or a signature mismatch.
// The letters must also match in order: a translation of "%s of %s files..." must keep two %s, and
// "%s ... %d" in place of "%d ... %s" is refused.
bool TManagerMessages::SetText(std::string_view name, std::string_view text) {
    TItem* item = Find(name);
    if (!item)
        return false;
    if (PlaceholderSignature(text) != PlaceholderSignature(item->Default))
        return false;
    item->Text = std::string(text);
    return true;
}

// Restores every current text to its built-in one. Names, order and the addresses handed out by
// Variable() stay the same.
void TManagerMessages::ResetToDefaults() {
    for (TItem& item : items_)
        item.Text = item.Default;
}

// A matching signature can still fail to format, because the signature drops widths and '*'. "%*s"
// and "%s" both give "s", yet the first takes one more argument, so Format raises EConvertError.
// The built-in text is then formatted instead. If that also fails, or the name is unknown, the
// exception leaves this method.
std::string TManagerMessages::Fmt(std::string_view name,
                                  std::initializer_list<TVarRec> args) const {
    try {
        return Format(Text(name), args);
    } catch (const EConvertError&) {
        return Format(DefaultText(name), args);
    }
}

// Picks the name to hand to Fmt. A count other than 1 always uses `name`. A count of 1 uses
// `oneName` when that is registered and either it was translated or `name` was not. For example,
// with count 1, `name` translated and `oneName` untranslated, `name` is chosen, so the language
// file's own words stand rather than the English singular. An unregistered `oneName` falls back to
// `name`, while an unregistered `name` then makes Fmt throw.
std::string TManagerMessages::FmtCount(std::string_view name, std::string_view oneName,
                                       int64_t count, std::initializer_list<TVarRec> args) const {
    const TItem* many = Find(name);
    const TItem* one = Find(oneName);
    const bool translatedMany = many && many->Text != many->Default;
    const bool translatedOne = one && one->Text != one->Default;
    const bool useOne = count == 1 && one && (translatedOne || !translatedMany);
    return Fmt(useOne ? oneName : name, args);
}

// Walks the format once and appends one lowercase type letter per placeholder. For example, "%s of
// %5.2F%%" gives "sf": the "%%" adds nothing, and the width and precision are skipped. Folding
// case makes %S and %s count as the same kind.
std::string TManagerMessages::PlaceholderSignature(std::string_view format) {
    std::string signature;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // Steps onto the character after '%'. For "%%" the continue below lets the loop's own ++i
        // step past the second '%', so that pair yields nothing.
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        // Index, alignment, width and precision may stand before the type letter.
        while (i < format.size() &&
               (std::isdigit(static_cast<unsigned char>(format[i])) || format[i] == ':' ||
                format[i] == '-' || format[i] == '.' || format[i] == '*'))
            ++i;
        // The character after any index, alignment, width or precision is taken as the kind. A
        // format ending right after '%' or its width gives '?', so "abc%" ("?") and "abc" ("") do
        // not match.
        signature += i < format.size()
                         ? static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])))
                         : '?';
    }
    // Empty when the format holds no placeholder, so two placeholder-free texts always compare
    // equal.
    return signature;
}
