/*
 * Runs one conversion end to end: opens and maps the source, plans the output and its window, sets
 * up the encoders, the extra audio lanes, the subtitles and the chapters, then opens the file and
 * writes its header. It then spawns the pipeline stages on threads that share the queues, flags,
 * failure and muxer, prints status while they run, and finishes with the trailer and a summary. A
 * failure in any stage aborts every queue, the lanes' included, through one abort callback; the
 * output guard deletes the file unless the run reaches its trailer.
 */
#include "encoder/Transcoder.h"

#include "encoder/AudioLane.h"
#include "encoder/StreamExtras.h"
#include "encoder/SubtitleCopy.h"

#include "encoder/Encoders.h"
#include "encoder/InputSource.h"
#include "encoder/OutputFile.h"
#include "encoder/ParallelAudioEncoder.h"
#include "encoder/Stages.h"
#include "encoder/StatusLine.h"
#include "encoder/StopSignal.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kestrava::encoder {

TranscodeOutcome Transcode(const TranscodeJob& job) {
    const EncoderOptions& o = job.options;

    // Input: the source, what it becomes, and the part of it that is converted.
    std::optional<Source> opened = OpenSource(job.sourcePath);
    if (!opened)
        return TranscodeOutcome::StoppedBeforeOutput;
    Source& source = *opened;
    // The first mapped audio stream goes through the main pipeline; each further one becomes a
    // lane below.
    const MappedStreams mapped = MapStreams(source, o.maps);
    source.video = mapped.video;
    source.audio = mapped.audio.empty() ? nullptr : mapped.audio.front();
    const std::optional<Rational> sourceRate = SourceFrameRate(source, job.sourceFrameRate);
    const OutputPlan plan = MakeOutputPlan(o, sourceRate);
    const ConvertedWindow window = WindowOf(source, o);
    const std::optional<int64_t> expectedMicros = ExpectedMicros(source, window);
    Input input = ConvertedStreams(source, plan, job.sourcePath);
    CheckOutputPath(job.sourcePath, o.output, o.overwrite);
    OpenDecoders(input);
    const SourceFacts facts = FactsOf(input, sourceRate);
    // Every further mapped audio stream, on a reader of its own.
    std::vector<std::unique_ptr<AudioLane>> lanes;
    // Lanes are opened only when there is a main audio stream; a null lane means a stop came while
    // it opened, and the run ends without output.
    for (size_t i = 1; input.audio && i < mapped.audio.size(); ++i) {
        std::unique_ptr<AudioLane> lane = OpenAudioLane(job.sourcePath, mapped.audio[i]->index, plan);
        if (!lane)
            return TranscodeOutcome::StoppedBeforeOutput;
        lanes.push_back(std::move(lane));
    }

    // Output: the encoders, their streams, and the file's header.
    OutputContext oc;
    oc.Allocate(plan.muxer, "file:" + o.output);
    CarryTags(source.context->metadata, source.audio ? source.audio->metadata : nullptr, oc.get());
    // Stream tags are carried only when the command line chose the streams by map.
    const bool mappedByLine = !o.maps.empty();
    VideoSettings video;
    EncodedStream videoOut;
    if (input.video) {
        video = ChooseVideoSettings(o, plan, facts);
        videoOut = AddVideoOutput(oc.get(), plan, video);
        if (mappedByLine)
            CarryStreamTags(input.video, videoOut.stream);
        if (IsModernVideoEncoder(plan.videoEncoder))
            CarryPictureSideData(input.video, videoOut.stream);
    }
    AudioSettings audio;
    EncodedStream audioOut;
    if (input.audio) {
        audio = ChooseAudioSettings(o, plan, facts);
        audioOut = AddAudioOutput(oc.get(), plan, audio);
        if (mappedByLine)
            CarryStreamTags(input.audio, audioOut.stream);
    }
    for (auto& lane : lanes)
        AddLaneOutput(*lane, o, plan, sourceRate, oc.get());
    std::optional<SubtitleCopy> subtitles;
    if (o.copySubtitles && !mapped.subtitles.empty())
        subtitles.emplace(job.sourcePath, mapped.subtitles, oc.get());
    if (o.keepChapters)
        CarryChapters(source.context.get(), window, oc.get());
    // The stop is checked once more right before the file is created, so a late stop leaves
    // nothing on disk.
    if (StopRequested() || !OpenOutputFile(oc, o.output))
        return TranscodeOutcome::StoppedBeforeOutput;
    OutputFileGuard guard(o.output);  // the file is ours: from here on a failure deletes it
    guard.Arm();
    WriteHeader(oc, plan);

    // The pipeline.
    Muxer muxer(oc.get());
    // The muxer's holds are set before any thread starts writing through it.
    if (input.video && IsModernVideoEncoder(plan.videoEncoder))
        muxer.TimeByPictures();
    if (input.video)
        muxer.HoldSoundToPicture();
    if (input.video && input.audio)
        muxer.HoldPictureToSound(audioOut.stream);
    Failure failure;
    StageQueues queues;
    const auto abortAll = [&] {
        queues.AbortAll();
        for (auto& lane : lanes)
            lane->queues.AbortAll();
    };
    // Registered before any stage starts, so the first failure aborts the main queues and every
    // lane's.
    failure.OnFailure(abortAll);
    StageFlags flags;
    DamagedPackets damaged;
    flags.videoDone = !input.video;
    flags.audioDone = !input.audio;
    Pipeline pipeline(failure);
    pipeline.Spawn([&] { DemuxAndDecode(input, window, sourceRate, queues, flags, failure, damaged); });
    if (input.video) {
        const AVPixelFormat format = videoOut.encoder->pix_fmt;
        // The pixel format and the source picture are captured by value; everything else is
        // captured by reference and lives until Wait returns.
        pipeline.Spawn([&, format, picture = SourcePictureOf(input.video)] {
            SelectAndFilterVideo(video, format, picture, window.length, job.sourceFrameRate, queues, flags, failure);
        });
        pipeline.Spawn([&] { EncodeVideo(videoOut, video.keepTimes, queues, muxer, failure); });
    }
    if (input.audio) {
        pipeline.Spawn([&] { FilterAudio(audioOut.encoder.get(), audio.gain, window.length, queues, failure); });
        const AudioSharing sharing = ShareAudioEncoding(audioOut, input.video != nullptr,
                                                        job.environment.audioInstances, expectedMicros);
        if (job.environment.debug) {
            WriteAll("audio encoder instances: " + std::to_string(sharing.instances) + "\n");
            if (sharing.instances > 1)
                WriteAll("audio chunks: " + std::to_string(sharing.firstChunkFrames) + " frames first, then " +
                         std::to_string(sharing.chunkFrames) + "\n");
        }
        pipeline.Spawn([&, sharing] { EncodeAudio(audioOut, sharing, StopFlag(), queues, muxer, flags, failure); });
    }
    for (auto& lane : lanes)
        SpawnAudioLane(pipeline, *lane, window, sourceRate,
                       ShareAudioEncoding(lane->out, input.video != nullptr, job.environment.audioInstances,
                                          expectedMicros),
                       StopFlag(), muxer, failure);
    if (subtitles && !subtitles->Empty())
        pipeline.Spawn([&] { subtitles->Run(window, muxer, failure); });
    // Status about twice a second while the threads work.
    const bool withVideo = StatusWithVideo(o);
    // The status ends with a carriage return, so each report overwrites the previous one on a
    // terminal.
    pipeline.Wait(
        std::chrono::milliseconds(500), [&] { WriteAll(FormatStatus(muxer.Snapshot(), withVideo) + "\r"); },
        abortAll);

    // The newline ends the overwritten status line before the error is reported; the throw leaves
    // the guard armed, so the file is removed.
    if (failure.Failed()) {
        WriteAll("\n");
        throw EncoderError(failure.Message());
    }
    const Progress before = muxer.Snapshot();
    const bool stopped = StopRequested();
    // Nothing written at all: without a stop the start lies past the source's end, a usage error;
    // with a stop the run reports that it stopped before any output.
    if (before.frames == 0 && before.seconds <= 0) {
        if (!stopped)
            throw UsageError("nothing to convert: the start time lies at or beyond the end of the source");
        WriteAll(FormatStatus(before, withVideo) + "\n");
        return TranscodeOutcome::StoppedBeforeOutput;  // the guard removes the empty file
    }
    // Each stream's end is given to the muxer before the trailer, with whether a stop caused it;
    // the sound's end also gets how far the audio was decoded.
    muxer.PictureEnded(stopped);
    muxer.SoundEnded(stopped, flags.audioDecodedTo.load());
    WriteTrailer(oc, muxer, stopped);
    // Deletion is disarmed only once the trailer is written.
    guard.Keep();
    for (const auto& lane : lanes)
        damaged.audio += lane->damaged.audio;
    WriteAll(FormatStatus(muxer.Snapshot(), withVideo) + "\n" + DamageSummary(damaged));
    return stopped ? TranscodeOutcome::Stopped : TranscodeOutcome::Completed;
}

}  // namespace kestrava::encoder
