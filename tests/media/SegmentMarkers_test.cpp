/*
 * Checks TSegmentMarkers, which turns a row's start and end times into the widths of the left and
 * right strips of a 260-pixel segment bar and back again, writes the start, end and cut cells of
 * every selected row, and seeks the preview. FakeBar holds the two strip widths and counts
 * repaints, FakePreview records stops and seeks and can make seeks fail, and MemorySourceList and
 * CountingMessagePump stand in for the grid and the message loop. ShowSelectedFile places the
 * markers, and marker moves seek the preview only after that. ValidateEditedCells corrects typed
 * cells on its own, without reading the bar.
 */
#include "media/SegmentMarkers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/CountingMessagePump.h"
#include "fakes/MemorySourceList.h"
#include "storage/Errors.h"

namespace {

class FakeBar : public ISegmentBar {
public:
    // Both strips start at 1, the width placement gives to a start at 0 % and to an end at 100 %.
    int left = 1, right = 1;
    std::vector<int> barWidths;
    int leftSets = 0, rightSets = 0, endRepaints = 0;

    int LeftStripWidth() const override { return left; }
    void SetLeftStripWidth(int width) override { left = width, ++leftSets; }
    int RightStripWidth() const override { return right; }
    void SetRightStripWidth(int width) override { right = width, ++rightSets; }
    // Each recorded width shows that a handler set the bar, which the nudge test uses to tell
    // whether the start handler ran.
    void SetBarWidth(int width) override { barWidths.push_back(width); }
    void RepaintEndMarker() override { ++endRepaints; }
};

class FakePreview : public IPreview {
public:
    std::string file;
    bool active = false;
    bool failSeek = false;
    int stops = 0;
    std::vector<std::int64_t> seeks;

    std::string PreviewFile() const override { return file; }
    // Clears the loaded file and the active flag, so the stopped preview no longer matches any
    // row.
    void StopVideo() override {
        ++stops;
        file.clear();
        active = false;
    }
    bool IsActive() const override { return active; }
    // The position is recorded before failSeek throws, so tests also see the seeks that failed.
    void SetPlayPosition(std::int64_t ms) override {
        seeks.push_back(ms);
        if (failSeek) throw std::runtime_error("seek failed");
    }
};

class MediaSegmentMarkers : public ::testing::Test {
protected:
    MemorySourceList grid;
    FakeBar bar;
    FakePreview preview;
    CountingMessagePump pump;
    // Members are initialized in declaration order, so markers, which takes the four members
    // above, must stay declared after them.
    TSegmentMarkers markers{grid, bar, preview, pump};

    // One selected 100-second row with the markers placed for it.
    void PlacedHundredSeconds(const std::string& start = "00:00:00",
                              const std::string& end = "00:01:40") {
        grid.AddFile("/v/a.avi", "00:01:40", start, end, true);
        markers.ShowSelectedFile();
    }
};

TEST_F(MediaSegmentMarkers, PlacementWidthsRoundHalvesToEvenWithTolerances) {
    const struct {
        const char* dur;
        const char* st;
        const char* en;
        // w2 is the left (start) strip and w3 the right (end) strip, given before placement and
        // expected after it.
        int w2Before, w3Before, w2, w3;
    } cases[] = {
        {"00:01:40", "00:00:00", "00:01:40", 50, 50, 1, 1},
        {"00:01:40", "00:00:50", "00:00:50", 1, 1, 111, 111},
        {"00:13:20", "00:11:40", "00:11:40", 50, 50, 193, 29},  // 192.5 -> 192
        {"00:13:20", "00:01:40", "00:05:00", 50, 50, 29, 139},  // 27.5 -> 28, 82.5 -> 82
        {"00:13:20", "00:08:20", "00:08:20", 50, 50, 139, 83},  // 137.5 -> 138
        {"00:01:40", "00:00:00", "00:01:40", 2, 3, 2, 3},      // within 1 and 2: kept
        {"00:01:40", "00:00:00", "00:01:40", 3, 4, 1, 1},      // beyond: set
        {"00:01:40", "00:01:40", "00:01:40", 1, 1, 221, 1},
        {"100:00:00", "50:00:00", "100:00:00", 1, 50, 111, 1},
        {"00:01:40", "00:00:00", "00:01:41", 50, 50, 1, 0},   // 101 %: never a negative width
        {"00:00:00", "00:00:00", "00:00:00", 50, 50, 1, 221},  // no duration: no division
    };
    // The widths amount to left = 1 + start% × 2.2 and right = 1 + (100 − end%) × 2.2, with halves
    // rounded to even: for 800 s, a start of 700 s is 87.5 %, 192.5 rounds to 192, so left is 193.
    // Widths within 1 (left) or 2 (right) of the target are kept. An end at 101 % would give −1
    // but is held at 0, and a zero duration counts both times as 0 %.
    for (const auto& c : cases) {
        MemorySourceList g;
        g.AddFile("/v/a.avi", c.dur, c.st, c.en, true);
        FakeBar b;
        b.left = c.w2Before, b.right = c.w3Before;
        FakePreview p;
        // pump is the fixture's and is shared by every case; grid, bar and preview are new for
        // each.
        TSegmentMarkers m{g, b, p, pump};
        m.ShowSelectedFile();
        EXPECT_EQ(b.left, c.w2) << c.dur << " " << c.st << " " << c.en;
        EXPECT_EQ(b.right, c.w3) << c.dur << " " << c.st << " " << c.en;
        EXPECT_TRUE(m.MarkersPlaced);
        // Each placement sets the bar width to 260, once.
        EXPECT_EQ(b.barWidths, std::vector<int>{260});
    }
}

TEST_F(MediaSegmentMarkers, PlacementSkipsThePreviewsRowAndStopsForOthers) {
    grid.AddFile("/v/a.avi", "00:01:40", "00:00:50", "", true);
    preview.file = "/v/a.avi";
    preview.active = true;
    // The preview already shows this row's file and is active, so it is neither stopped nor placed
    // over, and the strips keep their widths.
    markers.ShowSelectedFile();
    EXPECT_EQ(preview.stops, 0);
    EXPECT_FALSE(markers.MarkersPlaced);
    EXPECT_EQ(bar.left, 1);

    preview.file = "/V/A.avi";  // exact text only
    // The case differs, so the preview counts as another file: it is stopped and the row is
    // placed, a start of 50 of 100 s giving width 111.
    markers.ShowSelectedFile();
    EXPECT_EQ(preview.stops, 1);
    EXPECT_TRUE(markers.MarkersPlaced);
    EXPECT_EQ(markers.DurationSeconds, 100);
    EXPECT_EQ(bar.left, 111);
}

TEST_F(MediaSegmentMarkers, PlacementReadsLenientlyAndReusesThePreviousRowsNumbers) {
    grid.AddFile("/v/a.avi", "00:03:20 ", "00:01:x40", "00:03:20", true);
    grid.AddFile("/v/b.avi", "", "00:01", "", true);  // fewer than three pieces everywhere
    // The duration's trailing space and the stray letter in the start still read as 200 and 100
    // seconds. The second row cannot be split into three pieces, so the first row's numbers stand:
    // left 111 for 50 %, right 1 for an end at 100 %.
    markers.ShowSelectedFile();
    EXPECT_EQ(markers.DurationSeconds, 200);
    EXPECT_EQ(bar.left, 111);  // 100 of 200 seconds, from the first row
    EXPECT_EQ(bar.right, 1);
    grid.rows[0].cells[colStartTime] = "00:.:00";
    // A piece that is only a dot is not read leniently, and the ConvertError leaves
    // ShowSelectedFile.
    EXPECT_THROW(markers.ShowSelectedFile(), ConvertError);
}

TEST_F(MediaSegmentMarkers, StartMarkerAtMiddleGivesHalfTheDuration) {
    PlacedHundredSeconds();
    preview.file = "/v/other.avi";
    preview.active = true;
    bar.left = 111;
    // Width 111 reads back as (111 − 3) × 121 div 260 = 50 %, which is 50 s; the cut is 100 − 50.
    // The preview shows another file but is active and the markers are placed, so it seeks to
    // 50000 ms, with one refresh and one pump call.
    markers.SetStartTimeAndPlay();
    EXPECT_EQ(grid.Cell(0, colStartTime), "00:00:50");
    EXPECT_EQ(grid.Cell(0, colCutTime), "00:00:50");
    EXPECT_EQ(markers.PlayStartSeconds, 50);
    EXPECT_EQ(preview.seeks, std::vector<std::int64_t>{50000});
    EXPECT_EQ(grid.refreshCalls, 1);
    EXPECT_EQ(pump.calls, 1);
}

TEST_F(MediaSegmentMarkers, StartMarkerSeekOnlyWhenPlacedAndActiveAndIgnoresErrors) {
    PlacedHundredSeconds();
    bar.left = 111;
    markers.SetStartTimeAndPlay();  // nothing loaded
    EXPECT_TRUE(preview.seeks.empty());

    preview.active = true;
    preview.failSeek = true;
    bar.left = 46;
    // The failing seek is swallowed here, and the start cell is still written: width 46 gives 20
    // %, so 20 s.
    EXPECT_NO_THROW(markers.SetStartTimeAndPlay());
    EXPECT_EQ(grid.Cell(0, colStartTime), "00:00:20");

    // Without placed markers no seek is tried, even while the preview is active.
    markers.MarkersPlaced = false;
    preview.seeks.clear();
    markers.SetStartTimeAndPlay();
    EXPECT_TRUE(preview.seeks.empty());
}

TEST_F(MediaSegmentMarkers, EndMarkerFullyRightGivesHundredAndOnePercent) {
    PlacedHundredSeconds("00:00:00", "00:00:30");
    bar.right = 1;
    // Width 1 reads as 101 %, so the end, StopAtTime and the cut (101 − 0) all become 101 s, and
    // the end marker is repainted once.
    markers.Splitter2Moved();
    EXPECT_EQ(grid.Cell(0, colEndTime), "00:01:41");
    EXPECT_EQ(markers.StopAtTime, "00:01:41");
    EXPECT_EQ(grid.Cell(0, colCutTime), "00:01:41");
    EXPECT_EQ(bar.endRepaints, 1);

    bar.right = 111;
    markers.Splitter2Moved();
    EXPECT_EQ(grid.Cell(0, colEndTime), "00:00:50");
}

TEST_F(MediaSegmentMarkers, DraggingStartToTwentySecondsLeavesCutOfForty) {
    PlacedHundredSeconds("00:00:10", "00:01:00");
    bar.left = 46;  // ((46 - 3) * 121) div 260 = 20 percent
    markers.SetStartTimeAndPlay();
    EXPECT_EQ(grid.Cell(0, colStartTime), "00:00:20");
    // The cut is the unchanged end of 60 s minus the new start of 20 s.
    EXPECT_EQ(grid.Cell(0, colCutTime), "00:00:40");
}

TEST_F(MediaSegmentMarkers, TwoSelectedRowsGetTheSameBoundFromThePlacedDuration) {
    grid.AddFile("/v/a.avi", "00:01:40", "00:00:00", "", true);
    grid.AddFile("/v/b.avi", "00:10:00", "00:00:00", "", false);
    // Only a is selected while placing, so DurationSeconds is 100. b, selected afterwards, gets
    // the same 50 s worked out from that duration, not from its own 600 s.
    markers.ShowSelectedFile();
    grid.rows[1].selected = true;
    bar.left = 111;
    markers.SetStartTimeAndPlay();
    EXPECT_EQ(grid.Cell(0, colStartTime), "00:00:50");
    EXPECT_EQ(grid.Cell(1, colStartTime), "00:00:50");
    // b's end is empty, so its cut counts from its own 600 s: 600 − 50 = 550 s, 00:09:10.
    EXPECT_EQ(grid.Cell(1, colCutTime), "00:09:10");
    bar.right = 111;
    markers.Splitter2Moved();
    EXPECT_EQ(grid.Cell(0, colEndTime), "00:00:50");
    EXPECT_EQ(grid.Cell(1, colEndTime), "00:00:50");
    // Four refreshes here, against one for a single row and a single move in the start-marker
    // test.
    EXPECT_EQ(grid.refreshCalls, 4);
}

TEST_F(MediaSegmentMarkers, MarkersCloserThanTwentyStepBackOnePixel) {
    PlacedHundredSeconds("00:00:50", "00:00:50");  // edge to edge: 111 and 111
    ASSERT_EQ(markers.EndMarkerLeft() - markers.StartMarkerLeft(), 19);
    // The markers are fewer than 20 apart, so the start strip steps back one pixel before it is
    // read.
    markers.SetStartTimeAndPlay();
    EXPECT_EQ(bar.left, 110);
    markers.Splitter2Moved();  // now 20 apart: no step
    EXPECT_EQ(bar.right, 111);

    bar.left = 1, bar.right = 221;  // both at the left end
    markers.SetStartTimeAndPlay();
    // Stepping back from 1 gives 0, and (0 − 3) × 121 div 260 truncates to −1 %.
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(markers.PlayStartSeconds, 0);  // -1 percent is no start
    EXPECT_EQ(grid.Cell(0, colStartTime), "00:00:00");
}

TEST_F(MediaSegmentMarkers, NudgeStepsAndConditions) {
    // Ctrl steps 1 pixel and shift 10; any other left press steps 5, including ctrl with shift or
    // alt and shift with the right button held. A press without the left button moves nothing.
    const MouseState left{.leftButton = true};
    const MouseState ctrl{.leftButton = true, .ctrl = true};
    const MouseState ctrlDouble{.leftButton = true, .ctrl = true, .doubleClick = true};
    const MouseState shift{.leftButton = true, .shift = true};
    const MouseState shiftDouble{.leftButton = true, .shift = true, .doubleClick = true};
    const MouseState ctrlShift{.leftButton = true, .ctrl = true, .shift = true};
    const MouseState ctrlAlt{.leftButton = true, .ctrl = true, .alt = true};
    const MouseState shiftWithRight{.leftButton = true, .rightButton = true, .shift = true};
    const MouseState right{.rightButton = true};
    const MouseState rightCtrl{.rightButton = true, .ctrl = true};
    // A press on the start strip (panel 2) or the end strip (panel 3) of a 100-second row; playStart is
    // the start in seconds after a start marker that moved (-1: not checked).
    enum class Strip { Start, End };
    // A strip shrinks only if it stays at least 1 wide: 6 − 5 and 2 − 1 move, 5 − 5 and 3 − 5 do
    // not. The two strips must also leave at least 45 of the 260 pixels: 100 + 115 leaves 45 and
    // moves, 100 + 116 leaves 44 and does not. playStart follows the start formula: 95 gives 92 ×
    // 121 div 260 = 42.
    const struct {
        const char* label;
        Strip strip;
        MouseState mouse;
        int w2, w3, w2After, w3After;
        std::int64_t playStart;
    } cases[] = {
        {"ctrl", Strip::Start, ctrl, 100, 50, 99, 50, 44},
        {"ctrl double", Strip::Start, ctrlDouble, 100, 50, 99, 50, 44},
        {"shift", Strip::Start, shift, 100, 50, 90, 50, 40},
        {"shift double", Strip::Start, shiftDouble, 100, 50, 90, 50, 40},
        {"plain", Strip::Start, left, 100, 50, 95, 50, 42},
        {"ctrl+shift", Strip::Start, ctrlShift, 100, 50, 95, 50, 42},
        {"ctrl+alt", Strip::Start, ctrlAlt, 100, 50, 95, 50, 42},
        {"shift with right held", Strip::Start, shiftWithRight, 100, 50, 95, 50, 42},
        {"right button", Strip::Start, right, 100, 50, 100, 50, -1},
        {"right button ctrl", Strip::Start, rightCtrl, 100, 50, 100, 50, -1},
        {"strip of 3, plain", Strip::Start, left, 3, 50, 3, 50, -1},
        {"strip equal to the step", Strip::Start, left, 5, 50, 5, 50, -1},
        {"strip of 6, plain", Strip::Start, left, 6, 50, 1, 50, 0},
        {"strip of 2, ctrl", Strip::Start, ctrl, 2, 50, 1, 50, 0},
        {"45 rule exceeded", Strip::Start, left, 100, 116, 100, 116, -1},
        {"45 rule met exactly", Strip::Start, left, 100, 115, 95, 115, 42},
        {"ctrl", Strip::End, ctrl, 50, 100, 50, 99, -1},
        {"shift", Strip::End, shift, 50, 100, 50, 90, -1},
        {"plain", Strip::End, left, 50, 100, 50, 95, -1},
        {"right button", Strip::End, right, 50, 100, 50, 100, -1},
        {"strip of 3, plain", Strip::End, left, 50, 3, 50, 3, -1},
        {"45 rule exceeded", Strip::End, left, 116, 100, 116, 100, -1},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.strip == Strip::Start ? "start strip, " : "end strip, ") + c.label;
        MemorySourceList g;
        g.AddFile("/v/a.avi", "00:01:40", "00:00:00", "", true);
        FakeBar b;
        b.left = c.w2, b.right = c.w3;
        FakePreview p;
        TSegmentMarkers m{g, b, p, pump};
        // The duration is set directly instead of placing, so no bar width is recorded until the
        // start handler runs.
        m.DurationSeconds = 100;
        if (c.strip == Strip::Start)
            m.Panel2MouseDown(c.mouse);
        else
            m.Panel3MouseDown(c.mouse);
        EXPECT_EQ(b.left, c.w2After) << label;
        EXPECT_EQ(b.right, c.w3After) << label;
        if (c.strip == Strip::Start) {
            const bool moved = c.w2After != c.w2;
            // The start handler is known to have run by its SetBarWidth, and the end handler by
            // its repaint.
            EXPECT_EQ(b.barWidths.size(), moved ? 1u : 0u) << label << ": start handler ran";
            if (moved) {
                EXPECT_EQ(m.PlayStartSeconds, c.playStart) << label;
            }
        } else {
            EXPECT_EQ(b.endRepaints, c.w3After != c.w3 ? 1 : 0) << label << ": end handler ran";
        }
    }
}

TEST_F(MediaSegmentMarkers, ResetSetsBothStripsToTwo) {
    bar.left = 80, bar.right = 40;
    markers.ResetMarkers();
    EXPECT_EQ(bar.left, 2);
    EXPECT_EQ(bar.right, 2);
}

TEST_F(MediaSegmentMarkers, ValidationCorrectsTheEditedCells) {
    const struct {
        const char* label;
        const char* dur;
        const char* st;
        const char* en;
        const char* stAfter;
        const char* enAfter;
        const char* cut;
    } cases[] = {
        {"ordinary", "00:01:40", "00:00:10", "00:01:00", "00:00:10", "00:01:00", "00:00:50"},
        {"start after end", "00:01:40", "00:00:50", "00:00:30", "00:00:50", "00:00:50",
         "00:00:00"},
        {"end beyond duration", "00:01:40", "00:00:10", "00:02:00", "00:00:10", "00:01:40",
         "00:01:30"},
        {"start beyond duration", "00:01:40", "00:02:00", "00:01:40", "00:01:40", "00:01:40",
         "00:00:00"},
        // The end follows the start cut back to the duration, not the start as typed.
        {"start beyond duration and end", "00:01:40", "00:02:00", "00:01:00", "00:01:40",
         "00:01:40", "00:00:00"},
        {"empty start", "00:01:40", "", "00:01:00", "00:00:00", "00:01:00", "00:01:00"},
        {"empty end", "00:01:40", "00:00:10", "", "00:00:10", "00:01:40", "00:01:30"},
        {"both empty", "00:01:40", "", "", "00:00:00", "00:01:40", "00:01:40"},
        {"single digits", "00:01:40", "0:0:5", "0:1:5", "0:0:5", "0:1:5", "00:01:00"},
        {"100-hour row", "150:00:00", "100:00:00", "150:00:00", "100:00:00", "150:00:00",
         "50:00:00"},
        {"100-hour start after end", "150:00:00", "149:00:00", "120:00:00", "149:00:00",
         "149:00:00", "00:00:00"},
        {"100-hour start beyond duration", "100:00:00", "123:04:05", "100:00:00", "100:00:00",
         "100:00:00", "00:00:00"},
    };
    // A start after the end raises the end to the start and makes the cut 0. Times past the
    // duration are cut back to it. An empty start counts as 0 and an empty end as the duration.
    // Cells that need no change keep their typed form, as 0:0:5 does, while the cut is written as
    // 00:01:00.
    for (const auto& c : cases) {
        MemorySourceList g;
        g.AddFile("/v/a.avi", c.dur, c.st, c.en, true);
        g.AddFile("/v/b.avi", c.dur, c.st, c.en, false);  // not selected: untouched
        // b's cells before validation, to check that only selected rows change.
        const MemorySourceList::Cells unselected = g.rows[1].cells;
        FakePreview p;
        TSegmentMarkers m{g, bar, p, pump};
        m.ValidateEditedCells();
        EXPECT_EQ(g.Cell(0, colStartTime), c.stAfter) << c.label;
        EXPECT_EQ(g.Cell(0, colEndTime), c.enAfter) << c.label;
        EXPECT_EQ(g.Cell(0, colCutTime), c.cut) << c.label;
        EXPECT_EQ(g.rows[1].cells, unselected) << c.label;
    }
}

TEST_F(MediaSegmentMarkers, ValidationOfAMalformedCellRaisesAConversionError) {
    // Stricter than placement, which passed over "00:01": a letter in a piece, two pieces, four
    // pieces or trailing text each throw.
    for (const char* bad : {"00:0a:00", "00:10", "1:2:3:4", "00:00:00x"}) {
        MemorySourceList g;
        g.AddFile("/v/a.avi", "00:01:40", bad, "00:01:00", true);
        FakePreview p;
        TSegmentMarkers m{g, bar, p, pump};
        EXPECT_THROW(m.ValidateEditedCells(), ConvertError) << bad;
    }
}

TEST_F(MediaSegmentMarkers, ValidationSeeksToTheCorrectedStartAndFinishesRowsOnSeekFailure) {
    grid.AddFile("/v/a.avi", "00:01:40", "00:02:00", "00:01:40", true);
    grid.AddFile("/v/b.avi", "00:01:40", "00:00:10", "00:03:00", true);
    markers.ValidateEditedCells();  // markers never placed: no seek
    EXPECT_TRUE(preview.seeks.empty());

    markers.MarkersPlaced = true;
    preview.active = true;
    // The first call has already corrected these cells, so they are made out of range again.
    grid.rows[0].cells[colStartTime] = "00:02:00";
    grid.rows[1].cells[colEndTime] = "00:03:00";
    preview.failSeek = true;
    // The first row's seek throws, yet the second row is still corrected and sought, and the error
    // comes out only afterwards; each seek goes to that row's corrected start: 100 s, cut back
    // from 120 s, then 10 s.
    EXPECT_THROW(markers.ValidateEditedCells(), std::runtime_error);
    EXPECT_EQ(preview.seeks, (std::vector<std::int64_t>{100000, 10000}));
    EXPECT_EQ(grid.Cell(0, colStartTime), "00:01:40");
    EXPECT_EQ(grid.Cell(0, colCutTime), "00:00:00");
    EXPECT_EQ(grid.Cell(1, colEndTime), "00:01:40");
    EXPECT_EQ(grid.Cell(1, colCutTime), "00:01:30");
}

TEST_F(MediaSegmentMarkers, CommittingTheStartCellDropsTheFocusThenValidates) {
    grid.AddFile("/v/a.avi", "00:01:40", "", "00:01:00", true);
    grid.AddFile("/v/b.avi", "00:01:40", "00:00:10", "00:01:00", false);
    grid.focused = 0;
    // The focused row is selected, so its focus drops to −1, and validation then fills the empty
    // start with 00:00:00.
    markers.CommitStartCell();
    EXPECT_EQ(grid.FocusedRow(), -1);
    EXPECT_EQ(grid.Cell(0, colStartTime), "00:00:00");
    EXPECT_EQ(grid.Cell(0, colCutTime), "00:01:00");

    grid.focused = 1;  // a focused row that is not selected keeps the focus
    markers.CommitStartCell();
    EXPECT_EQ(grid.FocusedRow(), 1);
}

TEST(MediaGetCutLength, LastMatchIgnoringCaseWins) {
    MemorySourceList grid;
    // GetCutLength gives end minus start for the last row whose file matches, ignoring case, and 0
    // when no row matches.
    EXPECT_EQ(GetCutLength(grid, "/v/a.avi"), 0);
    grid.AddFile("/v/a.avi", "00:10:00", "00:00:10", "00:01:00");
    grid.AddFile("/v/other.avi", "00:10:00", "00:00:00", "00:05:00");
    EXPECT_EQ(GetCutLength(grid, "/V/A.AVI"), 50);
    grid.AddFile("/V/A.avi", "00:10:00", "00:02:00", "00:01:00");
    // The later /V/A.avi row wins: 60 − 120 = −60, and the negative result is returned as is.
    EXPECT_EQ(GetCutLength(grid, "/v/a.avi"), -60);
    EXPECT_EQ(GetCutLength(grid, "/v/missing.avi"), 0);
    // A later matching cell that does not split into three keeps the value read before.
    grid.AddFile("/v/a.avi", "00:10:00", "00:01", "01:00:00");
    // The start stays 120 s from the row before, and the end becomes 3600 s.
    EXPECT_EQ(GetCutLength(grid, "/v/a.avi"), 3600 - 120);
    grid.AddFile("/v/a.avi", "00:10:00", "00:0x:00", "01:00:00");
    // A letter inside a piece throws instead.
    EXPECT_THROW(GetCutLength(grid, "/v/a.avi"), ConvertError);
}

}  // namespace
