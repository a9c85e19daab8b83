// The convert pass: its jobs and settings, made when the run is planned, then on its worker
// the tracks above the bitrate limit, re-encoded (to MP3 with the encoder, or to M4A through
// WAV and the codec calls) in a private folder made for the run, then put on the card. A
// track that cannot be encoded is passed over (an M4A that plays as it is goes on the card
// unchanged); a card that goes or fails ends the pass.
// As many tracks are encoded at once as the machine has cores: a few workers take the next
// track in list order, each with its own encoder and its own working files; each track's
// log lines are written together, in list order, once the track is through.
#include "UpdateJob.h"

#include "AudioDecoder.h"
#include "AudioKind.h"
#include "CodecGate.h"
#include "Files.h"
#include "PlayableAudio.h"
#include "RtFileUtils.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <thread>

namespace {

std::string SecondsText(int64_t ms) {
    const int64_t hundredths = ms % 1000 / 10;
    return IntToStr(ms / 1000) + (hundredths < 10 ? ".0" : ".") + IntToStr(hundredths);
}

// Whether decoded audio plays about as long as expectedMs: an encoder adds its delay and
// pads the last frame, and a decoder skips what the encoder marked, so the two differ by
// a few of the decoder's frames at most (three, for a delay and a pad of a frame and a
// half each), or by 2 % where a resampler's rounding over a long track counts more.
bool LengthsAgree(int64_t expectedMs, const TDecodedLength& decoded) {
    const int64_t allowed = std::max<int64_t>(3 * decoded.FrameMilliseconds(), expectedMs / 50);
    const int64_t ms = decoded.Milliseconds();
    return ms >= expectedMs - allowed && ms <= expectedMs + allowed;
}

// How one track's encoding ended.
enum class TConverted { Done, PassedOver, PassFailed, Stopped };

// What the encoding of one track left for the card.
struct TEncoded {
    std::string Output; // the file to put on the card
    std::string Dest;   // where on the card
    bool AsIs = false;  // the source itself, which could not be re-encoded
    // What the encoded file plays, which is what its row lists; -1 when not measured.
    int64_t OutputMs = -1;
};

// What the pass's workers share: the next track to take, whether to take any more, and
// the tracks' log lines, written in list order as the tracks are through.
struct TConvertPool {
    explicit TConvertPool(TUpdateJob& job, size_t tracks)
        : Job(job), Lines(tracks), Through(tracks, 0) {}
    TUpdateJob& Job;
    std::mutex Lock;
    size_t Next = 0;
    bool StopTaking = false;
    std::string Failure; // the first reason the pass failed
    int NotEncoded = 0;
    std::vector<std::vector<std::string>> Lines;
    std::vector<char> Through;
    size_t NextLogged = 0;
    // The lines of failures that end the pass, once each: workers that meet the same fault
    // at once (an encoder that will not start) say it once between them.
    std::set<std::string> FailuresLogged;

    // The next track, or false when there is none to take.
    bool Take(size_t& index) {
        std::lock_guard<std::mutex> guard(Lock);
        if (StopTaking || Job.Runs.Cancel || Next >= Lines.size())
            return false;
        index = Next++;
        return true;
    }
    // A track is through: its lines and those of every track before it that is through too
    // go to the log; endsPass: no more tracks are taken.
    void TrackThrough(size_t index, std::vector<std::string> lines, bool endsPass,
                      const std::string& failure) {
        std::lock_guard<std::mutex> guard(Lock);
        if (!failure.empty() && !FailuresLogged.insert(failure).second)
            if (auto again = std::find(lines.rbegin(), lines.rend(), failure);
                again != lines.rend())
                lines.erase(std::next(again).base());
        Lines[index] = std::move(lines);
        Through[index] = 1;
        StopTaking = StopTaking || endsPass;
        WriteLines(false);
    }
    // all: the pass is over, so every line left goes, whether its track got through or not.
    void WriteLines(bool all) {
        std::vector<std::string> ready;
        for (; NextLogged < Lines.size() && (all || Through[NextLogged]); ++NextLogged) {
            for (std::string& line : Lines[NextLogged])
                ready.push_back(std::move(line));
            Lines[NextLogged].clear();
        }
        if (!ready.empty())
            Job.Runs.Post([ready = std::move(ready)](TTrackManager& m) {
                for (const std::string& line : ready)
                    m.Log.AddLog(line);
            });
    }
};

// One worker of the pass: its encoder, its working files and the track it is on.
struct TConvertPassRun {
    TConvertPassRun(TUpdateJob& job, size_t slot)
        : Job(job), Slot(slot), Encoder(*job.Encoders[slot]) {}
    TUpdateJob& Job;
    const size_t Slot;
    TEncoderRun& Encoder;
    const TManagerMessages& Msg = Job.Texts;
    const TConvertSettings& Cv = Job.Convert;
    TPhoneCard& Card = *Job.Card;
    const std::string CardAbsentText = Msg.Fmt(MessageName::CardAbsent, {Card.DriveText()});
    const std::string TempName = "temp" + IntToStr(static_cast<int>(Slot));
    const std::string TempMp3 = Cv.TempFolder + "\\" + TempName + ".mp3";
    const std::string TempWav = Cv.TempFolder + "\\" + TempName + ".wav";
    const std::string TempM4a = Cv.TempFolder + "\\" + TempName + ".m4a";
    std::string Failure;
    int NotEncoded = 0;
    // The log lines of the track on hand.
    std::vector<std::string> Lines;

    void Log(const std::string& text) { Lines.push_back(text); }
    // The failure of the track on hand that ended the pass.
    std::string TrackFailure;
    TConverted Fail(const std::string& text) {
        if (Failure.empty())
            Failure = text;
        TrackFailure = text;
        Log(text);
        return TConverted::PassFailed;
    }
    // The job being converted: where its new copy cannot be placed, the card's own copy of
    // the track stays.
    const TConvertJob* Current = nullptr;
    bool KeepCardCopy(const std::string& why) {
        if (!Current || !Current->CardCopy)
            return false;
        if (!Job.KeepCardCopy(Current->CardCopy, Current->CardCopy->FileName, Current->Serial, why))
            return false;
        Job.Runs.PostProgress(TProgressBarId::All, 100);
        return true;
    }
    TConverted PassOver(const std::string& text) {
        if (KeepCardCopy(text))
            return TConverted::PassedOver;
        if (!text.empty())
            Log(text);
        Job.Runs.PostProgress(TProgressBarId::All, 100);
        ++NotEncoded;
        return TConverted::PassedOver;
    }
    // The track does not fit on the card: it goes to the deleted list.
    void SkippedForSpace(const TConvertJob& job) {
        Log(Msg.Fmt(MessageName::SkeepingFile, {ExtractFileName(job.Source)}));
        Job.PostRowSkippedForSpace(job.Serial);
        Job.Runs.PostProgress(TProgressBarId::All, 100);
    }
    // The room an encoding is likely to take on the card, reserved before it starts: its
    // length at the conversion bitrate, never more than the source. It is no promise: what
    // the encoded file really takes is reserved in its place once it is there, and a file
    // that does not fit then is skipped as before.
    int64_t LikelySize(int64_t sourceMs, int64_t sourceSize) const {
        const int64_t kbps = std::max(8, StrToIntDef(Cv.BitrateText, 128));
        const int64_t likely = sourceMs > 0 ? sourceMs * kbps / 8 : sourceSize;
        return std::max<int64_t>(0, sourceSize > 0 ? std::min(likely, sourceSize) : likely);
    }
    void ClearTemp() {
        for (const std::string* f : {&TempMp3, &TempWav, &TempM4a})
            if (FileExists(*f))
                DeleteFile(*f);
    }
    TConverted ConvertOne(const TConvertJob& job);
    std::string NoLengthText(const TConvertJob& job) const;
    TConverted Encode(const TConvertJob& job, int64_t sourceMs, TEncoded& encoded);
    bool EncodeToMp3(const TConvertJob& job, TEncoderValues values, std::string& output);
    bool EncodeToM4a(const TConvertJob& job, TEncoderValues values, std::string& output);
    void CheckEncoderOutput(const std::string& output);
    TConverted PutOnCard(const TConvertJob& job, const TEncoded& encoded, int64_t sourceSize,
                         int64_t reserved);
    // Takes tracks until none is left or the pass ends.
    void Work(TConvertPool& pool);
};

void TConvertPassRun::Work(TConvertPool& pool) {
    size_t index = 0;
    while (pool.Take(index)) {
        Job.SetSlotTrack(Slot, static_cast<int64_t>(index));
        TConverted converted;
        try {
            converted = ConvertOne(Job.ConvertJobs[index]);
        } catch (const Exception& e) {
            converted = Fail(Msg.Fmt(MessageName::EncodeFailed, {e.Message()}));
        } catch (const std::exception& e) {
            converted = Fail(Msg.Fmt(MessageName::EncodeFailed, {e.what()}));
        }
        Job.SetSlotTrack(Slot, -1);
        pool.TrackThrough(index, std::move(Lines),
                          converted == TConverted::PassFailed || converted == TConverted::Stopped,
                          TrackFailure);
        Lines.clear();
        TrackFailure.clear();
    }
    ClearTemp();
    std::lock_guard<std::mutex> guard(pool.Lock);
    pool.NotEncoded += NotEncoded;
    if (pool.Failure.empty())
        pool.Failure = Failure;
}

TConverted TConvertPassRun::ConvertOne(const TConvertJob& job) {
    Current = &job;
    if (!Card.Present())
        return Fail(CardAbsentText);
    if (!FileExists(job.Source))
        return PassOver(Msg.Fmt(MessageName::FileMissing, {job.Source}));
    if (const std::string why = SourceReadProblem(job.Source); !why.empty())
        return PassOver(Msg.Fmt(MessageName::SourceUnreadable, {job.Source, why}));
    // A source that is no music any more (overwritten, cut inside its header) would
    // still give the encoder something to chew on, and it would say it succeeded.
    const int64_t sourceMs = PlayingTimeMs(job.Source);
    if (sourceMs <= 0)
        return PassOver(NoLengthText(job));
    // Audio that does not decode is not copied as it is either: the phone would list a
    // track that plays nothing.
    if (const std::string why = Job.LeftOutText(job.Source); !why.empty())
        return PassOver(why);
    int64_t sourceSize = -1;
    try {
        sourceSize = GetSizeOfFile(job.Source);
    } catch (const Exception&) {
        // Gone meanwhile: the encoder reports it.
    }
    // Every encoding under way counts against the card's room, so tracks encoded side by
    // side never all count on the same free space.
    const int64_t reserved = LikelySize(sourceMs, sourceSize);
    if (!Card.Reserve(reserved)) {
        if (!Card.Present())
            return Fail(CardAbsentText);
        if (KeepCardCopy(Msg.Fmt(MessageName::SkeepingFile, {ExtractFileName(job.Source)})))
            return TConverted::PassedOver;
        SkippedForSpace(job);
        ++NotEncoded;
        return TConverted::PassedOver;
    }
    TEncoded encoded;
    TConverted converted = TConverted::Stopped;
    try {
        converted = Encode(job, sourceMs, encoded);
        if (converted == TConverted::Done && Job.Runs.Cancel)
            converted = TConverted::Stopped;
        if (converted == TConverted::Done)
            return PutOnCard(job, encoded, sourceSize, reserved);
    } catch (...) {
        Card.Release(reserved);
        throw;
    }
    Card.Release(reserved);
    return converted;
}

// The encoding into the private folder; an M4A that decodes but cannot be re-encoded
// becomes the source itself. A source that does not decode, and an encoding that does not
// play about as long as its source, leave the track out.
TConverted TConvertPassRun::Encode(const TConvertJob& job, int64_t sourceMs, TEncoded& encoded) {
    const std::string name = ExtractFileName(job.Source);
    encoded.Dest = job.Dest;
    TDecodedLength source;
    try {
        ClearTemp();
        if (job.DecodeFirst) {
            // The encoder reads no AAC: the codec library decodes it for either format.
            Log(Msg.Fmt(MessageName::DecodingFile, {name}));
            CodecGate::decode(job.Source, TempWav, &Job.Runs.Cancel);
            source = DecodedLengthOf(CodecGate::CodecLinuxPath(TempWav), name);
            // The sample table tells what the file holds; audio that decodes to much less
            // is damaged, and re-encoding it would list a track that is not what the file
            // was.
            if (!LengthsAgree(sourceMs, source))
                throw ECodecGateError(
                    Format("only %s s of its %s s decode",
                           {SecondsText(source.Milliseconds()), SecondsText(sourceMs)}));
        } else {
            source = DecodedLengthOf(CodecGate::CodecLinuxPath(job.Source), name, &Job.Runs.Cancel);
        }
    } catch (const Exception& e) {
        if (Job.Runs.Cancel)
            return TConverted::Stopped;
        return PassOver(Msg.Fmt(MessageName::NoPlayableAudio, {job.Source, e.Message()}));
    }
    try {
        TEncoderValues values;
        values.InFile = job.DecodeFirst ? TempWav : job.Source;
        values.Artist = job.Artist;
        values.Title = job.Title;
        values.Album = job.Album;
        const bool ended = Cv.Format == 0 ? EncodeToMp3(job, values, encoded.Output)
                                          : EncodeToM4a(job, values, encoded.Output);
        if (!ended)
            return TConverted::Stopped;
    } catch (const EOSError& e) {
        // The encoder cannot be started at all: no later track would fare better.
        return Fail(Msg.Fmt(MessageName::EncodeFailed, {e.Message()}));
    } catch (const Exception& e) {
        if (Job.Runs.Cancel)
            return TConverted::Stopped;
        if (!job.DecodeFirst)
            return PassOver(Msg.Fmt(MessageName::ConvertFileFailed, {name, e.Message()}));
        // The track decodes and plays as it is; the phone gets it unchanged rather than not
        // at all.
        Log(Msg.Fmt(MessageName::CopiedAsIs, {name, e.Message()}));
        encoded.Output = job.Source;
        encoded.Dest = job.AsIsDest;
        encoded.AsIs = true;
        ++NotEncoded;
        return TConverted::Done;
    }
    // The encoded file is listed at what it plays, which must be about what the source
    // plays: an encoding that plays nothing or far less would reach the phone as a track
    // that is not there.
    TDecodedLength output;
    try {
        output = DecodedLengthOf(CodecGate::CodecLinuxPath(encoded.Output), name, &Job.Runs.Cancel);
    } catch (const Exception&) {
        if (Job.Runs.Cancel)
            return TConverted::Stopped;
    }
    // Beside it, the length the source's header gives: audio that decodes to far less than
    // its header says is damaged (a sound head and noise after it), whatever the encoder
    // made of it. A header's length may be an estimate, so this allowance is wider.
    const bool shortOfHeader =
        sourceMs - output.Milliseconds() > std::max<int64_t>(1000, sourceMs / 10);
    if (output.Samples < PlayableMinSamples || !LengthsAgree(source.Milliseconds(), output) ||
        shortOfHeader)
        return PassOver(Msg.Fmt(
            MessageName::ConvertFileFailed,
            {name, Msg.Fmt(MessageName::EncodedTooShort,
                           {SecondsText(output.Milliseconds()),
                            SecondsText(shortOfHeader ? sourceMs : source.Milliseconds())})}));
    encoded.OutputMs = output.Milliseconds();
    return TConverted::Done;
}

// MP3: the encoder writes temp.mp3. False when stopped.
bool TConvertPassRun::EncodeToMp3(const TConvertJob& job, TEncoderValues values,
                                  std::string& output) {
    const std::string name = ExtractFileName(job.Source);
    values.Bitrate = EncoderBitrateText(Cv);
    values.OutDir = Cv.TempFolder;
    values.OutFile = TempName + ".mp3";
    const auto args = BuildEncoderArguments(Cv.EncodeTemplate, values);
    Log(Msg.Fmt(MessageName::EncodingFile, {name}));
    if (!Encoder.Run(Cv.Encoder, args))
        return false;
    CheckEncoderOutput(TempMp3);
    Log(Msg.Fmt(MessageName::WasConverted, {name}));
    output = TempMp3;
    return true;
}

// M4A: the encoder decodes an MP3 to temp.wav (an M4A source is decoded already), and the
// codec calls encode that to temp.m4a. False when stopped.
bool TConvertPassRun::EncodeToM4a(const TConvertJob& job, TEncoderValues values,
                                  std::string& output) {
    const std::string name = ExtractFileName(job.Source);
    if (!job.DecodeFirst) {
        values.OutFile = TempWav;
        const auto args = BuildEncoderArguments(Cv.DecodeTemplate, values);
        Log(Msg.Fmt(MessageName::DecodingFile, {name}));
        if (!Encoder.Run(Cv.Encoder, args))
            return false;
        CheckEncoderOutput(TempWav);
    }
    Log(Msg.Fmt(MessageName::EncodingFile, {name}));
    TCodecConvertOptions options;
    options.Mode = Cv.Cbr ? TCodecBitrateMode::Cbr : TCodecBitrateMode::Vbr;
    options.BitrateKbps = StrToIntDef(Cv.BitrateText, 96);
    options.VbrQualityIndex = Cv.VbrQuality;
    options.HighQuality = Cv.HighQuality;
    options.Cancel = &Job.Runs.Cancel;
    CodecGate::convert(TempWav, TempM4a, options);
    output = TempM4a;
    return true;
}

// Raises when the encoder failed, said so or not.
void TConvertPassRun::CheckEncoderOutput(const std::string& output) {
    const uint32_t code = Encoder.ExitCode();
    const std::string text = Encoder.Output();
    if (code != 0 || !FileExists(output) || GetSizeOfFile(output) <= 0)
        throw EBvException(
            Msg.Fmt(MessageName::EncoderExit, {IntToStr(static_cast<int>(code)), text}));
    // An encoder that says it succeeded but wrote something else has failed too.
    const std::string problem = EncoderOutputProblem(output, output == TempWav);
    if (!problem.empty())
        throw EBvException(Msg.Fmt(MessageName::NotAudio, {problem}));
}

// The encoded file copied to the card, with the space reserved for it, and the row told.
// The room reserved before the encoding is given back for what the file really takes.
TConverted TConvertPassRun::PutOnCard(const TConvertJob& job, const TEncoded& encoded,
                                      int64_t sourceSize, int64_t reserved) {
    const std::string name = ExtractFileName(job.Source);
    const int64_t size = GetSizeOfFile(encoded.Output);
    auto skippedForSpace = [&] {
        if (KeepCardCopy(Msg.Fmt(MessageName::SkeepingFile, {name})))
            return TConverted::PassedOver;
        SkippedForSpace(job);
        NotEncoded += encoded.AsIs ? 0 : 1;
        return TConverted::PassedOver;
    };
    Card.Release(reserved);
    // The room for the database is kept whether the free-space check is on or off.
    if (!Card.Reserve(size)) {
        if (!Card.Present())
            return Fail(CardAbsentText);
        return skippedForSpace();
    }
    Log(Msg.Fmt(MessageName::CopyingFile, {name}));
    TPutOptions options;
    options.Cancel = &Job.Runs.Cancel;
    // The file bar follows the first track in list order of those under way.
    options.Progress = [&](int percent) {
        if (Job.LeadingSlot(Slot))
            Job.Runs.PostProgress(TProgressBarId::Encode, 0, percent);
    };
    const TPutResult put = Card.PutFile(encoded.Output, encoded.Dest, options);
    Card.Release(size);
    const std::string& dest = put.Dest;
    switch (put.Outcome) {
    case TPutOutcome::Done:
        break;
    case TPutOutcome::Stopped:
        return TConverted::Stopped;
    case TPutOutcome::CardFull:
        // The card filled up sooner than its free space said: the track does not fit.
        ClearTemp();
        return skippedForSpace();
    case TPutOutcome::SourceFault:
        // A source copied as it is that changed meanwhile: that track alone is left out.
        if (put.SourceChanged) {
            ClearTemp();
            return PassOver(Msg.Fmt(MessageName::SourceChanged, {encoded.Output, put.Error}));
        }
        [[fallthrough]];
    case TPutOutcome::FileRefused:
        // This one file could not be put on the card: the others still go onto it.
        ClearTemp();
        // A file copied as it is was counted not encoded already.
        NotEncoded -= encoded.AsIs ? 1 : 0;
        return PassOver(Msg.Fmt(MessageName::ConvertFileFailed, {name, PutFailure(Msg, put)}));
    case TPutOutcome::CardFailed:
        // The encoding is done: what failed is the copy onto the card.
        if (put.LinkRefused)
            return Fail(Msg.Fmt(MessageName::LinkRefused, {put.Link}));
        return Fail(Card.Present() && !put.Error.empty() && put.Error != dest
                        ? Msg.Fmt(MessageName::CopyFailed, {PutFailure(Msg, put)})
                        : CardAbsentText);
    }
    // A file copied as it is keeps the bitrate it has.
    const std::string bitRate = encoded.AsIs ? std::string() : Cv.BitrateText;
    // The row lists what the encoded file plays, not the source's estimate; a file copied as
    // it is keeps its length unless its source changed since it was added.
    std::string time;
    TTrackRowSnapshot fresh;
    if (!encoded.AsIs && encoded.OutputMs > 0)
        time = PlayingTimeText(encoded.OutputMs);
    else if (sourceSize != job.ListedSize && ReadCardFileAgain(dest, fresh))
        time = fresh.Time;
    Job.Runs.Post([serial = job.Serial, dest, bitRate, size, time](TTrackManager& m) {
        const int row = m.Model.RowOfSerial(serial);
        if (row < 0)
            return;
        auto& t = m.Model.TrackListHolder;
        TrackColumn(t, TTrackColumn::FileName).Put(row, dest);
        if (!bitRate.empty())
            TrackColumn(t, TTrackColumn::BitRate).Put(row, bitRate);
        TrackColumn(t, TTrackColumn::Size).Put(row, IntToStr(size));
        if (!time.empty())
            TrackColumn(t, TTrackColumn::Time).Put(row, time);
    });
    ClearTemp();
    Job.Runs.PostProgress(TProgressBarId::All, 100);
    return TConverted::Done;
}

// Why a source whose playing time cannot be read is left out: it changed since it was
// added, or it holds nothing the encoder could be given.
std::string TConvertPassRun::NoLengthText(const TConvertJob& job) const {
    int64_t size = -1;
    try {
        size = GetSizeOfFile(job.Source);
    } catch (const Exception&) {
        // Gone: changed, then.
    }
    if (size != job.ListedSize)
        return Msg.Fmt(MessageName::NoLongerMusic, {job.Source});
    if (const std::string why = Job.LeftOutText(job.Source); !why.empty())
        return why;
    return Msg.Fmt(MessageName::NoPlayingTime, {job.Source});
}

// What the convert pass needs of the options, fixed when the run is planned.
TConvertSettings ConvertSettingsOf(const TOptions& options) {
    TConvertSettings cv;
    cv.Format = options.ComboFormat == 1 ? 1 : 0;
    cv.Encoder = EncoderProgramPath(options.comboConverters);
    cv.EncodeTemplate = options.ComboConvParams;
    cv.DecodeTemplate = options.DecodeParams;
    cv.BitrateText = Trim(options.comboM4ABitrate);
    cv.Cbr = options.rbM4A_CBR;
    cv.Vbr = options.rbM4A_VBR;
    cv.VbrQuality = options.comboM4A_VBR_Quality;
    cv.HighQuality = options.cbHighQualityM4a;
    return cv;
}

} // namespace

// The convert pass's tracks: every row not yet on the card that is re-encoded, with the
// card file its encoding takes (claimed now) and, for an M4A that is decoded first, the one
// its copy as it is takes when the encoding fails.
void TUpdateJob::PlanConvertJobs(const TCardNaming& naming, const std::vector<int>& positions) {
    TTrackManager& m = Owner;
    ConvertJobs.clear();
    Convert = ConvertSettingsOf(m.Options);
    for (int r = 0; r < m.Model.TrackCount(); ++r) {
        std::string fileName;
        m.Model.GetTrackField(r, TTrackColumn::FileName, fileName);
        if (Card->Holds(fileName) || !m.TrackWouldBeReencoded(r))
            continue;
        const TUploadNameFields fields = UploadNameFieldsOf(m.Model.TrackListHolder, r, positions);
        const std::string name = UploadNameFor(fields, naming);
        TConvertJob job;
        job.Serial = m.Model.RowSerial(r);
        job.Source = fileName;
        m.Model.GetTrackField(r, TTrackColumn::Artist, job.Artist);
        m.Model.GetTrackField(r, TTrackColumn::Title, job.Title);
        m.Model.GetTrackField(r, TTrackColumn::Album, job.Album);
        job.ListedSize = ListedSizeOf(r);
        job.DecodeFirst = AudioKindOf(fileName) == TAudioKind::M4a;
        const std::string encoded =
            Convert.Format == 1 ? UploadNameFor(fields, naming, AudioKindExtension(TAudioKind::M4a))
            : job.DecodeFirst   ? UploadNameFor(fields, naming, AudioKindExtension(TAudioKind::Mp3))
                                : name;
        job.Dest = Card->ClaimUploadName(encoded);
        if (job.DecodeFirst)
            job.AsIsDest = AnsiUpperCase(name) == AnsiUpperCase(encoded)
                               ? job.Dest
                               : Card->ClaimUploadName(name);
        ConvertJobs.push_back(std::move(job));
    }
}

void TUpdateJob::ConvertPass() {
    Runs.PostProgress(TProgressBarId::Encode, 0, 0);
    for (size_t i = 0; i < ConvertJobs.size() && !Runs.Cancel; ++i)
        Runs.Post([](TTrackManager& m) {
            m.Runs->ProgressAllMax += 100;
            m.Runs->ShowProgress();
        });
    TConvertPool pool(*this, ConvertJobs.size());
    const size_t workers = std::max<size_t>(1, std::min(Encoders.size(), ConvertJobs.size()));
    std::vector<std::unique_ptr<TConvertPassRun>> runs;
    for (size_t slot = 0; slot < workers; ++slot)
        runs.push_back(std::make_unique<TConvertPassRun>(*this, slot));
    {
        // This worker is the first of them; the others are its own threads and end with it.
        std::vector<std::jthread> others;
        for (size_t slot = 1; slot < workers; ++slot) {
            try {
                others.emplace_back([&pool, run = runs[slot].get()] { run->Work(pool); });
            } catch (const std::system_error&) {
                // The system will not start another thread: fewer workers take the tracks.
                break;
            }
        }
        runs[0]->Work(pool);
    }
    {
        std::lock_guard<std::mutex> guard(pool.Lock);
        pool.WriteLines(true);
    }
    const int total = static_cast<int>(ConvertJobs.size());
    Runs.Post([this, failure = pool.Failure, notEncoded = pool.NotEncoded, total](TTrackManager&) {
        ConvertFilesFailed = notEncoded;
        ConvertFilesTotal = total;
        if (failure.empty() && !Runs.Cancel)
            Runs.Progress2Pos = Runs.Progress2Max;
        if (!failure.empty()) {
            ConvertPassFailed = true;
            if (FailureText.empty())
                FailureText = failure;
        }
        Runs.ShowProgress();
    });
}

void TUpdateJob::ConvertPassFinish() {
    BV_ASSERT_GUI_THREAD();
    // Everything the worker found is applied before its end is.
    Runs.Flush();
    if (!ConvertPassFailed && !Runs.Cancel) {
        if (ConvertFilesFailed == 0)
            Owner.Log.AddLog(Owner.Messages.Text(MessageName::AllFilesEncoded));
        else
            Owner.Log.AddLog(
                Owner.Messages.Fmt(MessageName::NotAllEncoded,
                                   {IntToStr(ConvertFilesFailed), IntToStr(ConvertFilesTotal)}));
    }
    ConvertDone = true;
    // Full when the pass did its work; where it stopped when it failed or was stopped.
    if (!ConvertPassFailed && !Runs.Cancel)
        Runs.Progress2Pos = Runs.Progress2Max;
    Runs.ShowProgress();
    if (!Convert.TempFolder.empty()) {
        DeleteTree(Convert.TempFolder);
        Convert.TempFolder.clear();
    }
    ConvertFolderLock.Unlock();
    StartBuildWhenDone();
}
