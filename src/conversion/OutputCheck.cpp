#include "conversion/OutputCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/EncoderStatusLine.h"

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

bool TOutputCheck::AudioOnly(const TConvertParameterStruct& job) {
    // The status line's rule, so that what the progress reads and what the check expects agree.
    return kestrava::status::StatusIsAudioOnly(job.CodecParam, job.OutputExt);
}

TOutputExpectation TOutputCheck::Expect(bool audioOnly, const TMediaFacts& source,
                                        double segmentStart, double segmentLength) {
    TOutputExpectation expected;
    // A stream the source does not have cannot be in the output: a silent clip gives a
    // silent video.
    const bool knowSource = source.Opened && (source.HasVideo || source.HasAudio);
    expected.Video = !audioOnly && (!knowSource || source.HasVideo);
    expected.Audio = !knowSource || source.HasAudio;
    if (segmentLength > 0) {
        double seconds = segmentLength;
        // The source lasts what the streams the output carries hold: the encoder converts them
        // to their own end, whatever the header tells (it may claim less, or far more than its
        // streams hold). Its sound alone for an audio-only output; the header only where the
        // streams' end could not be read. A source cut off is held to its header, or to where
        // its streams end if they run on past it: its output cannot be whole.
        double sourceSeconds = source.EndSeconds > 0 ? source.EndSeconds : source.Seconds;
        if (audioOnly && source.AudioEndSeconds > 0) sourceSeconds = source.AudioEndSeconds;
        if (source.CutOff) sourceSeconds = std::max(source.Seconds, source.EndSeconds);
        if (knowSource && sourceSeconds > 0)
            seconds = std::min(seconds, std::max(0.0, sourceSeconds - std::max(0.0, segmentStart)));
        expected.Seconds = seconds;
    }
    expected.Tolerance = expected.Video ? 1.0 / kFallbackFrameRate : kAudioTolerance;
    return expected;
}

std::string TOutputCheck::Judge(const TOutputExpectation& expected, const TMediaFacts& output) {
    if (!output.Opened && output.TimedOut) return kNotInTime;
    if (!output.Opened) return "the output cannot be read as a media file";
    if (expected.Video && !output.HasVideo) return "the output holds no video";
    if (expected.Audio && !output.HasAudio) return "the output holds no audio";
    if (output.TimedOut) return kNotInTime;
    const std::string length = JudgeLength(expected, output);
    if (!length.empty()) return length;
    if (!output.Undecodable.empty())
        return "the output's " + output.Undecodable + " cannot be decoded at " +
               SecondsText(output.UndecodableAt) + " s";
    return {};
}

std::string TOutputCheck::JudgeLength(const TOutputExpectation& expected, const TMediaFacts& output) {
    if (expected.Seconds < 0) return {};
    const double lasts = output.EndSeconds >= 0 ? output.EndSeconds : output.Seconds;
    double tolerance = expected.Tolerance;
    if (expected.Video && output.FrameRate > 0) tolerance = 1.0 / output.FrameRate;
    // Sound ends on a whole encoder frame, and a container that cannot trim the encoder's
    // priming (AAC in Matroska) plays it before the picture starts: where the sound is what runs
    // longest, it may run on by the padding an audio output is allowed.
    if (expected.Video && lasts > expected.Seconds && output.AudioEndSeconds >= lasts - 1e-3)
        tolerance = std::max(tolerance, kAudioTolerance);
    // A hair for the rounding of the container's time stamps.
    if (std::fabs(lasts - expected.Seconds) <= tolerance + 1e-3) return {};
    std::string told = SecondsText(lasts), should = SecondsText(expected.Seconds);
    // Off by more than a frame yet the same to a tenth: the hundredths tell them apart.
    if (told == should) told = Fixed(lasts, 2), should = Fixed(expected.Seconds, 2);
    return "the output lasts " + told + " s instead of " + should + " s";
}

std::string TOutputCheck::SecondsText(double seconds) {
    std::string text = Fixed(seconds, 1);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text;
}
