/*
 * Runs one of the two encoder programs from its split command line. It sets logging so only
 * FFmpeg's errors reach standard error and prints a version line. It then parses the arguments and
 * environment into a TranscodeJob and hands that to Transcode. For ravc the input is a DirectShow
 * script, and the source path and frame rate are read from it; for favc the input itself is the
 * source. The exit code is 0 when done, 255 when stopped, and 1 on any exception, whose message is
 * written as an error line.
 */
#include "encoder/EncoderProgram.h"

#include "encoder/AvSupport.h"
#include "encoder/AvsScript.h"
#include "encoder/EncoderEnvironment.h"
#include "encoder/EncoderOptions.h"
#include "encoder/StatusLine.h"
#include "encoder/StopSignal.h"
#include "encoder/Transcoder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef KESTRAVA_VERSION
#define KESTRAVA_VERSION "0"
#endif

namespace kestrava::encoder {
namespace {

// Counts the FFmpeg errors seen so far, across every thread that logs; fetch_add gives each caller
// its own count, so at most 40 lines are written.
std::atomic<int> g_logLines{0};

// FFmpeg's own messages: errors only, each with one write, and not without end.
extern "C" void LogToStatusPipe(void* avcl, int level, const char* format, va_list args) {
    // Higher levels are less severe, so anything above AV_LOG_ERROR is dropped before it is
    // counted.
    if (level > AV_LOG_ERROR || g_logLines.fetch_add(1) >= 40)
        return;
    char line[1024];
    int prefix = 1;
    // The whole message is formatted into one buffer so it leaves in a single write; longer text
    // is cut to fit the 1024 bytes.
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    WriteAll(line);
}

// Unpacks libav's packed version number into major, minor and micro, e.g. (60 << 16 | 3 << 8 |
// 100) gives "60.3.100".
std::string VersionText(unsigned version) {
    return std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) + "." +
           std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

int RunEncoderProgram(EncoderProgram program, int argc, char** argv) {
    const std::string name = program == EncoderProgram::Ravc ? "ravc" : "favc";
    InstallStopHandlers();
    // SVT-AV1 writes its own reports to standard error, which is Kestrava's status pipe: errors only.
    ::setenv("SVT_LOG", "1", 1);
    // The level and callback are set before InitLibraries, so messages during library setup pass
    // through the same filter.
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(LogToStatusPipe);
    compat::InitLibraries();
    WriteAll(name + " version " KESTRAVA_VERSION ", the Kestrava encoder (libavformat " +
             VersionText(avformat_version()) + ", libavcodec " + VersionText(avcodec_version()) + ")\n");
    try {
        // argv[0], the program's name, is left out.
        std::vector<std::string> args(argv + 1, argv + argc);
        TranscodeJob job;
        job.options = ParseEncoderArguments(args);
        job.environment = ReadEncoderEnvironment(std::getenv);
        if (program == EncoderProgram::Ravc) {
            const DirectShowSource script = ReadDirectShowScript(job.options.input);
            job.sourcePath = script.path;
            job.sourceFrameRate = script.frameRate;
        } else {
            job.sourcePath = job.options.input;
        }
        const TranscodeOutcome outcome = Transcode(job);
        if (outcome == TranscodeOutcome::Stopped) {
            WriteAll(name + ": stopped; the output was finished up to this point\n");
            // Both kinds of stop exit with 255; only the message tells whether an output file
            // exists.
            return 255;
        }
        if (outcome == TranscodeOutcome::StoppedBeforeOutput) {
            WriteAll(name + ": stopped before anything was converted; no output file was written\n");
            return 255;
        }
        return 0;
    } catch (const std::exception& e) {
        WriteAll(name + ": error: " + e.what() + "\n");
        return 1;
    }
}

}  // namespace kestrava::encoder
