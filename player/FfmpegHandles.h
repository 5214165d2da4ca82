/*
 * Forward declarations let headers hold these pointers without including FFmpeg. The one deleter
 * type has an overload per object that picks its matching free function.
 */
#pragma once
// Owning pointers for the FFmpeg objects the player holds.
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace kj::player {

struct FfmpegFree {
    void operator()(AVFormatContext* p) const;
    void operator()(AVCodecContext* p) const;
    void operator()(SwrContext* p) const;
    void operator()(AVFrame* p) const;
    void operator()(AVPacket* p) const;
};

using FormatPtr = std::unique_ptr<AVFormatContext, FfmpegFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, FfmpegFree>;
using SwrPtr = std::unique_ptr<SwrContext, FfmpegFree>;
using FramePtr = std::unique_ptr<AVFrame, FfmpegFree>;
using PacketPtr = std::unique_ptr<AVPacket, FfmpegFree>;

} // namespace kj::player
