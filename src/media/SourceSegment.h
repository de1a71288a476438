#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "media/SourceList.h"

// The cells of a source's row that a conversion reads, as the row holds them (hh:mm:ss).
struct TSourceCells {
    std::string Duration;  // the source's length, cut to whole seconds
    std::string Start;
    std::string End;
};

// The cells of the last row whose path equals `path` ignoring the case of A-Z; none when no
// row holds it.
std::optional<TSourceCells> FindSourceCells(const ISourceList& list, const std::string& path);
// The cells of row `row`.
TSourceCells RowCells(const ISourceList& list, int row);

// The segment a row marks, in seconds. This is where a segment's length is worked out, for the
// command line, the cut-length cell, the time left and the batch command alike.
struct TRowSegment {
    std::int64_t Start = 0;
    std::int64_t End = 0;
    std::int64_t Duration = 0;    // 0 when the duration cell is no time code
    bool EndsWithSource = false;  // the end is the duration cell's: the source's own end

    // End minus start, as the cut-length cell shows it; negative when the end comes first.
    std::int64_t Marked() const { return End - Start; }
    // The seconds a conversion asks for: the marked length, not clamped. The duration cell
    // holds the source's length cut to whole seconds, so a row that ends where the source ends
    // asks for one second more: the moments after its last whole second are converted too (the
    // encoder stops at the source's end), and a clip shorter than a second is converted at all.
    std::int64_t Length() const { return Marked() + (EndsWithSource ? 1 : 0); }
    // What of the length the source holds after the start, never below 0: the seconds an
    // encoder really writes when the duration is known.
    std::int64_t HeldLength() const;
};

// Reads the segment of a row. A start or end that does not split into three parts counts as
// 0 seconds; a part that is no integer throws ConvertError. A duration cell that is no time code
// says nothing of the end.
TRowSegment ReadRowSegment(const TSourceCells& cells);
