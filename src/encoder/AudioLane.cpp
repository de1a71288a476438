/*
 * Opens a second reader of the source for one extra audio stream and gives it its own decoder,
 * encoder, output stream and queues. The lane is then run as three pipeline threads: demux and
 * decode, filter, and encode. The calls go in order: OpenAudioLane, then AddLaneOutput, then
 * SpawnAudioLane.
 */
#include "encoder/AudioLane.h"

#include "encoder/StreamExtras.h"

namespace kestrava::encoder {

std::unique_ptr<AudioLane> OpenAudioLane(const std::string& path, int streamIndex, const OutputPlan& plan) {
    auto lane = std::make_unique<AudioLane>();
    lane->source = OpenSource(path);
    // With no source, the caller gets nullptr instead of a lane.
    if (!lane->source)
        return nullptr;
    AVFormatContext* ic = lane->source->context.get();
    if (streamIndex < 0 || unsigned(streamIndex) >= ic->nb_streams)
        throw EncoderError("the source's stream " + std::to_string(streamIndex) + " is gone when read again");
    // Clearing video and pointing audio at the chosen stream, together with videoAllowed = false,
    // leaves ConvertedStreams with just this one audio stream.
    lane->source->video = nullptr;
    lane->source->audio = ic->streams[streamIndex];
    OutputPlan audioOnly = plan;
    audioOnly.videoAllowed = false;
    lane->input = ConvertedStreams(*lane->source, audioOnly, path);
    OpenDecoders(lane->input);
    // videoDone is set at once because the demux loop ends only when video is done, so this lane's
    // reader waits on audio alone.
    lane->flags.videoDone = true;
    return lane;
}

void AddLaneOutput(AudioLane& lane, const EncoderOptions& options, const OutputPlan& plan,
                   std::optional<Rational> sourceRate, AVFormatContext* output) {
    lane.settings = ChooseAudioSettings(options, plan, FactsOf(lane.input, sourceRate));
    lane.out = AddAudioOutput(output, plan, lane.settings);
    CarryStreamTags(lane.input.audio, lane.out.stream);
}

void SpawnAudioLane(Pipeline& pipeline, AudioLane& lane, const ConvertedWindow& window,
                    std::optional<Rational> sourceRate, const AudioSharing& sharing, const std::atomic<bool>& stop,
                    Muxer& muxer, const Failure& failure) {
    // The threads hold lane, window, muxer and failure by reference, so these must outlive the
    // pipeline's threads.
    pipeline.Spawn([&lane, &window, sourceRate, &failure] {
        DemuxAndDecode(lane.input, window, sourceRate, lane.queues, lane.flags, failure, lane.damaged);
    });
    pipeline.Spawn([&lane, &window, &failure] {
        FilterAudio(lane.out.encoder.get(), lane.settings.gain, window.length, lane.queues, failure);
    });
    pipeline.Spawn([&lane, sharing, &stop, &muxer, &failure] {
        EncodeAudio(lane.out, sharing, stop, lane.queues, muxer, lane.flags, failure);
    });
}

}  // namespace kestrava::encoder
