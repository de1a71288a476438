#pragma once

// A further audio stream of the source (Matroska keeps every audio track) converted beside the
// main streams: its own reader of the source, decoder, filter and encoder, on the stages of
// Stages.h, into one more output stream of the same muxer.

#include "encoder/EncoderOptions.h"
#include "encoder/EncoderSettings.h"
#include "encoder/Encoders.h"
#include "encoder/InputSource.h"
#include "encoder/Muxer.h"
#include "encoder/OutputPlan.h"
#include "encoder/Pipeline.h"
#include "encoder/Stages.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace kestrava::encoder {

struct AudioLane {
    std::optional<Source> source;
    Input input;
    StageQueues queues;
    StageFlags flags;
    DamagedPackets damaged;
    AudioSettings settings;
    EncodedStream out;
};

// Opens the source once more for its stream streamIndex (audio the plan allows) with its decoder;
// nothing when a stop came while it opened.
std::unique_ptr<AudioLane> OpenAudioLane(const std::string& path, int streamIndex, const OutputPlan& plan);

// The lane's encoder and output stream (with the source stream's language, title and disposition).
void AddLaneOutput(AudioLane& lane, const EncoderOptions& options, const OutputPlan& plan,
                   std::optional<Rational> sourceRate, AVFormatContext* output);

// The lane's reading, filtering and encoding on threads of the pipeline; sharing and stop as
// EncodeAudio takes them.
void SpawnAudioLane(Pipeline& pipeline, AudioLane& lane, const ConvertedWindow& window,
                    std::optional<Rational> sourceRate, const AudioSharing& sharing, const std::atomic<bool>& stop,
                    Muxer& muxer, const Failure& failure);

}  // namespace kestrava::encoder
