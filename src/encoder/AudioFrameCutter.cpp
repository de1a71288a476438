/*
 * Cuts the encoder's input into frames of the encoder's fixed size when it has one, and otherwise
 * passes frames through as they come. Either way each frame's pts is set by counting samples from
 * the first frame's pts, so the output has no gaps or overlaps. Add fills a FIFO and emits every
 * whole frame as soon as it is complete. Finish must follow the last Add to send the remainder as
 * one short frame.
 */
#include "encoder/AudioFrameCutter.h"

namespace kestrava::encoder {

AudioFrameCutter::AudioFrameCutter(const AVCodecContext* encoder) : encoder_(encoder) {
    // A frame size of 0, or a codec that takes variable frame sizes, leaves fifo_ null, and frames
    // are not cut.
    if (encoder->frame_size > 0 && !(encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        frameSize_ = encoder->frame_size;
        fifo_ = CheckAlloc(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4 * frameSize_),
                           "allocating the audio frames");
    }
}

AudioFrameCutter::~AudioFrameCutter() {
    if (fifo_)
        av_audio_fifo_free(fifo_);
}

void AudioFrameCutter::Add(AVFrame* frame, const Sink& sink) {
    // Only the first frame's pts is used; if it has none, the count starts at 0.
    if (nextPts_ == AV_NOPTS_VALUE)
        nextPts_ = frame->pts != AV_NOPTS_VALUE ? frame->pts : 0;
    if (!fifo_) {
        frame->pts = nextPts_;
        nextPts_ += frame->nb_samples;
        sink(frame);
        return;
    }
    const int written = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(frame->extended_data), frame->nb_samples);
    if (written < frame->nb_samples)
        Check(written < 0 ? written : AVERROR(ENOMEM), "the audio filter failed");
    // For example, with a frame size of 1152 and 3000 samples held, two frames are emitted and 696
    // samples wait for the next Add or for Finish.
    while (av_audio_fifo_size(fifo_) >= frameSize_)
        Emit(frameSize_, sink);
}

void AudioFrameCutter::Finish(const Sink& sink) {
    if (fifo_ && av_audio_fifo_size(fifo_) > 0)
        Emit(av_audio_fifo_size(fifo_), sink);
}

void AudioFrameCutter::Emit(int samples, const Sink& sink) {
    av::FramePtr out = MakeFrame();
    out->format = encoder_->sample_fmt;
    out->sample_rate = encoder_->sample_rate;
    out->nb_samples = samples;
    Check(av_channel_layout_copy(&out->ch_layout, &encoder_->ch_layout), "the audio filter failed");
    Check(av_frame_get_buffer(out.get(), 0), "the audio filter failed");
    const int read = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(out->extended_data), samples);
    if (read < samples)
        Check(read < 0 ? read : AVERROR_BUG, "the audio filter failed");
    // The pts comes from the running count, so a graph rebuilt upstream cannot shift the timeline.
    out->pts = nextPts_;
    nextPts_ += samples;
    sink(out.get());
}

}  // namespace kestrava::encoder
