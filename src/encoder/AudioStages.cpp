/*
 * Holds the audio filtering and encoding stages. FilterAudio pops decoded frames, runs them
 * through AudioFilter and pushes encoder-ready frames onto audioFiltered. EncodeAudio pops those
 * frames, pads a short last frame with silence when the codec needs whole frames, and sends the
 * packets to the muxer. It then flushes the encoder and tells the muxer the sound has ended.
 * Closing audioFiltered is what ends EncodeAudio's loop.
 */
#include "encoder/AudioFilter.h"
#include "encoder/ParallelAudioEncoder.h"
#include "encoder/Stages.h"

namespace kestrava::encoder {
namespace {

// An encoder that takes whole frames only: the last, short one made up with silence.
av::FramePtr PaddedWithSilence(const AVFrame* f, int frameSize) {
    av::FramePtr padded = MakeFrame();
    padded->format = f->format;
    padded->sample_rate = f->sample_rate;
    padded->nb_samples = frameSize;
    Check(av_channel_layout_copy(&padded->ch_layout, &f->ch_layout), "the audio encoder failed");
    Check(av_frame_get_buffer(padded.get(), 0), "the audio encoder failed");
    const auto format = static_cast<AVSampleFormat>(f->format);
    // The whole frame is silenced first and the real samples are then copied to its front. For
    // example, 500 samples padded to a frame size of 1152 end in 652 silent samples.
    av_samples_set_silence(padded->extended_data, 0, frameSize, f->ch_layout.nb_channels, format);
    av_samples_copy(padded->extended_data, f->extended_data, 0, 0, f->nb_samples, f->ch_layout.nb_channels, format);
    padded->pts = f->pts;
    return padded;
}

}  // namespace

void FilterAudio(AVCodecContext* encoder, double gain, int64_t lengthMicros, StageQueues& queues,
                 const Failure& failure) {
    AudioFilter filter(encoder, gain, lengthMicros);
    const auto toEncoder = [&](AVFrame* filtered) {
        TimedFrame item;
        item.frame = MakeFrame();
        // The move takes the filtered frame's data and leaves the filter's frame empty.
        av_frame_move_ref(item.frame.get(), filtered);
        queues.audioFiltered.Push(std::move(item));
    };
    TimedFrame item;
    while (queues.audioDecoded.Pop(item))
        filter.Push(item.frame.get(), toEncoder);
    // When Ending is true, neither the flush nor the close of audioFiltered happens.
    if (Ending(failure))
        return;
    filter.Flush(toEncoder);
    queues.audioFiltered.Close();
}

// On a thread of its own: the encoder (LAME above all) is the costly part of an audio-only job.
void EncodeAudio(const EncodedStream& audio, const AudioSharing& sharing, const std::atomic<bool>& stop,
                 StageQueues& queues, Muxer& muxer, StageFlags& flags, const Failure& failure) {
    // With more than one instance, encoding goes to EncodeAudioOnInstances, and SoundEnded is
    // called only when no failure was recorded.
    if (sharing.instances > 1) {
        EncodeAudioOnInstances(audio, sharing, stop, queues, muxer, flags, failure);
        if (!failure.Failed())
            muxer.SoundEnded(stop.load(), flags.audioDecodedTo.load());
        return;
    }
    AVCodecContext* e = audio.encoder.get();
    av::PacketPtr packet = MakePacket();
    // Padding applies only to a fixed frame size with neither variable-frame-size nor
    // small-last-frame support.
    const bool padLast = e->frame_size > 0 && !(e->codec->capabilities &
                                                (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME));
    TimedFrame item;
    while (queues.audioFiltered.Pop(item)) {
        AVFrame* f = item.frame.get();
        if (padLast && f->nb_samples < e->frame_size)
            EncodeFrame(e, PaddedWithSilence(f, e->frame_size).get(), packet.get(), muxer, audio.stream, false);
        else
            EncodeFrame(e, f, packet.get(), muxer, audio.stream, false);
    }
    // After a failure the encoder is not flushed and audioDone stays false.
    if (failure.Failed())
        return;
    // A null frame starts the encoder's flush, so the packets it held back reach the muxer.
    EncodeFrame(e, nullptr, packet.get(), muxer, audio.stream, false);
    flags.audioDone = true;
    muxer.SoundEnded(stop.load(), flags.audioDecodedTo.load());
}

}  // namespace kestrava::encoder
