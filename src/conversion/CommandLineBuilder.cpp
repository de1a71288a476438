// A row's build: the settings and one source made into the encoder's command line.
#include <exception>
#include <stdexcept>

#include "conversion/CommandLineQuoting.h"
#include "conversion/OutputCheck.h"
#include "conversion/RowBuild.h"
#include "conversion/RowOutput.h"
#include "conversion/ScriptLine.h"
#include "profiles/ModernOutputTables.h"
#include "storage/Errors.h"
#include "storage/IniText.h"

namespace {

// The pieces joined in the shape the codec arguments' first word chooses; empty, with the log
// line "Create convert parameter failure." for "-none", when they have no known shape.
std::string JoinCommandLine(const TConvertParameterStruct& p, const std::string& output,
                            const TAppFunc& log) {
    const std::string codec = IniText::Trim(p.CodecParam);
    const std::string head = p.ExePath + " -y -i " + QuoteArgument(p.InputFile) + p.CodecParam;
    const std::string tail = p.SegmentParam + " " + QuoteArgument(output);
    if (codec.rfind("-vcodec", 0) == 0) {
        return head + p.VideoBitrateParam + p.VideoSizeParam + p.FrameRateParam + p.AspectParam +
               p.AudioBitrateParam + p.VolumeParam + p.ChannelsParam + p.SampleRateParam +
               p.FormatParam + tail;
    }
    if (codec.rfind("-target", 0) == 0) return head + tail;
    if (codec.rfind("-acodec", 0) == 0) {
        if (p.OutputExt == ".3gp" || p.OutputExt == ".3g2" || p.OutputExt == ".amr") {
            return head + p.VideoSizeParam + p.VideoBitrateParam + p.AudioBitrateParam +
                   p.VolumeParam + " -ac 1 -ar 8000" + p.FormatParam + tail;
        }
        return head + p.AudioBitrateParam + p.VolumeParam + p.ChannelsParam + p.SampleRateParam +
               p.FormatParam + tail;
    }
    if (codec.rfind("-none", 0) == 0) log.WriteLog("Create convert parameter failure.");
    return {};
}

}  // namespace

std::optional<TSourceCells> SegmentCells(const TConversionSettings& settings,
                                         const TConversionSource& source) {
    if (!source.Cells) return std::nullopt;
    TSourceCells cells = *source.Cells;
    if (!settings.SegmentStart.empty()) cells.Start = settings.SegmentStart;
    if (!settings.SegmentEnd.empty()) cells.End = settings.SegmentEnd;
    return cells;
}

double RowLength(const TConversionSettings& settings, const TConversionSource& source) {
    const std::optional<TSourceCells> cells = SegmentCells(settings, source);
    return cells ? static_cast<double>(ReadRowSegment(*cells).Length()) : -1;
}

std::string GetOutputFolder(const std::string& chosen, TCommonLib& lib) {
    std::string folder = chosen;
    const char separator = lib.Naming().Separator;
    if (folder.empty() || folder.back() != separator) folder += separator;
    try {
        lib.FileSystem().CreateDirectories(folder);
        lib.AppFunc().WriteLog("Output directory " + folder);
    } catch (const std::exception&) {
        lib.AppFunc().WriteLog("Output directory error. ->" + folder);
    }
    return folder;
}

TConversionRow BuildRow(const TConversionSettings& settings, const TConversionSource& source,
                        TCommonLib& lib) {
    TConversionRow row;
    row.Source = source.Path;
    TConvertParameterStruct& p = row.Param;
    const TPathNaming& naming = lib.Naming();

    // The segment as the command line carries it ("-ss <start cell> -t <seconds>"), so that
    // what is shown and judged is what was asked for.
    const std::optional<TSourceCells> cells = SegmentCells(settings, source);
    if (cells) {
        const TRowSegment segment = ReadRowSegment(*cells);
        row.StartSeconds = static_cast<double>(segment.Start);
        row.LengthSeconds = static_cast<double>(segment.Length());
        if (!cells->Start.empty())
            p.SegmentParam = " -ss " + cells->Start + " -t " + std::to_string(segment.Length());
    }
    p.InputFile = source.Path;

    const int outputType = OutputTypeIndex(settings.OutputType);
    const TConversionOptions& o = settings.Options;
    const int modernType = ModernTypeIndex(settings.OutputType);
    if (modernType >= 0) {
        // A newer type's encoder arguments are one piece, in the ffmpeg program's spelling;
        // leading with "-vcodec" or "-acodec", they take the same shapes of line as the
        // portable types' with every option piece empty.
        try {
            p.CodecParam = ModernEncoderArguments(modernType, ModernLevelOf(settings), ModernOptionsOf(o));
        } catch (const std::invalid_argument& error) {
            throw ConvertError(std::string("the options do not fit the output type ") + settings.OutputType +
                               ": " + error.what());
        }
        p.OutputExt = cstModernOutputExtensions()[static_cast<size_t>(modernType)];
    } else {
        p.CodecParam = lib.GetCodecParam(outputType);
        p.VideoBitrateParam = lib.GetVideoBitrateParam(o.VideoBitrate);
        p.VideoSizeParam = lib.GetVideoSizeParam(o.VideoSize);
        p.FrameRateParam = lib.GetFrameRateParam(o.FrameRate);
        p.AspectParam = lib.GetAspectParam(o.Aspect);
        p.AudioBitrateParam = lib.GetAudioBitrateParam(o.AudioBitrate);
        p.VolumeParam = lib.GetVolumeParam(o.Volume);
        p.ChannelsParam = lib.GetChannelsParam(o.Channels);
        p.SampleRateParam = lib.GetSampleRateParam(o.SampleRate);
        p.FormatParam = lib.GetFormatParam(outputType);
        p.OutputExt = lib.GetOutputExt(outputType);
    }

    p.OutputFolder = GetOutputFolder(settings.OutputFolder, lib);
    p.OutputName = lib.FileFunc().FileBaseName(source.Path);

    // The script is rewritten for every build, whatever the source; only RealMedia reads it.
    const std::string script = lib.AppPath + kScriptName;
    lib.FileSystem().ReplaceFile(script, DirectShowSourceLine(p.InputFile) + naming.LineBreak);

    const std::string ext = lib.FileFunc().FileExt(source.Path);
    if (ext == ".rm" || ext == ".rmvb") {
        p.ExePath = lib.AppPath + naming.RavcName;
        p.InputFile = script;
    } else {
        p.ExePath = lib.AppPath + naming.FavcName;
    }

    NameRowOutput(row, settings.IfOutputExists, lib);
    if (!row.Skipped) row.CommandLine = JoinCommandLine(p, row.OutputFile, lib.AppFunc());
    row.AudioOnly = TOutputCheck::AudioOnly(p);
    row.UsesScript = p.InputFile == script;
    return row;
}
