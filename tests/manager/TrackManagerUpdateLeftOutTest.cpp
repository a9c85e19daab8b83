// What an update leaves off the phone, and when it does not start at all: files that hold
// no playable audio, sources that cannot be read, a card that fills up, a list never read
// from the card, an encoder that is not there and an upload folder the card cannot hold.
// Every case checks the database with the program's own reader, the files on the card, and
// that every track the database lists decodes with the ffmpeg command.
#include "UpdateTestSupport.h"

#include "DatabaseInspector.h"
#include "PlayableAudio.h"

#include <cstdio>
#include <fstream>
#include <linux/capability.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace BvTest;

namespace {

// A tone of the given length encoded by lame at a constant bitrate.
std::string LameMp3(const TAudioFixtureFolder& folder, const std::string& name, double seconds,
                    int kbps) {
    const std::string wav = folder.Path(name + ".wav");
    WriteSineWav(wav, seconds);
    const std::string mp3 = folder.Path(name);
    const std::string command =
        "lame --quiet -b " + std::to_string(kbps) + " '" + wav + "' '" + mp3 + "'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    fs::remove(wav);
    return ReadWholeFile(mp3);
}

struct TListedTrack {
    std::string FileName;
    std::string Time;
};

// The tracks of the card's database as the program's reader takes them.
std::vector<TListedTrack> ListedTracks(const std::string& dbLinuxPath) {
    std::vector<TListedTrack> tracks;
    if (!fs::exists(dbLinuxPath))
        return tracks;
    TBvMultiStringHolder temp = MakeTempStringHolder();
    TPlaylistLists uids;
    TReaderContext context;
    context.PhoneDrive = 'E';
    context.IsInTrackList = [](std::string_view) { return false; };
    TDatabaseInspector inspector;
    inspector.Open(WindowsPathOf(dbLinuxPath), temp, uids, context, false);
    const TStringList& files = temp.StringsByName("FileName");
    const TStringList& times = temp.StringsByName("Time");
    for (int i = 0; i < files.Count(); ++i)
        tracks.push_back({files[i], times[i]});
    return tracks;
}

// Samples per channel the ffmpeg command decodes from the file (mono, 16 bits).
int64_t DecodedSamples(const std::string& linuxPath) {
    const std::string command =
        "ffmpeg -nostdin -v quiet -i '" + linuxPath + "' -ac 1 -f s16le - 2>/dev/null | wc -c";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long long bytes = -1;
    if (std::fscanf(pipe, "%lld", &bytes) != 1)
        bytes = -1;
    pclose(pipe);
    return bytes / 2;
}

// The file names in the card's upload folder, leaving out none.
std::set<std::string> CardFiles(const std::string& card) {
    std::set<std::string> names;
    const std::string folder = card + "/mobile/audio";
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
    return names;
}

// The database lists exactly the card files given, each of which decodes to sound.
void ExpectDatabaseListsPlayable(const TCardRun& t, const std::set<std::string>& expected) {
    const DatabaseChecker::TResult check = DatabaseChecker::Check(t.Db());
    EXPECT_TRUE(check.Ok()) << check.Error;
    std::set<std::string> listed;
    for (const TListedTrack& track : ListedTracks(t.DbPath())) {
        const std::string name = track.FileName.substr(track.FileName.rfind('\\') + 1);
        listed.insert(name);
        const std::string linuxPath = t.Card + "/mobile/audio/" + name;
        EXPECT_TRUE(fs::exists(linuxPath)) << track.FileName;
        EXPECT_GE(DecodedSamples(linuxPath), PlayableMinSamples) << track.FileName;
        EXPECT_NE("0:0", track.Time) << track.FileName;
    }
    EXPECT_EQ(expected, listed);
}

// An MPEG-4 file of a file-type box and a media-data box, 85 bytes, with no movie.
std::string Mp4WithoutMovie() {
    std::string bytes("\0\0\0\x18"
                      "ftypM4A \0\0\0\0M4A mp42",
                      24);
    bytes += std::string("\0\0\0\x3d"
                         "mdat",
                         8) +
             std::string(53, '\x21');
    return bytes;
}

// The M4A with the sample count of its sample-size table set to 0: its movie still says how
// long it plays, but it holds no sample.
std::string WithoutSamples(std::string m4a) {
    const size_t stsz = m4a.find("stsz");
    EXPECT_NE(std::string::npos, stsz);
    if (stsz != std::string::npos)
        for (size_t k = 0; k < 4; ++k)
            m4a[stsz + 12 + k] = '\0';
    return m4a;
}

// An ID3v2 tag with one title frame and nothing behind it.
std::string TagOnly() {
    std::string frame = std::string("TIT2\0\0\0\x06\0\0", 10) + std::string("\0Title", 6);
    std::string tag = std::string("ID3\x03\0\0\0\0\0", 9) + static_cast<char>(frame.size());
    return tag + frame;
}

} // namespace

// A track whose file holds no playable audio is not put on the card nor listed; the log says
// why, and the run counts it missing. The good track beside it goes on the card.
TEST(TrackManagerUpdateLeftOut, FilesWithoutPlayableAudioStayOffThePhone) {
    TAudioFixtureFolder sources;
    const std::string good = LameMp3(sources, "good.mp3", 6.0, 128);
    const std::string loud = LameMp3(sources, "loud.mp3", 3.0, 192);
    WriteM4aFixture(sources.Path("good.m4a"), 3.0, 128);
    const std::string m4a = ReadWholeFile(sources.Path("good.m4a"));
    struct Case {
        const char* name;
        const char* file;  // its name on the PC
        std::string added; // what it holds when it is added
        std::string bytes; // what it holds at the update
        bool reencode;     // re-encoding on, the track above the limit
        const char* why;   // part of the reason logged
    };
    const Case cases[] = {
        {"empty MP3", "zero.mp3", good, "", false, "the file is empty"},
        {"empty M4A", "zero.m4a", m4a, "", false, "the file is empty"},
        {"ID3 tag alone", "tag.mp3", TagOnly(), TagOnly(), false, ""},
        {"first 10 bytes", "cut10.mp3", good, good.substr(0, 10), false, ""},
        {"cut inside its first frame", "cut300.mp3", good, good.substr(0, 300), false, ""},
        // The encoder's information frame and one frame, which plays less than one frame
        // once the encoder's delay is skipped.
        {"first 1,000 bytes, cut after adding", "cut1000.mp3", good, good.substr(0, 1000), false,
         "its audio is shorter than one frame"},
        {"first 1,000 bytes when added", "cut1000a.mp3", good.substr(0, 1000), good.substr(0, 1000),
         false, ""},
        {"85-byte MP4 without a movie", "nomovie.m4a", m4a, Mp4WithoutMovie(), false, ""},
        {"M4A whose sample table holds no sample", "nosamples.m4a", m4a, WithoutSamples(m4a), false,
         ""},
        // Above the limit: neither re-encoded nor copied as it is.
        {"M4A without samples, re-encoding on", "nosamples.m4a", m4a, WithoutSamples(m4a), true,
         ""},
        {"cut MP3, re-encoding on", "cut1000.mp3", loud, loud.substr(0, 1000), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        if (c.reencode) {
            t.M().Options.cbAutoEncode = true;
            t.M().Options.cbBitrate = "112";
            t.M().Options.comboConverters = "lame";
        }
        const std::string bad = t.Folder.Path(std::string("pc/") + c.file);
        WriteWholeFile(bad, c.added);
        WriteWholeFile(t.Folder.Path("pc/good.mp3"), good);
        t.Add(WindowsPathOf(bad));
        t.Add(WindowsPathOf(t.Folder.Path("pc/good.mp3")));
        if (t.M().Model.TrackCount() < 2) {
            // The add refused it: it reaches the list as a sound file that changes later.
            WriteWholeFile(bad, good);
            t.Add(WindowsPathOf(bad));
        }
        ASSERT_EQ(2, t.M().Model.TrackCount());
        if (c.reencode)
            t.M().Model.TrackListHolder.StringsByName("BitRate").Put(0, "192");
        WriteWholeFile(bad, c.bytes);
        t.Update();

        // A source changed since it was added into one without a length (its sample table
        // emptied) may be told as changed; either way it is left out.
        EXPECT_TRUE(t.Logged(std::string(c.file) + " holds no playable audio (" + c.why) ||
                    (c.why[0] == '\0' &&
                     t.Logged(std::string(c.file) + " changed since it was added")))
            << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        EXPECT_TRUE(t.Logged("1 track is missing")) << t.AllLog();
        EXPECT_EQ(std::set<std::string>{"good.mp3"}, CardFiles(t.Card));
        ExpectDatabaseListsPlayable(t, {"good.mp3"});
        EXPECT_EQ(WindowsPathOf(bad), t.Field(0, "FileName")) << "the row keeps its PC file";
    }
}

// The check itself, beside what the ffmpeg command decodes of each file. The command also
// decodes the frame a cut leaves half, which the check does not count.
TEST(TrackManagerUpdateLeftOut, PlayableAudioCheckAgreesWithTheFfmpegCommand) {
    TAudioFixtureFolder folder;
    const std::string good = LameMp3(folder, "good.mp3", 2.0, 128);
    WriteM4aFixture(folder.Path("good.m4a"), 2.0, 128);
    const std::string m4a = ReadWholeFile(folder.Path("good.m4a"));
    const struct {
        const char* name;
        std::string bytes;
        bool plays;
        bool commandPlays;
    } cases[] = {
        {"good.mp3", good, true, true},
        // The encoder's information frame, two whole frames and a half one.
        {"two-frames.mp3", good.substr(0, 417 * 4), true, true},
        // The information frame, one whole frame (all but 47 samples of it the encoder's
        // delay) and a half one.
        {"one-frame.mp3", good.substr(0, 1000), false, true},
        {"info-frame.mp3", good.substr(0, 417), false, false},
        {"good.m4a", m4a, true, true},
        {"nosamples.m4a", WithoutSamples(m4a), false, false},
        {"noise.mp3", std::string(5000, '\x5a'), false, false},
        {"empty.mp3", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name);
        WriteWholeFile(path, c.bytes);
        EXPECT_EQ(c.plays, NoPlayableAudioReason(path).empty()) << NoPlayableAudioReason(path);
        EXPECT_EQ(c.commandPlays, DecodedSamples(path) >= PlayableMinSamples)
            << DecodedSamples(path);
    }
}

namespace {

// Takes from this thread, and so from the workers it starts, the power to read any file:
// root reads a file of mode 000 otherwise. Given back when the object goes.
class TWithoutReadOverride {
public:
    TWithoutReadOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~TWithoutReadOverride() {
        if (ok_)
            syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

} // namespace

// A source that cannot be opened is skipped like a vanished one, by either worker: the log
// says why, the track is counted missing, and the update finishes with the others listed.
TEST(TrackManagerUpdateLeftOut, UnreadableSourceIsSkippedAndTheUpdateFinishes) {
    TAudioFixtureFolder sources;
    const std::string good = LameMp3(sources, "good.mp3", 3.0, 192);
    const struct {
        const char* name;
        bool reencode;
        const char* notAll;
    } cases[] = {
        {"copied", false, "1 of 3 files could not be copied."},
        {"re-encoded", true, "1 of 3 files could not be encoded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        if (c.reencode) {
            t.M().Options.cbAutoEncode = true;
            t.M().Options.cbBitrate = "112";
            t.M().Options.comboM4ABitrate = "64";
            t.M().Options.comboConverters = "lame";
        }
        for (const char* name : {"a.mp3", "locked.mp3", "z.mp3"}) {
            WriteWholeFile(t.Folder.Path(std::string("pc/") + name), good);
            t.Add(WindowsPathOf(t.Folder.Path(std::string("pc/") + name)));
        }
        const std::string locked = t.Folder.Path("pc/locked.mp3");
        chmod(locked.c_str(), 0);
        {
            TWithoutReadOverride noOverride;
            t.Update();
        }
        chmod(locked.c_str(), 0644);
        EXPECT_TRUE(t.Logged(WindowsPathOf(locked) + " cannot be read (Permission denied)"))
            << t.AllLog();
        EXPECT_FALSE(t.Logged("changed since it was added"));
        EXPECT_TRUE(t.Logged(c.notAll)) << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        EXPECT_TRUE(t.Logged("1 track is missing")) << t.AllLog();
        EXPECT_FALSE(t.Logged("Update failed"));
        EXPECT_EQ((std::set<std::string>{"a.mp3", "z.mp3"}), CardFiles(t.Card));
        ExpectDatabaseListsPlayable(t, {"a.mp3", "z.mp3"});
    }
}

namespace {

// A card of the given size: a tmpfs mounted on the card folder when this runs as root,
// else the free space the run sees is the size less what lies on the card.
class TSmallCard {
public:
    TSmallCard(TCardRun& t, int64_t bytes) : card_(t.Card) {
        if (geteuid() == 0) {
            const std::string options = "size=" + std::to_string(bytes);
            mounted_ = mount("tmpfs", card_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        }
        if (!mounted_)
            t.M().Seams.FreeSpace = [card = card_, bytes](char) {
                // A copy renamed while this counts: counted again from the start.
                for (;;) {
                    try {
                        int64_t used = 0;
                        for (const auto& e : fs::recursive_directory_iterator(card))
                            if (e.is_regular_file())
                                used += (static_cast<int64_t>(e.file_size()) + 4095) / 4096 *
                                        4096;
                        return std::max<int64_t>(0, bytes - used);
                    } catch (const fs::filesystem_error&) {
                    }
                }
            };
    }
    ~TSmallCard() {
        if (mounted_)
            umount(card_.c_str());
    }
    bool Mounted() const { return mounted_; }

private:
    std::string card_;
    bool mounted_ = false;
};

} // namespace

// A card that fills during the run keeps room for the database: the tracks that no longer
// fit are skipped, and the database lists exactly the files on the card. An update run
// again on the full card writes it again.
TEST(TrackManagerUpdateLeftOut, FullCardKeepsRoomForTheDatabase) {
    TAudioFixtureFolder sources;
    const std::string mp3 = LameMp3(sources, "tone.mp3", 2.0, 192);
    // Re-encoding is on: the space check before the run is left to the workers.
    const struct {
        const char* name;
        int format;
        bool halfCopied; // every other track below the limit, copied as it is
    } cases[] = {
        {"re-encoded to MP3", 0, false},
        {"re-encoded to M4A", 1, false},
        {"half copied, half re-encoded", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        TSmallCard small(t, 640 * 1024);
        t.M().Options.cbAutoEncode = true;
        t.M().Options.cbBitrate = "112";
        t.M().Options.comboM4ABitrate = "64";
        t.M().Options.ComboFormat = c.format;
        t.M().Options.comboConverters = "lame";
        for (int i = 0; i < 60; ++i) {
            const std::string name = "pc/t" + std::to_string(100 + i) + ".mp3";
            WriteWholeFile(t.Folder.Path(name), mp3);
            t.Add(WindowsPathOf(t.Folder.Path(name)));
            if (c.halfCopied && i % 2 == 0)
                t.M().Model.TrackListHolder.StringsByName("BitRate").Put(i, "96");
        }
        t.M().Model.SyncAllMusic();
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Not enough space! Skeeping file")) << t.AllLog();
        EXPECT_TRUE(t.Logged("tracks are missing")) << t.AllLog();
        const std::set<std::string> onCard = CardFiles(t.Card);
        EXPECT_GT(onCard.size(), 5u);
        EXPECT_LT(onCard.size(), 60u);
        ExpectDatabaseListsPlayable(t, onCard);

        // Once more on the full card: the database is written again.
        t.LogLines.clear();
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        ExpectDatabaseListsPlayable(t, CardFiles(t.Card));
    }
}

// An update of a list that was not read from the card asks before it drops the card's
// tracks from the phone's list; No changes nothing and points to "Read iTunesDB".
TEST(TrackManagerUpdateLeftOut, ListNotReadFromTheCardAsksFirst) {
    TAudioFixtureFolder sources;
    const std::string mp3 = LameMp3(sources, "tone.mp3", 2.0, 128);
    enum class TBefore { Reset, ReadCard, ReadCardThenRemoveOne, FilesGone };
    const struct {
        const char* name;
        TBefore before;
        TQuestionResult answer;
        bool asks;
        size_t listed; // tracks the database lists afterwards
    } cases[] = {
        {"reset, answered No", TBefore::Reset, TQuestionResult::No, true, 5},
        {"reset, answered Yes", TBefore::Reset, TQuestionResult::Yes, true, 0},
        {"read from the card", TBefore::ReadCard, TQuestionResult::No, false, 5},
        {"read, one removed", TBefore::ReadCardThenRemoveOne, TQuestionResult::No, false, 4},
        {"card files gone", TBefore::FilesGone, TQuestionResult::No, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "pc/t" + std::to_string(i) + ".mp3";
            WriteWholeFile(t.Folder.Path(name), mp3);
            t.Add(WindowsPathOf(t.Folder.Path(name)));
        }
        t.M().Model.SyncAllMusic();
        t.Update();
        ASSERT_EQ(5u, ListedTracks(t.DbPath()).size()) << t.AllLog();
        const std::string before = t.Db();
        t.M().btnResetProgClick();
        if (c.before == TBefore::ReadCard || c.before == TBefore::ReadCardThenRemoveOne) {
            t.M().ReadiTuneDB1Click();
            t.Pump();
            ASSERT_EQ(5, t.M().Model.TrackCount()) << t.AllLog();
        }
        if (c.before == TBefore::ReadCardThenRemoveOne)
            t.M().Model.DeleteTrack(0, 0);
        if (c.before == TBefore::FilesGone)
            fs::remove_all(t.Card + "/mobile/audio");
        t.LogLines.clear();
        t.Ui.Answers.push_back(c.answer);
        t.Update();
        EXPECT_EQ(c.asks ? 1u : 0u, t.Ui.Questions.size());
        if (c.asks) {
            EXPECT_NE(std::string::npos, t.Ui.Questions[0].find("5 tracks")) << t.Ui.Questions[0];
        }
        if (c.asks && c.answer == TQuestionResult::No) {
            EXPECT_EQ(before, t.Db()) << "nothing is changed";
            EXPECT_TRUE(t.Logged("Use \"Read iTunesDB\"")) << t.AllLog();
            EXPECT_FALSE(t.Logged("Mobile updated!"));
        } else {
            EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        }
        EXPECT_EQ(c.listed, ListedTracks(t.DbPath()).size());
        if (c.before != TBefore::FilesGone) {
            EXPECT_EQ(5u, CardFiles(t.Card).size()) << "no file is removed from the card";
        }
    }
}

// An encoder that is not there is found before anything is copied: the update does not
// start, says why, and leaves the card and its database as they were.
TEST(TrackManagerUpdateLeftOut, UnusableEncoderIsRefusedBeforeAnythingIsCopied) {
    TAudioFixtureFolder folder;
    fs::create_directories(folder.Path("a folder"));
    WriteWholeFile(folder.Path("not-a-program"), "text");
    chmod(folder.Path("not-a-program").c_str(), 0644);
    const struct {
        const char* name;
        std::string setting;
        const char* why; // empty: the encoder runs
    } cases[] = {
        {"missing file", "C:\\no\\such\\encoder", "the file does not exist"},
        {"missing, quoted", "\"" + WindowsPathOf(folder.Path("gone")) + "\"",
         "the file does not exist"},
        {"folder", WindowsPathOf(folder.Path("a folder")), "it is a folder, not a program"},
        {"not executable", WindowsPathOf(folder.Path("not-a-program")),
         "it is not a program that can be run"},
        {"name not in PATH", "no-such-encoder-bv", "no program of that name is installed"},
        {"lame in PATH", "lame", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.why, EncoderProblem(c.setting));
        TCardRun t;
        t.WriteOldDb(OldDatabase());
        t.M().Options.cbAutoEncode = true;
        t.M().Options.cbBitrate = "112";
        t.M().Options.comboM4ABitrate = "64";
        t.M().Options.comboConverters = c.setting;
        t.Add(t.PcFile("v11_only.mp3", "quiet.mp3"));
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "loud.mp3"));
        t.M().Model.TrackListHolder.StringsByName("BitRate").Put(1, "192");
        t.Update();
        if (*c.why) {
            EXPECT_TRUE(t.Logged("cannot be used: " + std::string(c.why))) << t.AllLog();
            EXPECT_EQ(1u, t.Ui.Warnings.size());
            EXPECT_TRUE(CardFiles(t.Card).empty()) << "nothing was copied";
            EXPECT_EQ(OldDatabase(), t.Db());
        } else {
            EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
            ExpectDatabaseListsPlayable(t, {"quiet.mp3", "loud.mp3"});
        }
    }
}

// An upload folder with characters names on a card cannot hold is refused; nothing is made.
TEST(TrackManagerUpdateLeftOut, UploadFolderWithForbiddenCharactersIsRefused) {
    const struct {
        const char* path;
        const char* found;
    } cases[] = {
        {"\\mu*sic\\a<b>|c?\"\\", "* < > | ? \""},
        {"\\mobile:audio\\", ":"},
        {"\\tab\there\\", "#9"},
        {"\\mobile\\audio\\", ""},
        {"\\Musik für\\Jörg's (2024)\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.found, UploadPathBadCharacters(c.path));
        TCardRun t;
        t.M().Model.UploadPath = c.path;
        t.Add(t.PcFile("v11_only.mp3", "one.mp3"));
        t.Update();
        if (*c.found) {
            EXPECT_TRUE(t.Logged("cannot be the upload folder")) << t.AllLog();
            EXPECT_TRUE(fs::is_empty(t.Card)) << "nothing is created on the card";
        } else {
            EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        }
    }
}
