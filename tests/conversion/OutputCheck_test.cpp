/*
 * Checks the four static functions of TOutputCheck against tables of cases. Expect turns an output
 * kind (audio only or not), the source's TMediaFacts and a segment's start and length into a
 * TOutputExpectation of streams, seconds and tolerance. Judge compares an output's TMediaFacts
 * with such an expectation and returns a reason text, which is empty when the output passes. Each
 * small builder below copies a TMediaFacts and sets one more field, so the cases compose them;
 * AudioOnly and SecondsText are checked last, on their own.
 */
#include "conversion/OutputCheck.h"

#include <gtest/gtest.h>

namespace {

// Opened follows from the two stream flags, so Facts(false, false, ...) reads as a file that could
// not be opened. fps and end stay at 0 and -1 unless a case gives them, and the tables use fps 0
// for an output whose frame rate is unknown.
TMediaFacts Facts(bool video, bool audio, double seconds, double fps = 0, double end = -1) {
    TMediaFacts facts;
    facts.Opened = video || audio;
    facts.HasVideo = video;
    facts.HasAudio = audio;
    facts.Seconds = seconds;
    facts.FrameRate = fps;
    facts.EndSeconds = end;
    return facts;
}

// Takes the facts by value and returns the changed copy, so builders nest, as in
// CutOff(SoundEndsAt(Facts(...), 1.1)).
TMediaFacts SoundEndsAt(TMediaFacts facts, double end) {
    facts.AudioEndSeconds = end;
    return facts;
}

TMediaFacts CutOff(TMediaFacts facts) {
    facts.CutOff = true;
    return facts;
}

// The stream is named by text ("video" or "audio"), and Judge's reason repeats that text with the
// time at which decoding fails.
TMediaFacts Undecodable(TMediaFacts facts, const char* stream, double at) {
    facts.Undecodable = stream;
    facts.UndecodableAt = at;
    return facts;
}

TMediaFacts TimedOut(TMediaFacts facts) {
    facts.TimedOut = true;
    return facts;
}

// Worked numbers: a 95.6 s source cut from 10 s for 90 s expects 95.6 - 10 = 85.6 s. A start of
// 120 s past a 100 s source expects 0 s. A source of unknown length (0) keeps the asked 90 s. A
// stream end of 5.37 s past a 4.4 s header gives 5 s for a 5 s segment but 5.37 s for a 6 s one.
// Tolerance is 0.04 when the output holds video and 0.1 when it does not, even for a video output
// of a source without a picture. A length of 0 or less yields -1.
TEST(ConversionOutputCheck, ExpectationFromTheOutputTypeTheSourceAndTheSegment) {
    struct Case {
        const char* what;
        bool audioOnly;
        TMediaFacts source;
        double start, length;
        bool video, audio;
        double seconds, tolerance;
    };
    // One 100 s source with both streams, shared by the cases that vary only the segment or the
    // output kind.
    const TMediaFacts av = Facts(true, true, 100);
    const Case cases[] = {
        {"video output", false, av, 10, 90, true, true, 90, 0.04},
        {"audio output", true, av, 0, 30, false, true, 30, 0.1},
        {"segment beyond the source's end", false, Facts(true, true, 95.6), 10, 90, true, true, 85.6, 0.04},
        {"start beyond the end", false, av, 120, 30, true, true, 0, 0.04},
        {"silent source", false, Facts(true, false, 100), 0, 90, true, false, 90, 0.04},
        {"source without a picture, video output", false, Facts(false, true, 100), 0, 90, false, true, 90, 0.1},
        {"unreadable source", false, TMediaFacts{}, 0, 90, true, true, 90, 0.04},
        {"source without a duration", false, Facts(true, true, 0), 5, 90, true, true, 90, 0.04},
        // A header that tells less than the streams hold: the streams are converted to their end.
        {"streams past the header's length", false, Facts(true, true, 4.4, 0, 5.37), 0, 5, true, true, 5, 0.04},
        {"streams past the header, whole file", false, Facts(true, true, 4.4, 0, 5.37), 0, 6, true, true, 5.37,
         0.04},
        // A header that tells more than the streams hold (an AIFF whose header claims half an
        // hour for 12.3 s of sound): the output is held to what the streams hold.
        {"header claims more", false, Facts(true, true, 8, 0, 1.2), 0, 9, true, true, 1.2, 0.04},
        // A source cut off before the length its header tells: the output is held to the header.
        {"source cut off", false, CutOff(Facts(true, true, 8, 0, 1.2)), 0, 9, true, true, 8, 0.04},
        {"source cut off, audio output", true, CutOff(SoundEndsAt(Facts(true, true, 8, 0, 1.2), 1.1)), 0, 9,
         false, true, 8, 0.1},
        {"header claims far more", true, Facts(false, true, 1963.5, 0, 12.3), 0, 1963, false, true, 12.3, 0.1},
        // An audio-only output of a source whose sound ends before its picture: the sound's length.
        {"audio output, sound ends first", true, SoundEndsAt(Facts(true, true, 10.1, 25, 10.1), 9.845), 0, 10,
         false, true, 9.845, 0.1},
        {"audio output, sound not measured", true, Facts(true, true, 10.1, 25, 10.1), 0, 10, false, true, 10,
         0.1},
        {"video output, sound ends first", false, SoundEndsAt(Facts(true, true, 10.1, 25, 10.1), 9.845), 0, 10,
         true, true, 10, 0.04},
        {"no segment length", false, av, 0, 0, true, true, -1, 0.04},
        {"negative segment", false, av, 30, -30, true, true, -1, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TOutputExpectation e = TOutputCheck::Expect(c.audioOnly, c.source, c.start, c.length);
        EXPECT_EQ(e.Video, c.video);
        EXPECT_EQ(e.Audio, c.audio);
        // EXPECT_DOUBLE_EQ allows a few units of rounding, so the computed 95.6 - 10 still matches
        // 85.6.
        EXPECT_DOUBLE_EQ(e.Seconds, c.seconds);
        EXPECT_DOUBLE_EQ(e.Tolerance, c.tolerance);
    }
}

// At 25 fps one frame is 0.04 s, so 89.9 s against 90 s fails. At 15 fps a frame is about 0.067 s,
// so 89.94 s passes. With an unknown frame rate, 90.05 s fails as it would at 25 fps. A stream end
// read from the file (the fifth Facts argument) outweighs the header's seconds: 90 s with an end
// of 12.4 s fails, while 0 s with an end of 90 s passes.
TEST(ConversionOutputCheck, JudgingStreamsAndLengthWithinAFrameOrAudioPadding) {
    TOutputExpectation video{true, true, 90, 0.04};
    TOutputExpectation audio{false, true, 30, 0.1};
    // Its -1 seconds leaves the length unjudged, so a 3 s output passes, yet an undecodable stream
    // still fails it.
    TOutputExpectation unjudged{true, true, -1, 0.04};
    struct Case {
        const char* what;
        TOutputExpectation expected;
        TMediaFacts output;
        const char* reason;
    };
    const Case cases[] = {
        {"exact", video, Facts(true, true, 90, 25), ""},
        {"one frame short at 15 fps", video, Facts(true, true, 89.94, 15), ""},
        {"more than a frame short at 25 fps", video, Facts(true, true, 89.9, 25),
         "the output lasts 89.9 s instead of 90 s"},
        {"cut off though its header tells all", video, Facts(true, true, 90, 25, 12.4),
         "the output lasts 12.4 s instead of 90 s"},
        {"its end read where its header tells nothing", video, Facts(true, true, 0, 25, 90), ""},
        {"unknown frame rate: one frame at 25 fps", video, Facts(true, true, 90.05, 0),
         "the output lasts 90.05 s instead of 90.00 s"},
        {"too long", video, Facts(true, true, 95, 30), "the output lasts 95 s instead of 90 s"},
        // Sound ends on a whole encoder frame, and Matroska plays AAC's priming before the
        // picture starts: the sound of a video output may run on as far as audio padding.
        {"its sound runs on by priming and padding", video, SoundEndsAt(Facts(true, true, 90, 25, 90.047), 90.047),
         ""},
        {"its sound runs on further", video, SoundEndsAt(Facts(true, true, 90, 25, 90.2), 90.2),
         "the output lasts 90.2 s instead of 90 s"},
        {"its picture runs on", video, SoundEndsAt(Facts(true, true, 90, 25, 90.06), 90),
         "the output lasts 90.1 s instead of 90 s"},
        {"its sound short", video, SoundEndsAt(Facts(true, true, 90, 25, 89.93), 89.93),
         "the output lasts 89.9 s instead of 90 s"},
        {"audio padding", audio, Facts(false, true, 30.09), ""},
        {"audio short", audio, Facts(false, true, 29.5), "the output lasts 29.5 s instead of 30 s"},
        {"audio output with a picture too", audio, Facts(true, true, 30), ""},
        {"no audio", video, Facts(true, false, 90, 25), "the output holds no audio"},
        {"no video", video, Facts(false, true, 90), "the output holds no video"},
        {"not media", video, TMediaFacts{}, "the output cannot be read as a media file"},
        {"length not judged", unjudged, Facts(true, true, 3, 25), ""},
        {"video undecodable near its end", video, Undecodable(Facts(true, true, 90, 25), "video", 88.04),
         "the output's video cannot be decoded at 88 s"},
        {"audio undecodable at its start", audio, Undecodable(Facts(false, true, 30), "audio", 0),
         "the output's audio cannot be decoded at 0 s"},
        {"undecodable, length not judged", unjudged, Undecodable(Facts(true, true, 3, 25), "audio", 1.5),
         "the output's audio cannot be decoded at 1.5 s"},
        // A wrong length is the plainer reason of the two.
        {"cut off and undecodable", video, Undecodable(Facts(true, true, 90, 25, 45), "video", 44),
         "the output lasts 45 s instead of 90 s"},
        // Reading stopped at the bound: neither a pass nor a length read halfway.
        {"not read in time", video, TimedOut(Facts(true, true, 90, 25, 12)),
         "the output could not be checked in time"},
        {"not opened in time", video, TimedOut(TMediaFacts{}), "the output could not be checked in time"},
        {"opened in time without audio", video, TimedOut(Facts(true, false, 90, 25)), "the output holds no audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The returned text is compared with the case's reason, and an empty expected text means
        // the output passes. The cases show which reason wins: a missing audio stream is reported
        // even when reading timed out, and a wrong length is reported before an undecodable
        // stream.
        EXPECT_EQ(TOutputCheck::Judge(c.expected, c.output), c.reason);
    }
}

// The job's CodecParam and OutputExt are the only inputs set here. In these cases only the two
// with "-vn" (to .mp3 and to .m4a) count as audio only; an audio codec alone to .3gp does not.
// SecondsText rounds to one decimal and drops a trailing zero: 12.44 gives "12.4", 1.96 gives "2"
// and 3600.26 gives "3600.3".
TEST(ConversionOutputCheck, AudioOnlyOutputsAndSecondsTexts) {
    // One job is reused, and each pass overwrites both fields that AudioOnly is given.
    TConvertParameterStruct job;
    const std::tuple<const char*, const char*, bool> kinds[] = {
        {"-vcodec mpeg4 -acodec aac", ".mp4", false}, {" -acodec mp3 -vn", ".mp3", true},
        {"-acodec aac -vn", ".m4a", true},            {"-acodec amr_nb", ".3gp", false},
    };
    for (const auto& [codec, ext, audioOnly] : kinds) {
        job.CodecParam = codec;
        job.OutputExt = ext;
        EXPECT_EQ(TOutputCheck::AudioOnly(job), audioOnly) << codec;
    }
    const std::pair<double, const char*> texts[] = {
        {90, "90"}, {12.44, "12.4"}, {0, "0"}, {1.96, "2"}, {3600.26, "3600.3"}};
    for (const auto& [seconds, text] : texts) EXPECT_EQ(TOutputCheck::SecondsText(seconds), text);
}

}  // namespace
