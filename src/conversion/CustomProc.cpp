/*
 * Builds the window's rows from the selectors, the output folder box and the source list, and
 * keeps each build's pieces in the shared job record.
 */
#include "conversion/CustomProc.h"

TCustomProc::TCustomProc(TSelectors selectors, TProfileFiles& profiles, TCommonLib& lib,
                         ISourceList& sourceList, ITextBox& edtOutputFolder)
    : TQualityProfiles(selectors, profiles),
      lib_(lib),
      sourceList_(sourceList),
      edtOutputFolder_(edtOutputFolder) {}

TConversionSettings TCustomProc::CurrentSettings() const {
    TConversionSettings settings = SelectedSettings();
    settings.OutputFolder = edtOutputFolder_.Text();
    return settings;
}

std::string TCustomProc::BuildConvertParameter(const std::string& FileName) {
    return BuildRow(FileName).CommandLine;
}

TConversionRow TCustomProc::BuildRow(const std::string& FileName) {
    const TConversionSource source{FileName, FindSourceCells(sourceList_, FileName)};
    // Must run before CurrentSettings below, which reads the selectors this rewrites.
    if (source.Cells) ApplyCustomProfile();
    TConversionRow row = ::BuildRow(CurrentSettings(), source, lib_);
    // Every call overwrites the job record, whatever the row holds.
    lib_.ConvertParam = row.Param;
    return row;
}
