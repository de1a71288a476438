/*
 * Turns libav error codes into EncoderError exceptions with readable text and sorts decoder and
 * read errors into those that cost a packet and those that end the run. It also allocates frames
 * and packets, throwing instead of returning null. OutputContext owns the output context and its
 * file; OpenFile needs Allocate first.
 */
#include "encoder/AvSupport.h"

namespace kestrava::encoder {

std::string AvErrorText(int error) {
    char buffer[AV_ERROR_MAX_STRING_SIZE + 16] = {};
    return compat::ErrorText(error, buffer, sizeof buffer);
}

int Check(int result, const std::string& what) {
    if (result < 0)
        throw EncoderError(what + ": " + AvErrorText(result));
    return result;
}

bool IsDamagedPacket(int decoderError) {
    // Any other negative decoder code counts as damage and costs just its packet.
    return decoderError < 0 && decoderError != AVERROR(ENOMEM) && decoderError != AVERROR(EAGAIN) &&
           decoderError != AVERROR_EOF && decoderError != AVERROR_EXIT;
}

bool IsReadFailure(int readError) {
    // Only EIO and ENOMEM count here; other read errors are left for the caller to judge.
    return readError == AVERROR(EIO) || readError == AVERROR(ENOMEM);
}

av::FramePtr MakeFrame() {
    return av::FramePtr(CheckAlloc(av_frame_alloc(), "allocating a frame"));
}

av::PacketPtr MakePacket() {
    return av::PacketPtr(CheckAlloc(av_packet_alloc(), "allocating a packet"));
}

OutputContext::~OutputContext() {
    CloseFile();
    avformat_free_context(context_);
}

void OutputContext::Allocate(const AVOutputFormat* format, const std::string& url) {
    Check(avformat_alloc_output_context2(&context_, format, nullptr, url.c_str()),
          "cannot set up the output container");
}

void OutputContext::OpenFile() {
    // A format flagged AVFMT_NOFILE does its own I/O, so no file is opened here and CloseFile
    // leaves pb alone.
    if (context_->oformat->flags & AVFMT_NOFILE)
        return;
    Check(avio_open(&context_->pb, context_->url, AVIO_FLAG_WRITE), "cannot create the output file");
}

void OutputContext::CloseFile() {
    // avio_closep nulls pb, so the destructor's later CloseFile does nothing once the file is
    // closed.
    if (context_ && context_->pb && !(context_->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context_->pb);
}

}  // namespace kestrava::encoder
