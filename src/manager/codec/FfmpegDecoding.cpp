// Any audio file the FFmpeg libraries read (an M4A's AAC above all) decoded: to a 16-bit PCM
// WAV file, which the encoders take as their source, or only counted.
#include "FfmpegDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace FfmpegParts;

struct TFileCloser {
    // Runs only for a file still open: unique_ptr skips the deleter for null, and Run releases the
    // pointer before its own checked fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void PutLE(std::string& s, uint32_t v, int bytes) {
    // Appends the low byte first, as RIFF stores numbers little-endian: 44100 written in 4 bytes
    // gives 44 AC 00 00.
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The 44-byte header of a PCM WAV file holding dataBytes of 16-bit samples.
std::string WavHeader(int channels, int rate, uint32_t dataBytes) {
    // The RIFF size counts the 36 header bytes after it plus the data. The byte rate is rate times
    // channels times 2, and the block align is channels times 2, so stereo at 44100 Hz gives
    // 176400 and 4.
    std::string h = "RIFF";
    PutLE(h, 36 + dataBytes, 4);
    h += "WAVEfmt ";
    PutLE(h, 16, 4);
    PutLE(h, 1, 2); // PCM
    PutLE(h, uint32_t(channels), 2);
    PutLE(h, uint32_t(rate), 4);
    PutLE(h, uint32_t(rate * channels * 2), 4);
    PutLE(h, uint32_t(channels * 2), 2);
    PutLE(h, 16, 2);
    h += "data";
    PutLE(h, dataBytes, 4);
    return h;
}

// Decodes one source into one WAV target. OpenInput sets up the demuxer, the decoder and a
// resampler to interleaved 16-bit samples. Run writes a placeholder header, Pump feeds every
// decoded chunk through Convert into the file, and the header is then rewritten with the final
// size. Failures raise TFailure carrying the source name; the FFmpeg objects and the file are
// freed by their deleters.
class TDecoding {
public:
    TDecoding(const std::string& sourceName, const std::atomic<uint8_t>* cancel)
        : name_(sourceName), cancel_(cancel) {}

    void Run(const std::string& source, const std::string& target) {
        OpenInput(source);
        out_.reset(std::fopen(target.c_str(), "wb"));
        if (!out_)
            Fail(std::string("cannot create the WAV file (") + std::strerror(errno) + ")");
        // A header with size 0 reserves the first 44 bytes, so the samples start at the offset the
        // final header describes.
        Write(WavHeader(channels_, dec_->sample_rate, 0));
        Pump();
        // A source that decodes to no samples fails here instead of leaving a WAV that is only a
        // header.
        if (dataBytes_ == 0)
            Fail("it holds no audio that can be decoded");
        // The sizes are known only now.
        if (std::fseek(out_.get(), 0, SEEK_SET) != 0)
            Fail("cannot write the WAV file");
        Write(WavHeader(channels_, dec_->sample_rate, uint32_t(dataBytes_)));
        // release hands the FILE to this fclose so the deleter does not close it again. Checking
        // fclose's result catches a buffered write that fails only when flushed.
        if (std::fclose(out_.release()) != 0)
            Fail("cannot write the WAV file");
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw TFailure{"Cannot decode " + name_ + ": " + why};
    }
    void Check(int code, const std::string& what) const {
        if (code < 0)
            Fail(what + " (" + AvError(code) + ")");
    }
    void Write(const std::string& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out_.get()) != bytes.size())
            Fail("cannot write the WAV file");
    }

    void OpenInput(const std::string& source) {
        static const TInputWords words = {
            "not a readable audio file", "it holds no audio it can decode", "bad audio parameters",
            "cannot decode its audio", "its audio has no channels or no sample rate"};
        // OpenAudioInput fills in_, dec_ and streamIndex_; nullptr lets the library probe the
        // format. Its errors come back through Fail with these texts.
        OpenAudioInput(in_, dec_, streamIndex_, source, nullptr, words,
                       [this](const std::string& why) { Fail(why); });
        // More than two channels are mixed down to stereo by the resampler, and mono stays mono.
        channels_ = std::min(dec_->ch_layout.nb_channels, 2);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, channels_);
        SwrContext* swr = nullptr;
        // Only the layout and the sample format change. The output rate equals the input rate, so
        // the sample count is kept.
        const int made =
            swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, dec_->sample_rate,
                                &dec_->ch_layout, dec_->sample_fmt, dec_->sample_rate, 0, nullptr);
        // outLayout is a local and is released once swr_alloc_set_opts2 has taken its copy.
        av_channel_layout_uninit(&outLayout);
        Check(made, "cannot set up the resampler");
        swr_.reset(swr);
        Check(swr_init(swr), "cannot set up the resampler");
    }

    void Pump() {
        DecodeAudio(
            in_.get(), dec_.get(), streamIndex_,
            {"cannot read the file", "cannot decode its audio"},
            [this] {
                // DecodeAudio calls this between pieces of work. TStopped is a type distinct from
                // TFailure, so a stop and an error reach callers differently.
                if (cancel_ && cancel_->load())
                    throw TStopped{"Decoding stopped"};
            },
            [this](const uint8_t** data, int samples) { Convert(data, samples); },
            [this](const std::string& why) { Fail(why); });
        // An empty call flushes whatever the resampler still holds after the last decoded chunk.
        Convert(nullptr, 0);
    }

    // Converts (or, with no input, flushes) samples into 16-bit interleaved and writes them.
    void Convert(const uint8_t** data, int samples) {
        // room is an upper bound on the samples this call can return, including samples buffered
        // by earlier calls.
        const int room = swr_get_out_samples(swr_.get(), samples);
        Check(room, "cannot resample");
        if (room == 0)
            return;
        // Interleaved S16 is a single plane of channels times 2 bytes per sample: 1152 stereo
        // samples need 4608 bytes.
        buffer_.resize(size_t(room) * size_t(channels_) * 2);
        uint8_t* out = buffer_.data();
        const int made = swr_convert(swr_.get(), &out, room, data, samples);
        Check(made, "cannot resample");
        const size_t bytes = size_t(made) * size_t(channels_) * 2;
        // The RIFF size field holds 36 plus the data size in 32 bits. At 176400 bytes a second,
        // that is about 6.7 hours of stereo 44100 Hz audio.
        if (dataBytes_ + bytes > 0xFFFFFFFFull - 36)
            Fail("it is too long for a WAV file");
        if (bytes > 0 && std::fwrite(buffer_.data(), 1, bytes, out_.get()) != bytes)
            Fail("cannot write the WAV file");
        dataBytes_ += bytes;
    }

    std::string name_;
    const std::atomic<uint8_t>* cancel_;
    std::unique_ptr<AVFormatContext, TInputCloser> in_;
    std::unique_ptr<AVCodecContext, TCodecFreer> dec_;
    std::unique_ptr<SwrContext, TSwrFreer> swr_;
    std::unique_ptr<std::FILE, TFileCloser> out_;
    std::vector<uint8_t> buffer_;
    int streamIndex_ = -1;
    int channels_ = 2;
    // 64 bits, so the sum can be tested against the 32-bit limit before it is written.
    uint64_t dataBytes_ = 0;
};

} // namespace

void DecodeToWav(const std::string& linuxSource, const std::string& linuxTarget,
                 const std::string& sourceName, const std::atomic<uint8_t>* cancel) {
    // The libraries' own chatter would reach the terminal; failures come back as codes.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    TDecoding(sourceName, cancel).Run(linuxSource, linuxTarget);
}

namespace {

// The length an MPEG audio frame's header gives it, or 0 when it gives none (not a header,
// free format).
int MpegFrameLength(const uint8_t* h, int size) {
    // Needs the four header bytes and the 11-bit sync pattern; anything else counts as no header.
    if (size < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3;     // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - ((h[1] >> 1) & 3); // 1, 2, 3; 4 is reserved
    const int rateIndex = h[2] >> 4, sampleIndex = (h[2] >> 2) & 3, pad = (h[2] >> 1) & 1;
    // A reserved version, a reserved layer, free format (index 0), the invalid index 15 and a
    // reserved sample rate index all give 0. The caller then treats the packet as complete.
    if (version == 1 || layer == 4 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return 0;
    static const int kbps[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int rates[3] = {44100, 48000, 32000};
    const bool one = version == 3;
    // Rows 0 to 2 serve MPEG-1 layers 1 to 3; row 3 serves layer 1 of MPEG-2 and 2.5, and row 4
    // their layers 2 and 3. The sample rate halves for MPEG-2 and quarters for 2.5.
    const int bitrate = 1000 * kbps[one ? layer - 1 : (layer == 1 ? 3 : 4)][rateIndex];
    const int rate = rates[sampleIndex] >> (one ? 0 : version == 2 ? 1 : 2);
    if (layer == 1)
        return (12 * bitrate / rate + pad) * 4;
    // Header FF FB 90 is MPEG-1 layer 3, rate index 9 (128 kbps), 44100 Hz and no padding, which
    // gives 144 * 128000 / 44100 = 417 bytes. A layer 1 frame is counted in 4-byte slots.
    return (layer == 3 && !one ? 72 : 144) * bitrate / rate + pad;
}

} // namespace

// Reads only until minSamples samples have been decoded or 2000 packets sent, then flushes the
// decoder if still short. A TFailure raised while opening becomes the returned text.
std::string DecodedAudioProblem(const std::string& linuxSource, int64_t minSamples, bool asMp3) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    static const TInputWords words = {"it is no audio file that can be read",
                                      "it holds no audio stream", "its audio has bad parameters",
                                      "its audio cannot be decoded",
                                      "its audio has no channels or no sample rate"};
    std::string problem;
    try {
        TInput in;
        TCodec dec;
        int streamIndex = -1;
        // A file named an MP3 is read as one: it is copied onto the card as an MP3 only when
        // its MPEG frames are there, and the guess among every format the library knows
        // costs more than the rest of the look.
        const AVInputFormat* format = asMp3 ? av_find_input_format("mp3") : nullptr;
        OpenAudioInput(in, dec, streamIndex, linuxSource, format, words,
                       [](const std::string& why) { throw TFailure{why}; });
        std::unique_ptr<AVPacket, TPacketFreer> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, TFrameFreer> frame(av_frame_alloc());
        // packet and frame are freed by their deleters on every return path.
        if (!packet || !frame)
            return "out of memory";
        int64_t samples = 0;
        auto drain = [&] {
            while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
                samples += frame->nb_samples;
                av_frame_unref(frame.get());
            }
        };
        // A sound file reaches the count within its first few frames; the bound keeps a file
        // of nothing but broken frames from being read to its end.
        for (int packets = 0; samples < minSamples && packets < 2000;) {
            const int r = av_read_frame(in.get(), packet.get());
            if (r < 0)
                break;
            // A player plays no MPEG frame cut short by the end of the file.
            const bool mpeg = dec->codec_id == AV_CODEC_ID_MP1 ||
                              dec->codec_id == AV_CODEC_ID_MP2 || dec->codec_id == AV_CODEC_ID_MP3;
            // Packets of other streams are skipped, as is an MPEG packet whose header claims more
            // bytes than the packet holds; neither counts toward the 2000.
            if (packet->stream_index == streamIndex &&
                !(mpeg && MpegFrameLength(packet->data, packet->size) > packet->size)) {
                ++packets;
                // A packet the decoder refuses simply adds no samples; only the count decides the
                // outcome.
                avcodec_send_packet(dec.get(), packet.get());
            }
            av_packet_unref(packet.get());
            // Draining after each packet empties the decoder's output, so later sends are not
            // refused for want of room.
            drain();
        }
        if (samples < minSamples) {
            // A null packet asks the decoder for the frames it still holds, which a short file may
            // need to reach the count.
            avcodec_send_packet(dec.get(), nullptr);
            drain();
        }
        // With minSamples at 0 the loop never runs, so the no-audio text is returned.
        if (samples <= 0)
            return "it holds no audio that can be decoded";
        if (samples < minSamples)
            return "its audio is shorter than one frame";
    } catch (const TFailure& f) {
        problem = f.Message;
    }
    return problem;
}

// Decodes to the end with no resampling. Samples sums the per-chunk counts, FrameSamples keeps the
// largest chunk seen, and SampleRate is the decoder's rate.
TCodecDecodedLength DecodedLengthOf(const std::string& linuxSource, const std::string& sourceName,
                                    const std::atomic<uint8_t>* cancel) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    auto fail = [&sourceName](const std::string& why) {
        throw TFailure{"Cannot decode " + sourceName + ": " + why};
    };
    static const TInputWords words = {
        "not a readable audio file", "it holds no audio it can decode", "bad audio parameters",
        "cannot decode its audio", "its audio has no channels or no sample rate"};
    TInput in;
    TCodec dec;
    int streamIndex = -1;
    OpenAudioInput(in, dec, streamIndex, linuxSource, nullptr, words, fail);
    TCodecDecodedLength length;
    length.SampleRate = dec->sample_rate;
    DecodeAudio(
        in.get(), dec.get(), streamIndex, {"cannot read the file", "cannot decode its audio"},
        [cancel] {
            if (cancel && cancel->load())
                throw TStopped{"Decoding stopped"};
        },
        [&length](const uint8_t**, int samples) {
            length.Samples += samples;
            length.FrameSamples = std::max(length.FrameSamples, samples);
        },
        fail);
    return length;
}
