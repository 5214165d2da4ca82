/*
 * Frees each FFmpeg object through its library function, which takes the pointer's address and
 * nulls only this local copy. unique_ptr never calls these with null.
 */
#include "player/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace kj::player {

void FfmpegFree::operator()(AVFormatContext* p) const {
    avformat_close_input(&p);
}
void FfmpegFree::operator()(AVCodecContext* p) const {
    avcodec_free_context(&p);
}
void FfmpegFree::operator()(SwrContext* p) const {
    swr_free(&p);
}
void FfmpegFree::operator()(AVFrame* p) const {
    av_frame_free(&p);
}
void FfmpegFree::operator()(AVPacket* p) const {
    av_packet_free(&p);
}

} // namespace kj::player
