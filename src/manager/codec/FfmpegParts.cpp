/*
 * Turns FFmpeg's numeric error codes into text, opens a file's best audio stream with a decoder
 * ready to run, and drives the read-and-decode loop that hands each decoded frame's samples to the
 * caller. Every negative result goes through the caller's fail, which must not return, so each
 * step after a check may assume the one before succeeded. OpenAudioInput comes first: the input,
 * decoder and stream index it fills are what DecodeAudio takes.
 */
#include "FfmpegParts.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace FfmpegParts {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void OpenAudioInput(TInput& input, TCodec& decoder, int& streamIndex, const std::string& source,
                    const AVInputFormat* format, const TInputWords& words,
                    const std::function<void(const std::string&)>& fail) {
    auto check = [&fail](int code, const char* what) {
        if (code < 0)
            fail(std::string(what) + " (" + AvError(code) + ")");
    };
    AVFormatContext* in = nullptr;
    check(avformat_open_input(&in, source.c_str(), format, nullptr), words.Unreadable);
    // Owned before the next check, so a failing probe still closes the file through TInput when
    // fail raises.
    input.reset(in);
    check(avformat_find_stream_info(in, nullptr), words.Unreadable);
    const AVCodec* codec = nullptr;
    // A negative index means no usable audio stream and is reported as NoAudio by the next check;
    // on success codec holds the decoder chosen for that stream.
    streamIndex = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    check(streamIndex, words.NoAudio);
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder)
        fail("out of memory");
    check(avcodec_parameters_to_context(decoder.get(), in->streams[streamIndex]->codecpar),
          words.BadParameters);
    check(avcodec_open2(decoder.get(), codec, nullptr), words.CannotDecode);
    if (decoder->ch_layout.nb_channels <= 0 || decoder->sample_rate <= 0)
        fail(words.NoChannels);
    // A stream that only gives a channel count gets the default layout for that count (two
    // channels become the usual stereo layout), so later stages see an ordered layout.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = decoder->ch_layout.nb_channels;
        av_channel_layout_uninit(&decoder->ch_layout);
        av_channel_layout_default(&decoder->ch_layout, channels);
    }
}

void DecodeAudio(AVFormatContext* input, AVCodecContext* decoder, int streamIndex,
                 const TDecodeWords& words, const std::function<void()>& beforePacket,
                 const std::function<void(const uint8_t** data, int samples)>& take,
                 const std::function<void(const std::string&)>& fail) {
    auto check = [&fail](int code, const char* what) {
        if (code < 0)
            fail(std::string(what) + " (" + AvError(code) + ")");
    };
    std::unique_ptr<AVPacket, TPacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, TFrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        fail("out of memory");
    // Pulls every frame the decoder has ready: EAGAIN means it wants another packet, EOF means the
    // flush is done. Frames reported as invalid data are skipped. The pointers given to take are
    // only valid until the frame is unreferenced after it.
    auto drain = [&] {
        for (;;) {
            const int r = avcodec_receive_frame(decoder, frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            if (r == AVERROR_INVALIDDATA)
                continue;
            check(r, words.CannotDecode);
            take(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
        }
    };
    // Counts only packets of the chosen stream; a read error before the first of them is still a
    // failure.
    int64_t audioPackets = 0;
    for (;;) {
        beforePacket();
        const int r = av_read_frame(input, packet.get());
        if (r == AVERROR_EOF)
            break;
        // A cut or partly downloaded file ends in a sample whose bytes are missing: what came
        // before it plays, as in any player.
        if (r < 0 && audioPackets > 0)
            break;
        check(r, words.Unreadable);
        if (packet->stream_index == streamIndex) {
            ++audioPackets;
            // A damaged packet (the last one of a cut file) is skipped, as players do; a file
            // of nothing else still fails for want of audio.
            const int sent = avcodec_send_packet(decoder, packet.get());
            if (sent != AVERROR_INVALIDDATA)
                check(sent, words.CannotDecode);
        }
        // The packet is released before draining so it can be reused by the next read.
        av_packet_unref(packet.get());
        drain();
    }
    // An empty packet puts the decoder into draining, so the last drain collects the frames it
    // still holds and stops at EOF.
    check(avcodec_send_packet(decoder, nullptr), words.CannotDecode);
    drain();
}

} // namespace FfmpegParts
