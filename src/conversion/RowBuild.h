#pragma once

#include <optional>
#include <string>

#include "conversion/CommonLib.h"
#include "conversion/ConversionRow.h"
#include "media/SourceSegment.h"
#include "profiles/ConversionSettings.h"

// The script that names the source for the RealMedia encoder, in the program folder.
inline constexpr const char* kScriptName = "VideoFile.avs";

// One source of a conversion: its file, and the cells of the list's row for it. A file that no
// row holds has none and is converted whole.
struct TConversionSource {
    std::string Path;
    std::optional<TSourceCells> Cells;
};

// The cells a row is converted with: the source's, with the settings' segment start and end in
// place of its own where they are given; none for a source without cells.
std::optional<TSourceCells> SegmentCells(const TConversionSettings& settings,
                                         const TConversionSource& source);
// The segment's length in seconds as the row's build asks for it; negative for none (the file
// converted whole). Throws ConvertError for a start or end cell that is no time code.
double RowLength(const TConversionSettings& settings, const TConversionSource& source);

// The output folder as chosen, with a trailing separator; the folder is made and the log says
// "Output directory " + folder, or "Output directory error. ->" + folder when that fails.
std::string GetOutputFolder(const std::string& chosen, TCommonLib& lib);

// Builds one row's conversion from the settings and one source: the pieces of the encoder's
// command line and the line joined from them in the shape its codec arguments ask for, the
// encoder (ravc through the rewritten script for RealMedia sources, favc otherwise), the output
// file with a name not yet taken in the output folder, and the segment. The command line is
// empty when the codec arguments have no known shape. Writes the script, makes the output
// folder and logs. Throws ConvertError for a segment cell that is no time code, before anything
// is written.
TConversionRow BuildRow(const TConversionSettings& settings, const TConversionSource& source,
                        TCommonLib& lib);
