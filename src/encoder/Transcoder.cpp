#include "encoder/Transcoder.h"

#include "encoder/Encoders.h"
#include "encoder/InputSource.h"
#include "encoder/OutputFile.h"
#include "encoder/ParallelAacEncoder.h"
#include "encoder/Stages.h"
#include "encoder/StatusLine.h"
#include "encoder/StopSignal.h"

#include <chrono>

namespace kestrava::encoder {

TranscodeOutcome Transcode(const TranscodeJob& job) {
    const EncoderOptions& o = job.options;

    // Input: the source, what it becomes, and the part of it that is converted.
    std::optional<Source> opened = OpenSource(job.sourcePath);
    if (!opened)
        return TranscodeOutcome::StoppedBeforeOutput;
    const Source& source = *opened;
    const std::optional<Rational> sourceRate = SourceFrameRate(source, job.sourceFrameRate);
    const OutputPlan plan = MakeOutputPlan(o, sourceRate);
    const ConvertedWindow window = WindowOf(source, o);
    Input input = ConvertedStreams(source, plan, job.sourcePath);
    CheckOutputPath(job.sourcePath, o.output, o.overwrite);
    OpenDecoders(input);
    const SourceFacts facts = FactsOf(input, sourceRate);

    // Output: the encoders, their streams, and the file's header.
    OutputContext oc;
    oc.Allocate(plan.muxer, "file:" + o.output);
    CarryTags(source.context->metadata, source.audio ? source.audio->metadata : nullptr, oc.get());
    VideoSettings video;
    EncodedStream videoOut;
    if (input.video) {
        video = ChooseVideoSettings(o, plan, facts);
        videoOut = AddVideoOutput(oc.get(), plan, video);
    }
    AudioSettings audio;
    EncodedStream audioOut;
    if (input.audio) {
        audio = ChooseAudioSettings(o, plan, facts);
        audioOut = AddAudioOutput(oc.get(), plan, audio);
    }
    if (StopRequested() || !OpenOutputFile(oc, o.output))
        return TranscodeOutcome::StoppedBeforeOutput;
    OutputFileGuard guard(o.output);  // the file is ours: from here on a failure deletes it
    guard.Arm();
    WriteHeader(oc, plan);

    // The pipeline.
    Muxer muxer(oc.get());
    Failure failure;
    StageQueues queues;
    failure.OnFailure([&] { queues.AbortAll(); });
    StageFlags flags;
    DamagedPackets damaged;
    flags.videoDone = !input.video;
    flags.audioDone = !input.audio;
    Pipeline pipeline(failure);
    pipeline.Spawn([&] { DemuxAndDecode(input, window, sourceRate, queues, flags, failure, damaged); });
    if (input.video) {
        const AVPixelFormat format = videoOut.encoder->pix_fmt;
        pipeline.Spawn([&, format, picture = SourcePictureOf(input.video)] {
            SelectAndFilterVideo(video, format, picture, window.length, job.sourceFrameRate, queues, flags, failure);
        });
        pipeline.Spawn([&] { EncodeVideo(videoOut, queues, muxer, failure); });
    }
    if (input.audio) {
        pipeline.Spawn([&] { FilterAudio(audioOut.encoder.get(), audio.gain, window.length, queues, failure); });
        const int instances =
            AudioEncoderInstances(audioOut, input.video != nullptr, job.environment.audioInstances);
        if (job.environment.debug)
            WriteAll("audio encoder instances: " + std::to_string(instances) + "\n");
        pipeline.Spawn([&, instances] { EncodeAudio(audioOut, instances, StopFlag(), queues, muxer, flags, failure); });
    }
    // Status about twice a second while the threads work.
    const bool withVideo = StatusWithVideo(o);
    pipeline.Wait(
        std::chrono::milliseconds(500), [&] { WriteAll(FormatStatus(muxer.Snapshot(), withVideo) + "\r"); },
        [&] { queues.AbortAll(); });

    if (failure.Failed()) {
        WriteAll("\n");
        throw EncoderError(failure.Message());
    }
    const Progress before = muxer.Snapshot();
    const bool stopped = StopRequested();
    if (before.frames == 0 && before.seconds <= 0) {
        if (!stopped)
            throw UsageError("nothing to convert: the start time lies at or beyond the end of the source");
        WriteAll(FormatStatus(before, withVideo) + "\n");
        return TranscodeOutcome::StoppedBeforeOutput;  // the guard removes the empty file
    }
    WriteTrailer(oc, muxer, stopped);
    guard.Keep();
    WriteAll(FormatStatus(muxer.Snapshot(), withVideo) + "\n" + DamageSummary(damaged));
    return stopped ? TranscodeOutcome::Stopped : TranscodeOutcome::Completed;
}

}  // namespace kestrava::encoder
