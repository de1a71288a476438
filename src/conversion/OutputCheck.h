#pragma once

#include <functional>
#include <string>

#include "conversion/ConvertParameter.h"

// What a media file holds, as far as the output check asks.
struct TMediaFacts {
    bool Opened = false;  // opened as media with at least one stream
    bool HasVideo = false;
    bool HasAudio = false;
    double Seconds = 0;    // the length its header tells for its longest stream; 0 when unknown
    // Where its data really ends, read from its last packets, from the start of its streams:
    // less than Seconds when the file was cut off. Negative when it could not be measured.
    double EndSeconds = -1;
    // The same for its sound alone (the longest audio stream): where an audio-only output of it
    // ends. Negative when it could not be measured.
    double AudioEndSeconds = -1;
    // Its packets could not be read through to the end of the file: it was cut off (or is
    // damaged there), and its header tells what it should hold.
    bool CutOff = false;
    double FrameRate = 0;  // of its first video stream; 0 when unknown
    // The kind ("video" or "audio") of the first stream that did not decode where it was tried
    // (its first frames, its middle, its last frames), and the time in it where decoding failed
    // first; empty when it decoded or could not be tried.
    std::string Undecodable;
    double UndecodableAt = 0;
    // It could not be read within the examiner's bound: what is told above is what was read by
    // then.
    bool TimedOut = false;
};

// Opens media files and tells what they hold. src/platform reads them with libavformat; tests
// use a fake.
class IMediaExaminer {
public:
    virtual ~IMediaExaminer() = default;
    // Never throws; a file that cannot be read gives Opened false. Safe to call from any one
    // thread at a time.
    virtual TMediaFacts Examine(const std::string& path) = 0;
    // What the check needs of a row's source: its streams and length; whether its seconds
    // decode is not asked, so an examiner may leave the decoding out.
    virtual TMediaFacts ExamineSource(const std::string& path) { return Examine(path); }
};

// Runs work away from the GUI thread, one piece after another in the order given; src/platform
// runs it on a thread of its own.
class IWorkThread {
public:
    virtual ~IWorkThread() = default;
    virtual void Run(std::function<void()> work) = 0;
};

// What one row's output must hold.
struct TOutputExpectation {
    bool Video = true;
    bool Audio = true;
    double Seconds = -1;    // the length it must last; negative: not judged
    double Tolerance = 0;   // how far its length may be off, in seconds
};

// The output check of a finished row: the streams its output type asks for (of those the
// source holds), the row's segment, cut to what the source holds after the start, and that its
// streams decode (their first and last frames, and their middle as far as the examiner reads
// it).
class TOutputCheck {
public:
    // Audio-only outputs end on a whole encoder frame: their padding is allowed for.
    static constexpr double kAudioTolerance = 0.1;
    // A video output whose frame rate cannot be read is allowed one frame at 25 fps.
    static constexpr double kFallbackFrameRate = 25;
    // How long the batch waits for the check of one row (the source's and the output's
    // examination) before it gives the verdict kNotInTime.
    static constexpr int kWaitMilliseconds = 30000;
    static constexpr const char* kNotInTime = "the output could not be checked in time";

    // An output of audio alone: the codec arguments begin with "-acodec", and it is no 3GP.
    static bool AudioOnly(const TConvertParameterStruct& job);
    // `segmentStart` and `segmentLength` in seconds; a length of 0 or less is not judged.
    static TOutputExpectation Expect(bool audioOnly, const TMediaFacts& source,
                                     double segmentStart, double segmentLength);
    // Why `output` falls short of `expected`, as the failure report shows it; empty when it
    // does not.
    static std::string Judge(const TOutputExpectation& expected, const TMediaFacts& output);
    // Why its length is wrong; empty when it is right or not judged.
    static std::string JudgeLength(const TOutputExpectation& expected, const TMediaFacts& output);
    // Seconds as the reason shows them: one decimal, none for whole seconds.
    static std::string SecondsText(double seconds);
};
