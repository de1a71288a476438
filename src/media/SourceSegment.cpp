/*
 * Finds a source's row and turns its duration, start and end cells into a TRowSegment. Start and
 * end errors reach the caller, while a bad duration only leaves the duration unknown. HeldLength
 * then caps the requested seconds by what the source still holds after the start.
 */
#include "media/SourceSegment.h"

#include <algorithm>
#include <exception>

#include "media/TimeCode.h"

std::optional<TSourceCells> FindSourceCells(const ISourceList& list, const std::string& path) {
    const int row = FindLastRowByPath(list, path);
    if (row < 0) return std::nullopt;
    return RowCells(list, row);
}

TSourceCells RowCells(const ISourceList& list, int row) {
    return TSourceCells{list.Cell(row, colDuration), list.Cell(row, colStartTime),
                        list.Cell(row, colEndTime)};
}

std::int64_t TRowSegment::HeldLength() const {
    std::int64_t length = Length();
    // Example: start 100, end 125, duration 120 gives min(25, 20) = 20; with duration 0 only the
    // floor at 0 applies, and a start past the duration gives 0.
    if (Duration > 0) length = std::min(length, Duration - Start);
    return std::max<std::int64_t>(0, length);
}

TRowSegment ReadRowSegment(const TSourceCells& cells) {
    TRowSegment segment;
    ReadTimeCode(cells.Start, segment.Start);
    const bool endRead = ReadTimeCode(cells.End, segment.End);
    std::int64_t duration = 0;
    bool durationRead = false;
    try {
        durationRead = ReadTimeCode(cells.Duration, duration);
    } catch (const std::exception&) {
        durationRead = false;  // a duration cell that is no time code says nothing of the end
    }
    if (durationRead) segment.Duration = duration;
    // Duration "00:02:00" with end "00:02:00" sets the flag and so adds the extra second to
    // Length; an end or duration that failed to read never sets it.
    segment.EndsWithSource = endRead && durationRead && duration == segment.End;
    return segment;
}
