/*
 * Turns one song file into interleaved 16-bit stereo at the rate given to Open, pulling samples on
 * demand. Open checks the path, opens the container and the best audio stream's decoder, and fills
 * StreamInfo from container and stream tags. read hands out samples from pending_ and calls
 * decodeMore when they run out. decodeMore alternates between receiving frames and feeding
 * packets, and passes each frame to convert, which rebuilds the resampler whenever the frame's
 * rate, format or channels differ from the last ones. DecodableExtensions separately reports which
 * file kinds the linked FFmpeg build can handle.
 */
#include "player/Decoder.h"

#include "player/Loudness.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kj::player {

namespace {

// Consecutive undecodable packets after which a file counts as ended.
constexpr int kMaxErrors = 64;

// An absent key or a null value both give an empty string, which the callers treat as "not found
// yet".
std::string Tag(AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
    return e && e->value ? std::string(e->value) : std::string();
}

// Turns an FFmpeg error code into its message text. The zeroed buffer still yields an empty,
// terminated string if av_strerror writes nothing.
std::string FfmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Every failure returns through fail, so `d` is destroyed and frees each handle it already owns. A
// half-opened decoder never escapes.
std::unique_ptr<Decoder> Decoder::Open(const std::string& path, int outRate, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<Decoder> {
        if (error)
            *error = path + ": " + why;
        return nullptr;
    };
    std::unique_ptr<Decoder> d(new Decoder);
    d->outRate_ = outRate;
    // Only local regular files: a FIFO would block the player, and a playlist entry must not
    // make it fetch from the network or read through other FFmpeg protocols.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail("not a regular file");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* fmt = nullptr;
    // The "file:" prefix makes FFmpeg read the path as a local file even when it contains a colon
    // or looks like a URL of another protocol.
    const int opened = avformat_open_input(&fmt, ("file:" + path).c_str(), nullptr, &options);
    // avformat_open_input removes the options it consumed, so any leftovers are freed here. On
    // failure FFmpeg frees the context and nulls `fmt`, so it is owned only after success.
    av_dict_free(&options);
    if (opened < 0)
        return fail(FfmpegError(opened));
    d->format_.reset(fmt);
    if (const int rc = avformat_find_stream_info(fmt, nullptr); rc < 0)
        return fail(FfmpegError(rc));
    const AVCodec* codec = nullptr;
    // This yields the stream index or a negative error code, and sets `codec` to a matching
    // decoder.
    d->stream_ = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream_ < 0 || !codec)
        return fail("no audio stream that can be decoded");
    AVStream* st = fmt->streams[d->stream_];
    d->codec_.reset(avcodec_alloc_context3(codec));
    if (!d->codec_ || avcodec_parameters_to_context(d->codec_.get(), st->codecpar) < 0)
        return fail("cannot set up the decoder");
    if (const int rc = avcodec_open2(d->codec_.get(), codec, nullptr); rc < 0)
        return fail(FfmpegError(rc));
    d->frame_.reset(av_frame_alloc());
    d->packet_.reset(av_packet_alloc());
    if (!d->frame_ || !d->packet_)
        return fail("out of memory");

    StreamInfo& info = d->info_;
    info.sampleRate = st->codecpar->sample_rate;
    info.channels = st->codecpar->ch_layout.nb_channels;
    // The stream's bit rate is preferred. Otherwise the container's is used, and a negative one is
    // clamped to 0.
    info.bitRate = static_cast<int>(
        st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : std::max<int64_t>(fmt->bit_rate, 0));
    // The container duration is in AV_TIME_BASE units (microseconds): 183500000 / 1000 gives
    // 183500 ms. The stream duration is rescaled from its own time base instead.
    if (fmt->duration > 0)
        info.durationMs = fmt->duration / (AV_TIME_BASE / 1000);
    else if (st->duration > 0)
        info.durationMs = av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
    // Container tags come first, then the stream's, and the first non-empty value of each field
    // wins. Formats such as Ogg keep their comments on the stream.
    for (AVDictionary* dict : {fmt->metadata, st->metadata}) {
        if (info.artist.empty())
            info.artist = Tag(dict, "artist");
        if (info.title.empty())
            info.title = Tag(dict, "title");
        if (info.album.empty())
            info.album = Tag(dict, "album");
        if (info.track == 0)
            info.track = std::atoi(Tag(dict, "track").c_str());
        // Dictionary keys match without regard to case: ID3v2 TXXX, Vorbis comments, APE
        // items and MP4 freeform atoms all come through under these names.
        const auto number = [&](const char* key, std::optional<double>& to) {
            if (!to)
                to = ParseReplayGain(Tag(dict, key));
        };
        number("REPLAYGAIN_TRACK_GAIN", info.trackGain);
        number("REPLAYGAIN_TRACK_PEAK", info.trackPeak);
        number("REPLAYGAIN_ALBUM_GAIN", info.albumGain);
        number("REPLAYGAIN_ALBUM_PEAK", info.albumPeak);
    }
    return d;
}

Decoder::~Decoder() = default;

// The cached input parameters decide whether the existing resampler still fits. A layout mask is
// compared only for native-order layouts; other orders compare as 0.
bool Decoder::convert(AVFrame* frame) {
    const auto layoutMask =
        frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
    if (!swr_ || frame->sample_rate != swrInRate_ || frame->format != swrInFormat_ ||
        frame->ch_layout.nb_channels != swrInChannels_ || layoutMask != swrInLayout_) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};
        // An unspecified order gets the default layout for its channel count, so the resampler
        // knows how to downmix to stereo.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&in, &frame->ch_layout);
        SwrContext* swr = nullptr;
        const int rc = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, outRate_, &in,
                                           static_cast<AVSampleFormat>(frame->format),
                                           frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        // The context is owned before it is checked, so a failed one is freed. With swr_ null
        // again, the next frame retries the setup.
        swr_.reset(swr);
        if (rc < 0 || swr_init(swr) < 0) {
            swr_.reset();
            return false;
        }
        // The input parameters are recorded only after a successful init, so a failure never looks
        // like a match later.
        swrInRate_ = frame->sample_rate;
        swrInFormat_ = frame->format;
        swrInChannels_ = frame->ch_layout.nb_channels;
        swrInLayout_ = layoutMask;
    }
    // This is an upper bound that includes samples held back by the resampler. For example, 1152
    // frames at 44100 into 48000 give about 1254 plus any buffered delay.
    const int room = swr_get_out_samples(swr_.get(), frame->nb_samples);
    if (room <= 0)
        return true;
    const std::size_t at = pending_.size();
    // Each output frame takes two samples. The buffer is grown to the bound, written in place,
    // then trimmed to the frames actually produced.
    pending_.resize(at + static_cast<std::size_t>(room) * 2);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + at);
    const int got =
        swr_convert(swr_.get(), &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                    frame->nb_samples);
    // A negative result trims back to `at`, so nothing of the failed call stays pending.
    pending_.resize(at + static_cast<std::size_t>(std::max(got, 0)) * 2);
    return got >= 0;
}

// Decodes until some samples are pending or the song has ended; false at the end.
bool Decoder::decodeMore() {
    while (!drained_) {
        // Frames the decoder already holds are taken before any new packet is sent, as the
        // send/receive API requires.
        const int rc = avcodec_receive_frame(codec_.get(), frame_.get());
        if (rc == 0) {
            const bool ok = convert(frame_.get());
            av_frame_unref(frame_.get());
            if (!ok)
                return false;
            errors_ = 0;
            // A frame can produce no output while the resampler is filling, so decoding continues
            // until samples arrive.
            if (pending_.size() > pendingAt_)
                return true;
            continue;
        }
        if (rc == AVERROR_EOF) {
            drained_ = true;
            break;
        }
        // EAGAIN only means the decoder needs input. Other errors count toward kMaxErrors, and the
        // count resets after each good frame.
        if (rc != AVERROR(EAGAIN) && ++errors_ > kMaxErrors)
            return false;
        // Once input has ended, a decoder that gives no frame has nothing more to give.
        if (inputDone_) {
            drained_ = true;
            break;
        }
        // The decoder wants input.
        const int rd = av_read_frame(format_.get(), packet_.get());
        if (rd < 0) {
            inputDone_ = true;
            // A null packet starts draining, so delayed frames still come out before AVERROR_EOF.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        // Packets of other streams, such as cover art, are dropped unread.
        if (packet_->stream_index == stream_) {
            const int sent = avcodec_send_packet(codec_.get(), packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++errors_ > kMaxErrors) {
                av_packet_unref(packet_.get());
                return false;
            }
        }
        av_packet_unref(packet_.get());
    }
    return pending_.size() > pendingAt_;
}

// pendingAt_ counts samples already handed out. For example, asking for 1024 frames with 600
// pending copies 600, refills, then copies 424.
int Decoder::read(std::int16_t* out, int frames) {
    int done = 0;
    while (done < frames) {
        if (pendingAt_ >= pending_.size()) {
            pending_.clear();
            pendingAt_ = 0;
            if (!decodeMore())
                break;
        }
        const auto available = (pending_.size() - pendingAt_) / 2;
        const auto take = std::min<std::size_t>(available, static_cast<std::size_t>(frames - done));
        // The output is interleaved, so frame `done` starts at sample `done * 2`.
        std::memcpy(out + done * 2, pending_.data() + pendingAt_, take * 2 * sizeof(std::int16_t));
        pendingAt_ += take * 2;
        done += static_cast<int>(take);
    }
    return done;
}

// A kind is listed only when the linked FFmpeg has both its demuxer and a decoder for its
// representative codec.
std::vector<std::string> DecodableExtensions() {
    struct Kind {
        const char* ext;
        const char* demuxer;
        AVCodecID codec;
    };
    // Each row names one typical codec per extension; WAV, for instance, is judged by 16-bit PCM
    // alone.
    static const Kind kinds[] = {
        {"MP3", "mp3", AV_CODEC_ID_MP3},        {"MP2", "mp3", AV_CODEC_ID_MP2},
        {"MP1", "mp3", AV_CODEC_ID_MP1},        {"WAV", "wav", AV_CODEC_ID_PCM_S16LE},
        {"OGG", "ogg", AV_CODEC_ID_VORBIS},     {"FLAC", "flac", AV_CODEC_ID_FLAC},
        {"OPUS", "ogg", AV_CODEC_ID_OPUS},      {"M4A", "mov", AV_CODEC_ID_AAC},
        {"AAC", "aac", AV_CODEC_ID_AAC},        {"WMA", "asf", AV_CODEC_ID_WMAV2},
        {"AIF", "aiff", AV_CODEC_ID_PCM_S16BE}, {"AIFF", "aiff", AV_CODEC_ID_PCM_S16BE},
        {"APE", "ape", AV_CODEC_ID_APE},        {"WV", "wv", AV_CODEC_ID_WAVPACK},
    };
    std::vector<std::string> out;
    for (const Kind& k : kinds) {
        if (av_find_input_format(k.demuxer) && avcodec_find_decoder(k.codec))
            out.emplace_back(k.ext);
    }
    return out;
}

} // namespace kj::player
