// What the update's passes read of the files they put on the card: what a file says now,
// how long it plays, and whether it can go onto the card at all.
#include "UpdateJob.h"

#include "AudioKind.h"
#include "BvID3v2.h"
#include "BvReadStream.h"
#include "CardFiles.h"
#include "CodecGate.h"
#include "Files.h"
#include "M4aFile.h"
#include "PlayableAudio.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"

bool ReadCardFileAgain(const std::string& cardFile, TTrackRowSnapshot& row) {
    // The same figures the row builders take when a track is added.
    auto timeText = [](int64_t seconds) {
        return IntToStr(seconds / 60) + ":" + IntToStr(seconds % 60);
    };
    try {
        if (AudioKindOf(cardFile) == TAudioKind::M4a) {
            const int64_t bytes = GetSizeOfFile(cardFile);
            const TM4aFile file = CodecGate::readm4a("\"" + cardFile + "\"");
            // A file under a second long still plays: it is timed in milliseconds.
            if (file.LengthMilliseconds() <= 0)
                return false;
            row.Size = IntToStr(bytes);
            row.Time = PlayingTimeText(file.LengthMilliseconds());
            row.BitRate = IntToStr(file.RowBitrateKbps(bytes));
            return true;
        }
        const std::unique_ptr<TBvReadStream> file = OpenTagFile(cardFile);
        TBvID3v2 tag;
        tag.OpenStream(*file);
        const TBvID3FileInfo& info = tag.FileInfo();
        if (info.BitrateKbps <= 0)
            return false;
        row.Size = IntToStr(info.FileByteSize);
        row.Time = timeText(info.LengthSeconds);
        row.BitRate = IntToStr(info.BitrateKbps);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::string PlayingTimeText(int64_t milliseconds) {
    // Whole seconds, rounded; a track that plays at all is listed at one second at least.
    int64_t seconds = (std::max<int64_t>(0, milliseconds) + 500) / 1000;
    if (seconds == 0 && milliseconds > 0)
        seconds = 1;
    return IntToStr(seconds / 60) + ":" + IntToStr(seconds % 60);
}

int64_t PlayingTimeMs(const std::string& file) {
    try {
        if (AudioKindOf(file) == TAudioKind::M4a) {
            const int64_t ms = CodecGate::gettimems("\"" + file + "\"");
            return ms > 0 ? ms : -1;
        }
        const std::unique_ptr<TBvReadStream> stream = OpenTagFile(file);
        TBvID3v2 tag;
        tag.OpenStream(*stream);
        const TBvID3FileInfo& info = tag.FileInfo();
        if (info.BitrateKbps <= 0)
            return -1;
        // Counted in frames where the frame count is known: whole seconds are too coarse
        // to tell a short encoding from a sound one.
        if (info.FrameTotal > 0 && info.SampleRateHz > 0) {
            const int64_t samples = info.LayerCode == 3         ? 384
                                    : info.LayerCode == 2       ? 1152
                                    : info.MpegVersionCode == 3 ? 1152
                                                                : 576;
            return int64_t(info.FrameTotal) * samples * 1000 / info.SampleRateHz;
        }
        return info.LengthSeconds > 0 ? int64_t(info.LengthSeconds) * 1000 : -1;
    } catch (const Exception&) {
        return -1;
    }
}

std::string TUpdateJob::LeftOutText(const std::string& file) const {
    if (const std::string why = SourceReadProblem(file); !why.empty())
        return Texts.Fmt(MessageName::SourceUnreadable, {file, why});
    if (const std::string why = NoPlayableAudioReason(file); !why.empty())
        return Texts.Fmt(MessageName::NoPlayableAudio, {file, why});
    return {};
}

void TUpdateJob::PostSkippedForSpace(const std::string& name, uint64_t serial) {
    Runs.PostLog(Texts.Fmt(MessageName::SkeepingFile, {name}));
    PostRowSkippedForSpace(serial);
}

void TUpdateJob::PostRowSkippedForSpace(uint64_t serial) {
    Runs.Post([this, serial](TTrackManager& m) {
        ++SkippedForSpace;
        const int row = m.Model.RowOfSerial(serial);
        if (row >= 0) {
            m.Model.DeleteTrack(row, 1);
            m.RefreshTrackView();
            m.RefreshDeletedList();
        }
    });
}
