#pragma once

#include <string>

#include "conversion/CommonLib.h"
#include "conversion/ConversionRow.h"
#include "conversion/RowBuild.h"
#include "media/SourceList.h"
#include "profiles/QualityProfiles.h"
#include "storage/Controls.h"

// The driver object: fills and presets the selectors (through TQualityProfiles) and builds the
// window's rows: the selectors, the list and the output folder box read into one settings value
// and one source at the moment of the build (BuildRow, RowBuild.h).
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
    // The same build, as the one value the batch, its progress and the output check take:
    // BuildConvertParameter's command line with the row's output file, segment and pieces.
    // When the list holds the file, the custom profile selected in the options dialog is
    // applied to the selectors again first, so that they hold its values when they are read;
    // the segment comes from the last row that holds the file (A-Z compared without case).
    TConversionRow BuildRow(const std::string& FileName);

    // What the selectors and the output folder box hold, as one value.
    TConversionSettings CurrentSettings() const;

    TCommonLib& Lib() { return lib_; }
    ISourceList& SourceList() { return sourceList_; }

private:
    TCommonLib& lib_;
    ISourceList& sourceList_;
    ITextBox& edtOutputFolder_;
};
