/*
 * Sends one frame, or the flush, to an encoder and drains every packet it has ready into the
 * callback.
 */
#include "encoder/EncodeLoop.h"

namespace kestrava::encoder {

void SendFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, const std::string& failed,
               const std::function<void(AVPacket*)>& take) {
    Check(avcodec_send_frame(encoder, frame), failed);
    for (;;) {
        const int r = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder wants more input and EOF means the flush is finished; neither
        // is an error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        Check(r, failed);
        take(packet);
    }
}

}  // namespace kestrava::encoder
