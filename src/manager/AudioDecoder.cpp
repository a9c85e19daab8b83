/*
 * Decodes an audio file through the FFmpeg libraries into a 16-bit PCM WAV file, keeping its
 * sample rate and at most two channels. DecodeToWav silences library logging once, then runs a
 * TDecoding. TDecoding opens the input and creates the target, then writes a header whose data
 * size is zero. It pumps packets through the decoder and resampler, writing samples as they come.
 * Once the data size is known, it seeks back and rewrites the header. Every failure leaves through
 * Fail as ECodecGateError, and a set cancel flag raises EAbort between packets.
 */
#include "AudioDecoder.h"

#include "CodecGate.h"
#include "FfmpegParts.h"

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
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Least significant byte first: v = 0x12345678 with bytes 4 appends 78 56 34 12.
void PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The 44-byte header of a PCM WAV file holding dataBytes of 16-bit samples.
std::string WavHeader(int channels, int rate, uint32_t dataBytes) {
    std::string h = "RIFF";
    // The RIFF size counts what follows its own 8 bytes: the 36 header bytes after it plus the
    // data.
    PutLE(h, 36 + dataBytes, 4);
    h += "WAVEfmt ";
    PutLE(h, 16, 4);
    PutLE(h, 1, 2); // PCM
    PutLE(h, uint32_t(channels), 2);
    PutLE(h, uint32_t(rate), 4);
    // Byte rate: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    PutLE(h, uint32_t(rate * channels * 2), 4);
    // Block align, the bytes of one sample across all channels: 4 for stereo.
    PutLE(h, uint32_t(channels * 2), 2);
    PutLE(h, 16, 2);
    h += "data";
    PutLE(h, dataBytes, 4);
    return h;
}

class TDecoding {
public:
    TDecoding(const std::string& sourceName, const std::atomic<uint8_t>* cancel)
        : name_(sourceName), cancel_(cancel) {}

    void Run(const std::string& source, const std::string& target) {
        OpenInput(source);
        out_.reset(std::fopen(target.c_str(), "wb"));
        if (!out_)
            Fail(std::string("cannot create the WAV file (") + std::strerror(errno) + ")");
        // A placeholder of the same 44 bytes, so the samples start where the final header ends.
        Write(WavHeader(channels_, dec_->sample_rate, 0));
        Pump();
        if (dataBytes_ == 0)
            Fail("it holds no audio that can be decoded");
        // The sizes are known only now.
        if (std::fseek(out_.get(), 0, SEEK_SET) != 0)
            Fail("cannot write the WAV file");
        Write(WavHeader(channels_, dec_->sample_rate, uint32_t(dataBytes_)));
        // Released first so the deleter cannot close the file a second time; a failing fclose can
        // mean buffered bytes were lost.
        if (std::fclose(out_.release()) != 0)
            Fail("cannot write the WAV file");
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw ECodecGateError(Format("Cannot decode %s: %s", {name_, why}));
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
        OpenAudioInput(in_, dec_, streamIndex_, source, nullptr, words,
                       [this](const std::string& why) { Fail(why); });
        // A mono source stays mono; a source of more channels (5.1, say) is mixed down by the
        // resampler into two.
        channels_ = std::min(dec_->ch_layout.nb_channels, 2);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, channels_);
        SwrContext* swr = nullptr;
        const int made =
            swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, dec_->sample_rate,
                                &dec_->ch_layout, dec_->sample_fmt, dec_->sample_rate, 0, nullptr);
        // The local layout is freed whether or not the setup worked, before Check can throw.
        av_channel_layout_uninit(&outLayout);
        Check(made, "cannot set up the resampler");
        // The context is owned before swr_init, so a failing init still frees it.
        swr_.reset(swr);
        Check(swr_init(swr), "cannot set up the resampler");
    }

    void Pump() {
        std::unique_ptr<AVPacket, TPacketFreer> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, TFrameFreer> frame(av_frame_alloc());
        if (!packet || !frame)
            Fail("out of memory");
        int64_t audioPackets = 0;
        for (;;) {
            if (cancel_ && cancel_->load())
                throw EAbort("Decoding stopped");
            const int r = av_read_frame(in_.get(), packet.get());
            if (r == AVERROR_EOF)
                break;
            // A cut or partly downloaded file ends in a sample whose bytes are missing:
            // what came before it plays, as in any player.
            if (r < 0 && audioPackets > 0)
                break;
            Check(r, "cannot read the file");
            if (packet->stream_index == streamIndex_) {
                ++audioPackets;
                // A damaged packet (the last one of a cut file) is skipped, as players do;
                // a file of nothing else still fails below for want of audio.
                const int sent = avcodec_send_packet(dec_.get(), packet.get());
                // Only invalid data is passed over; any other error stops the decode.
                if (sent != AVERROR_INVALIDDATA)
                    Check(sent, "cannot decode its audio");
            }
            av_packet_unref(packet.get());
            Drain(frame.get());
        }
        // A null packet puts the decoder into draining, so Drain takes its last frames until EOF.
        Check(avcodec_send_packet(dec_.get(), nullptr), "cannot decode its audio");
        Drain(frame.get());
        // Flushes the samples the resampler still holds.
        Convert(nullptr, 0);
    }

    void Drain(AVFrame* frame) {
        for (;;) {
            const int r = avcodec_receive_frame(dec_.get(), frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            // A frame that will not decode is skipped and the next one asked for.
            if (r == AVERROR_INVALIDDATA)
                continue;
            Check(r, "cannot decode its audio");
            Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
        }
    }

    // Converts (or, with no input, flushes) samples into 16-bit interleaved and writes them.
    void Convert(const uint8_t** data, int samples) {
        // An upper bound on the output for these samples plus those the resampler buffered; a zero
        // bound writes nothing.
        const int room = swr_get_out_samples(swr_.get(), samples);
        Check(room, "cannot resample");
        if (room == 0)
            return;
        // Two bytes per sample per channel: room 1024 in stereo needs 4096 bytes.
        buffer_.resize(size_t(room) * size_t(channels_) * 2);
        uint8_t* out = buffer_.data();
        const int made = swr_convert(swr_.get(), &out, room, data, samples);
        Check(made, "cannot resample");
        const size_t bytes = size_t(made) * size_t(channels_) * 2;
        // The data must still fit the 32-bit RIFF size once 36 is added to it.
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
    uint64_t dataBytes_ = 0;
};

} // namespace

void DecodeToWav(const std::string& linuxSource, const std::string& linuxTarget,
                 const std::string& sourceName, const std::atomic<uint8_t>* cancel) {
    // The libraries' own chatter would reach the terminal; failures come back as codes.
    static std::once_flag quiet;
    // Only the first call in the process sets the level.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    TDecoding(sourceName, cancel).Run(linuxSource, linuxTarget);
}
