// What the codec module's FFmpeg users share: owners of the libraries' objects, the libraries'
// error text, the opening of a file's audio for decoding, and how a failure leaves the work.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "CodecModule.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace FfmpegParts {

// Raised inside the module with the whole message; the module's table turns them into
// results, so no exception leaves the module.
struct TFailure {
    std::string Message;
};
struct TStopped {
    std::string Message;
};

// Runs work and tells how it ended: every failure, a stop and a lack of memory alike.
template <class Work> void Guarded(TCodecResult& result, Work&& work) {
    try {
        work();
        result = {};
    } catch (const TStopped& s) {
        result = {TCodecOutcome::Stopped, s.Message};
    } catch (const TFailure& f) {
        result = {TCodecOutcome::Failed, f.Message};
    } catch (const std::bad_alloc&) {
        result = {TCodecOutcome::Failed, "out of memory"};
    } catch (const std::exception& e) {
        result = {TCodecOutcome::Failed, e.what()};
    }
}

struct TInputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct TCodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TSwrFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct TFrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TPacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

using TInput = std::unique_ptr<AVFormatContext, TInputCloser>;
using TCodec = std::unique_ptr<AVCodecContext, TCodecFreer>;

std::string AvError(int code);

// How a failure to open is told: each caller names its file in its own words.
struct TInputWords {
    const char* Unreadable;    // the file cannot be opened or probed
    const char* NoAudio;       // no stream it can decode
    const char* BadParameters; // the stream's parameters are refused
    const char* CannotDecode;  // the decoder does not start
    const char* NoChannels;    // the stream has no channels or no sample rate
};

// Opens source (as the given format, or as whatever it is when format is null) and a decoder
// for its best audio stream, with a channel layout the resampler can take. fail receives the
// message and must not return.
void OpenAudioInput(TInput& input, TCodec& decoder, int& streamIndex, const std::string& source,
                    const AVInputFormat* format, const TInputWords& words,
                    const std::function<void(const std::string&)>& fail);

// The words a decode loop's failures are told in.
struct TDecodeWords {
    const char* Unreadable;   // a packet cannot be read
    const char* CannotDecode; // the decoder refuses a packet or a frame
};

// Reads every packet of the input, decodes those of streamIndex and hands each decoded
// frame's samples to take, then flushes the decoder into take too (a resampler's own flush
// is the caller's). beforePacket runs before each read and may raise to stop; fail receives
// the message of a failure and must not return.
void DecodeAudio(AVFormatContext* input, AVCodecContext* decoder, int streamIndex,
                 const TDecodeWords& words, const std::function<void()>& beforePacket,
                 const std::function<void(const uint8_t** data, int samples)>& take,
                 const std::function<void(const std::string&)>& fail);

} // namespace FfmpegParts
