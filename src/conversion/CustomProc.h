#pragma once

#include <cstdint>
#include <string>

#include "conversion/CommonLib.h"
#include "conversion/ConversionRow.h"
#include "media/SourceList.h"
#include "profiles/QualityProfiles.h"
#include "storage/Controls.h"

// The driver object: fills and presets the selectors (through TQualityProfiles) and builds a
// row's conversion (its command line, output file and segment) as one value.
class TCustomProc : public TQualityProfiles {
public:
    TCustomProc(TSelectors selectors, TProfileFiles& profiles, TCommonLib& lib,
                ISourceList& sourceList, ITextBox& edtOutputFolder);

    // Set by Stop alone: the batch in progress ends without its after-job actions. (The
    // batch's counters and its row are the batch's own: TBatchConversion, BatchState.h.)
    bool StopRequested = false;
    // The preview's IsPlaying is kept by the preview player alone (TPreviewPlayer::IsPlaying).

    // The command line for the row whose path is `FileName`; empty when the codec arguments
    // have no known shape. Fills the job record, writes the script file, creates the output
    // folder and logs.
    std::string BuildConvertParameter(const std::string& FileName);
    // The same build, as the one value the batch, its progress, the output check and the batch
    // command take: BuildConvertParameter's command line with the row's output file, segment in
    // seconds (the length as the command line's "-t" asks for it) and kind of output.
    TConversionRow BuildRow(const std::string& FileName);

    // The start cell of the last row with that path (A-Z compared without case); re-applies the
    // selected custom profile for every matching row. Empty when no row matches.
    std::string GetSegmentStart(const std::string& FileName);
    // End minus start of the last matching row, as decimal text, not clamped; `current` when
    // no row matches. A row whose end is its duration (the source's end, in whole seconds cut)
    // counts one second more, so that the source is converted to its true end.
    std::string GetSegmentLength(const std::string& FileName, const std::string& current) const;
    // The output folder box's text with a trailing separator; the folder is created.
    std::string GetOutputFolder();

    // The script that names the source for the RealMedia encoder.
    static constexpr const char* kScriptName = "VideoFile.avs";

    TCommonLib& Lib() { return lib_; }
    ISourceList& SourceList() { return sourceList_; }

private:
    // The command line of BuildConvertParameter; fills the row's output file and segment.
    std::string BuildCommandLine(const std::string& FileName, TConversionRow& row);
    // The row's segment in seconds from the start and length texts of its command line.
    static void ReadSegment(const std::string& start, const std::string& length, TConversionRow& row);
    // Whether the row's end (in seconds) is its duration cell: the row ends with the source.
    bool EndsWithTheSource(int row, std::int64_t end) const;

    TCommonLib& lib_;
    ISourceList& sourceList_;
    ITextBox& edtOutputFolder_;
};
