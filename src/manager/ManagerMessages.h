// The track manager's translatable message strings, registered by name with a
// built-in text that a language file may replace.
#pragma once

#include "SysUtils.h"

#include <deque>
#include <string>
#include <string_view>

// The registered names, in registration order.
namespace MessageName {
inline constexpr std::string_view BuildingiTunesDB = "Building iTunesDB";
inline constexpr std::string_view SavingiTunesDB = "Saving iTunesDB";
inline constexpr std::string_view MobileUpdated = "Mobile updated!";
inline constexpr std::string_view SuccessfullyCopied = " was successfully copied";
inline constexpr std::string_view NoSenseToCopy = "No sense to copy %s. Same file already exists.";
inline constexpr std::string_view CopyingFile = "Copying file: %s";
inline constexpr std::string_view EncodingFile = "Encoding file: %s";
inline constexpr std::string_view WasConverted = "%s was converted";
inline constexpr std::string_view DecodingFile = "Decoding file: %s";
inline constexpr std::string_view CreatingDirectories = "Creating directories for iTunesDB";
inline constexpr std::string_view AllFilesCopied = "All files were successfuly copied.";
inline constexpr std::string_view AllFilesEncoded = "All files were successfuly encoded.";
inline constexpr std::string_view ReadingDatabase = "Reading iTunes database...";
inline constexpr std::string_view BuildingPlaylists = "Building playlists...";
inline constexpr std::string_view SearchingBadLinks = "Searching for bad links...";
inline constexpr std::string_view ScaningMobile = "Scaning mobile for files...";
inline constexpr std::string_view NotEnoughSpace1 = "Not_Enough_space1";
inline constexpr std::string_view NotEnoughSpace2 = "Not_Enough_space2";
inline constexpr std::string_view NoFloppy = "no_floppy";
inline constexpr std::string_view DoYouWantToDelete1 = "do_you_want_to_delete1";
inline constexpr std::string_view DoYouWantToDelete2 = "do_you_want_to_delete2";
inline constexpr std::string_view DoYouWantToDelete3 = "do_you_want_to_delete3";
inline constexpr std::string_view SkeepingFile = "skeeping_file";
inline constexpr std::string_view AllMusic = "All music";
inline constexpr std::string_view NewPlaylist = "New playlist";
inline constexpr std::string_view RenamePlaylist = "Rename playlist";
inline constexpr std::string_view CreatePlaylist = "Create playlist";
inline constexpr std::string_view TypeNameOfPlaylist = "Type name of playlist";
} // namespace MessageName

// The strings the commands added since, registered after the 28 so that a language file
// applied at any time finds them. Each name is here once; the texts are in ManagerMessages.cpp.
namespace MessageName {
inline constexpr std::string_view OperationRunning = "operation_running";
inline constexpr std::string_view PlaylistLimit = "playlist_limit";
inline constexpr std::string_view FilesNotDeleted = "files_not_deleted";
// The update.
inline constexpr std::string_view CopyFailed = "copy_failed";
inline constexpr std::string_view EncodeFailed = "encode_failed";
inline constexpr std::string_view ConvertFileFailed = "convert_file_failed";
inline constexpr std::string_view UpdateFailed = "update_failed";
inline constexpr std::string_view UpdateStopped = "update_stopped";
inline constexpr std::string_view CardAbsent = "card_absent";
inline constexpr std::string_view FileMissing = "file_missing";
inline constexpr std::string_view UploadFolderFailed = "upload_folder_failed";
inline constexpr std::string_view LeftOutOfDb = "left_out_of_db";
inline constexpr std::string_view BuildFailed = "build_failed";
inline constexpr std::string_view TooLargeForDb = "too_large_for_db";
inline constexpr std::string_view EncoderExit = "encoder_exit";
inline constexpr std::string_view NotAllCopied = "not_all_copied";
inline constexpr std::string_view NotAllEncoded = "not_all_encoded";
inline constexpr std::string_view NoLongerMusic = "no_longer_music";
inline constexpr std::string_view NoAudioFrames = "no_audio_frames";
inline constexpr std::string_view NotAudio = "not_audio";
inline constexpr std::string_view UploadPathChars = "upload_path_chars";
inline constexpr std::string_view EncoderUnusable = "encoder_unusable";
inline constexpr std::string_view CardNotRead = "card_not_read";
inline constexpr std::string_view CardNotReadKept = "card_not_read_kept";
inline constexpr std::string_view CardDbChanged = "card_db_changed";
inline constexpr std::string_view CardDbChangedKept = "card_db_changed_kept";
inline constexpr std::string_view CardDbDamagedReplace = "card_db_damaged_replace";
inline constexpr std::string_view CardDbKept = "card_db_kept";
inline constexpr std::string_view DbKeptAside = "db_kept_aside";
inline constexpr std::string_view SourceUnreadable = "source_unreadable";
inline constexpr std::string_view NoPlayableAudio = "no_playable_audio";
inline constexpr std::string_view CopiedAsIs = "copied_as_is";
inline constexpr std::string_view EncodedTooShort = "encoded_too_short";
inline constexpr std::string_view TracksMissing = "tracks_missing";
inline constexpr std::string_view GoneFromCard = "gone_from_card";
inline constexpr std::string_view StopToClose = "stop_to_close";
inline constexpr std::string_view NotEnded = "not_ended";
inline constexpr std::string_view LeftoversRemoved = "leftovers_removed";
inline constexpr std::string_view RunFilesRemoved = "run_files_removed";
inline constexpr std::string_view KeptCardCopy = "kept_card_copy";
inline constexpr std::string_view SourceChanged = "source_changed";
inline constexpr std::string_view NotThereAfterCopy = "not_there_after_copy";
inline constexpr std::string_view NoPlayingTime = "no_playing_time";
// Reading the card and its other commands.
inline constexpr std::string_view ReadFailed = "read_failed";
inline constexpr std::string_view ExtraPlaylists = "extra_playlists";
inline constexpr std::string_view DbCutShort = "db_cut_short";
inline constexpr std::string_view DbDamagedRecords = "db_damaged_records";
inline constexpr std::string_view DbLeftOut = "db_left_out";
inline constexpr std::string_view DbDroppedItems = "db_dropped_items";
inline constexpr std::string_view DbMasterCut = "db_master_cut";
inline constexpr std::string_view DbCutPlaylist = "db_cut_playlist";
inline constexpr std::string_view NoPhoneDrive = "no_phone_drive";
inline constexpr std::string_view CardReadStopped = "card_read_stopped";
inline constexpr std::string_view CouldNotAdd = "could_not_add";
inline constexpr std::string_view DeletePhoneDb = "delete_phone_db";
inline constexpr std::string_view DeletePhoneDbFailed = "delete_phone_db_failed";
inline constexpr std::string_view LinkRefused = "link_refused";
inline constexpr std::string_view CardInUse = "card_in_use";
inline constexpr std::string_view LinkSkipped = "link_skipped";
// A database that did not read whole: what is wrong, how far it read, what it gave.
inline constexpr std::string_view DbNotWhole = "db_not_whole";
inline constexpr std::string_view DbDamaged = "db_damaged";
inline constexpr std::string_view DbTracksRead = "db_tracks_read";
inline constexpr std::string_view DbNoTrackList = "db_no_track_list";
inline constexpr std::string_view DbReplacedLater = "db_replaced_later";
inline constexpr std::string_view DbDamageEmpty = "db_damage_empty";
inline constexpr std::string_view DbDamageNoHeader = "db_damage_no_header";
inline constexpr std::string_view DbDamageCut = "db_damage_cut";
inline constexpr std::string_view DbDamageShort = "db_damage_short";
inline constexpr std::string_view DbDamageUnexpected = "db_damage_unexpected";
inline constexpr std::string_view DbDamageLength = "db_damage_length";
inline constexpr std::string_view DbDamageCount = "db_damage_count";
inline constexpr std::string_view DbDamageTrailing = "db_damage_trailing";
// Card detection.
inline constexpr std::string_view CardSystemDrive = "card_system_drive";
inline constexpr std::string_view CardNotListed = "card_not_listed";
// Adding files.
inline constexpr std::string_view FilesNotAdded = "files_not_added";
// The settings.
inline constexpr std::string_view UploadPathNameless = "upload_path_nameless";
inline constexpr std::string_view RenameTemplateEmpty = "rename_template_empty";
inline constexpr std::string_view SettingsValueDefaulted = "settings_value_defaulted";
inline constexpr std::string_view SettingsFileRefused = "settings_file_refused";
inline constexpr std::string_view SettingsFileRefusedKept = "settings_file_refused_kept";
// The counted messages' words for a count of one (FmtCount).
inline constexpr std::string_view CardNotReadOne = "card_not_read_one";
inline constexpr std::string_view CardDbChangedOne = "card_db_changed_one";
inline constexpr std::string_view TracksMissingOne = "tracks_missing_one";
inline constexpr std::string_view LeftoversRemovedOne = "leftovers_removed_one";
inline constexpr std::string_view RunFilesRemovedOne = "run_files_removed_one";
inline constexpr std::string_view ExtraPlaylistsOne = "extra_playlists_one";
inline constexpr std::string_view DbDamagedRecordsOne = "db_damaged_records_one";
inline constexpr std::string_view DbDroppedItemsOne = "db_dropped_items_one";
inline constexpr std::string_view DbTracksReadOne = "db_tracks_read_one";
inline constexpr std::string_view DbNoTrackListOne = "db_no_track_list_one";
} // namespace MessageName

class TManagerMessages {
public:
    // Holds every string of MessageName with its built-in text, in registration order:
    // the 28 of the language files first.
    TManagerMessages();

    int Count() const { return static_cast<int>(items_.size()); }
    // The strings the shipped language file names: the first this many, in their order.
    static constexpr int LanguageFileCount = 28;
    const std::string& Name(int index) const { return items_.at(index).Name; }
    // The current text, or the built-in one while the current text's placeholders
    // differ from it; EBvException for a name that is not registered.
    const std::string& Text(std::string_view name) const;
    const std::string& DefaultText(std::string_view name) const;
    bool IsRegistered(std::string_view name) const;

    // Adds a string. A name already there raises EBvException: two texts under one name
    // would leave one of them unused without a word.
    void Register(std::string_view name, std::string_view defaultText);
    // Replaces a text by name, as a language file does. A text whose placeholders
    // differ from the built-in text's is refused, so a bad translation can never
    // make a command fail; false then, and for an unknown name.
    bool SetText(std::string_view name, std::string_view text);
    void ResetToDefaults();
    // The text itself, for a translator that writes registered variables by name;
    // it stays at one address for the object's life. Text() still guards its use.
    std::string& Variable(std::string_view name);

    // Format of the current text; should it still not fit the arguments, the
    // built-in text is used.
    std::string Fmt(std::string_view name, std::initializer_list<TVarRec> args) const;
    // Fmt of a message that counts something: the words of `oneName` for a count of one,
    // else those of `name`. A language file that translated `name` but not `oneName` keeps
    // its own words for one too, rather than the built-in ones.
    std::string FmtCount(std::string_view name, std::string_view oneName, int64_t count,
                         std::initializer_list<TVarRec> args) const;

    // The placeholder kinds of a format text in order ("%s%d" -> "sd"); "%%" is
    // no placeholder.
    static std::string PlaceholderSignature(std::string_view format);

private:
    struct TItem {
        std::string Name;
        std::string Default;
        std::string Text;
    };
    const TItem* Find(std::string_view name) const;
    TItem* Find(std::string_view name);

    // A deque, so that Variable() references survive later registrations.
    std::deque<TItem> items_;
};
