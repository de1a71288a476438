// The segment markers in the real window: drags by the mouse that follow it live within the
// 1-pixel limits, the bounds they write for the selected rows, the nudges by clicks on the outer
// strips, the markers' painting, and the Start Time and End Time editors with the validation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <string>
#include <vector>

#include "MarkerDrag.h"
#include "TestProgramFolder.h"
#include "app/FrmMainForm.h"
#include "app/SegmentBar.h"
#include "fakes/MediaCache.h"
#include "fakes/TempFolder.h"

namespace {

// Starts the program with a fresh program folder for each test. The helpers read the strip widths
// that stand for the marker positions, and they fill grid rows directly, without probing any file.
class AppMarkers : public ::testing::Test {
protected:
    // A 100-second clip, made once per build (fakes/MediaCache.h): few, tiny frames.
    static void SetUpTestSuite() {
        // Kept on the heap behind a static pointer, so the clip made once serves every test of the
        // suite; TearDownTestSuite deletes it and resets the pointer.
        clips = new TempFolder;
        // 100 seconds at 2 frames per second and 64 × 48 pixels, so the duration cell reads
        // 00:01:40 while the file stays small.
        media_cache::CopyTo(
            media_cache::Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=2:duration=100 -c:v mpeg4", ".mp4"),
            *clips / "hundred seconds.mp4");
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(test.Start()); }

    TFrmMainForm& Main() { return test.Main(); }
    TSourceGrid& Grid() { return Main().dxTreeSourceFileInfo(); }
    // Panel2 is the strip left of the start marker; a width of 1 pixel is the marker fully left,
    // at 0 percent.
    int LeftStrip() { return Main().Panel2->width(); }
    // Panel3 is the strip right of the end marker; a width of 1 pixel is the marker fully right.
    int RightStrip() { return Main().Panel3->width(); }
    std::string Cell(int row, int column) { return Grid().Cell(row, column); }

    int AddRow(const std::string& path, const std::string& duration, const std::string& start,
               const std::string& end) {
        const int row = Grid().AppendRow();
        // Columns in order: check state, path, size, duration, start, end, and an empty cut cell.
        // The empty cut lets the tests tell a row the program recomputed from a row it left alone.
        const std::string cells[kSourceColumnCount] = {kChecked, path, "1 MB", duration, start, end, ""};
        for (int column = 0; column < kSourceColumnCount; ++column) Grid().SetCell(row, column, cells[column]);
        return row;
    }

    QPoint CellCentre(int row, int column) {
        QTreeView& view = Grid().View();
        return view.visualRect(view.model()->index(row, column)).center();
    }
    // A click on a cell of the grid, as the user makes it.
    void ClickCell(int row, int column, Qt::KeyboardModifiers modifiers = {}) {
        // Clicks through the viewport at the cell's centre, so selection and editor opening go the
        // way a real click makes them go.
        QTest::mouseClick(Grid().View().viewport(), Qt::LeftButton, modifiers, CellCentre(row, column));
    }

    static TempFolder* clips;
    TestProgramFolder folder;
    TestProgram test{folder};
};

TempFolder* AppMarkers::clips = nullptr;

TEST_F(AppMarkers, DragsFollowTheMouseLiveAndGiveWholePercentsOfTheDuration) {
    Main().AddFiles({*clips / "hundred seconds.mp4"});
    ASSERT_EQ(Cell(0, colDuration), "00:01:40");
    ASSERT_EQ(LeftStrip(), 1);
    ASSERT_EQ(RightStrip(), 1);

    // Live: while the button is still held, the strip and the cells have followed.
    QWidget* start = Main().Splitter1;
    // The grip is kept in global coordinates because the marker moves under the mouse; each move
    // is mapped back into the marker's current position.
    const QPoint grip = start->mapToGlobal(QPoint(9, 9));
    QTest::mousePress(start, Qt::LeftButton, {}, QPoint(9, 9));
    // One pixel per move for 30 moves: the strip grows from 1 to 31 pixels before the button is
    // released.
    for (int moved = 1; moved <= 30; ++moved)
        QTest::mouseMove(start, start->mapFromGlobal(grip + QPoint(moved, 0)));
    EXPECT_EQ(LeftStrip(), 31);
    EXPECT_EQ(start->x(), 31);
    // (31 - 3) × 121 = 3388, and 3388 div 260 = 13, so 13 percent of 100 s.
    EXPECT_EQ(Cell(0, colStartTime), "00:00:13");  // ((31 - 3) × 121) div 260 = 13 percent
    for (int moved = 31; moved <= 110; ++moved)
        QTest::mouseMove(start, start->mapFromGlobal(grip + QPoint(moved, 0)));
    QTest::mouseRelease(start, Qt::LeftButton, {}, start->mapFromGlobal(grip + QPoint(110, 0)));
    // 110 pixels more give a 111-pixel strip: (108 × 121) div 260 = 50 percent, which is 50 s, and
    // the cut is 100 - 50 = 50 s.
    EXPECT_EQ(LeftStrip(), 111);
    EXPECT_EQ(Cell(0, colStartTime), "00:00:50");
    EXPECT_EQ(Cell(0, colCutTime), "00:00:50");
    EXPECT_EQ(Main().SegmentMarkers().PlayStartSeconds, 50);

    // The end marker fully right is 101 percent.
    DragMarker(Main().Splitter2, -40);
    EXPECT_EQ(RightStrip(), 41);
    // Dragging 200 pixels right stops at the 1-pixel limit. That reads as 101 percent, which is
    // 1:41, so the cut becomes 101 - 50 = 51 s.
    DragMarker(Main().Splitter2, 200);
    EXPECT_EQ(RightStrip(), 1);
    EXPECT_EQ(Cell(0, colEndTime), "00:01:41");
    EXPECT_EQ(Main().SegmentMarkers().StopAtTime, "00:01:41");
    EXPECT_EQ(Cell(0, colCutTime), "00:00:51");

    // Neither outer strip nor the segment gets narrower than 1 pixel.
    DragMarker(Main().Splitter1, -300);
    // Dragging 300 pixels left clamps the strip at 1 pixel and the start at 0 s.
    EXPECT_EQ(LeftStrip(), 1);
    EXPECT_EQ(Cell(0, colStartTime), "00:00:00");
    // Dragging far right stops where the segment Panel4 keeps 1 pixel, which is a 220-pixel strip:
    // (217 × 121) div 260 = 100 percent, 1:40.
    DragMarker(Main().Splitter1, 400);
    EXPECT_EQ(Main().Panel4->width(), 1);
    EXPECT_EQ(LeftStrip(), 220);
    EXPECT_EQ(Cell(0, colStartTime), "00:01:40");
    // With the segment already at 1 pixel, the end marker cannot move left at all, and the bar
    // Panel1 stays 260 pixels wide.
    DragMarker(Main().Splitter2, -50);
    EXPECT_EQ(RightStrip(), 1);
    EXPECT_EQ(Main().Panel4->width(), 1);
    EXPECT_EQ(Main().Panel1->width(), 260);
    EXPECT_TRUE(test.boxes.Shown.empty());
}

// Selecting two rows places the markers for each row in turn. The 10-second row, selected last,
// sets the duration the percents apply to.
TEST_F(AppMarkers, TwoSelectedRowsGetTheSameBoundFromTheDurationTheMarkersWerePlacedFor) {
    AddRow("/clips/long.mp4", "00:01:40", "00:00:00", "00:01:40");
    AddRow("/clips/short.mp4", "00:00:10", "00:00:00", "00:00:10");
    AddRow("/clips/other.mp4", "00:00:20", "00:00:00", "00:00:20");
    ClickCell(0, colFileName);
    ClickCell(1, colFileName, Qt::ControlModifier);
    ASSERT_TRUE(Grid().IsSelected(0));
    ASSERT_TRUE(Grid().IsSelected(1));
    ASSERT_FALSE(Grid().IsSelected(2));
    // Placed for each selected row in turn: the last one's duration stands.
    EXPECT_EQ(Main().SegmentMarkers().DurationSeconds, 10);

    // 50 percent of 10 s is 5 s, written as the same start to both selected rows. The 100-second
    // row therefore gets a 95-second cut, and the unselected row keeps its start of 0.
    DragMarker(Main().Splitter1, 110);
    EXPECT_EQ(Cell(0, colStartTime), "00:00:05");
    EXPECT_EQ(Cell(1, colStartTime), "00:00:05");
    EXPECT_EQ(Cell(0, colCutTime), "00:01:35");
    EXPECT_EQ(Cell(1, colCutTime), "00:00:05");
    EXPECT_EQ(Cell(2, colStartTime), "00:00:00");

    // 110 pixels left give 5 s as the end of both selected rows; row 2 is left untouched.
    DragMarker(Main().Splitter2, -110);
    EXPECT_EQ(Cell(0, colEndTime), "00:00:05");
    EXPECT_EQ(Cell(1, colEndTime), "00:00:05");
    EXPECT_EQ(Cell(2, colEndTime), "00:00:20");

    // The end marker's time stays when another row is selected.
    ClickCell(2, colFileName);
    // Selecting the 20-second row does not recompute the end marker's time from the new duration.
    EXPECT_EQ(Main().SegmentMarkers().StopAtTime, "00:00:05");
}

// A left click on an outer strip narrows that strip by 5 pixels, by 10 with Shift and by 1 with
// Ctrl alone. Ctrl with Shift or with Alt acts like a plain click, and a Ctrl double-click moves
// the marker only once. The right button and clicks on the segment do nothing.
TEST_F(AppMarkers, AClickOnAnOuterStripNudgesItsMarkerByTheModifiersStep) {
    AddRow("/clips/whole.mp4", "00:01:40", "00:00:00", "00:01:40");
    AddRow("/clips/middle.mp4", "00:01:40", "00:00:25", "00:01:15");
    AddRow("/clips/near-start.mp4", "00:01:40", "00:00:01", "00:01:40");

    enum Strip { Left, Middle, Right };
    struct Case {
        const char* label;
        int row;
        Strip strip;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool doubleClick;
        int left, right;         // strip widths after the click
        const char *start, *end;  // cells after the click
    };
    const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // A 5-pixel step on the 3-pixel strip would take it below 1 pixel, so the strip keeps its 3
    // pixels. A 1-pixel strip ignores even the Ctrl step.
    const Case cases[] = {
        {"plain", 1, Left, Qt::LeftButton, none, false, 51, 56, "00:00:22", "00:01:15"},
        {"shift", 1, Left, Qt::LeftButton, shift, false, 46, 56, "00:00:20", "00:01:15"},
        {"ctrl", 1, Left, Qt::LeftButton, ctrl, false, 55, 56, "00:00:24", "00:01:15"},
        {"ctrl, double-click", 1, Left, Qt::LeftButton, ctrl, true, 55, 56, "00:00:24", "00:01:15"},
        {"ctrl and shift", 1, Left, Qt::LeftButton, ctrl | shift, false, 51, 56, "00:00:22", "00:01:15"},
        {"ctrl and alt", 1, Left, Qt::LeftButton, ctrl | Qt::AltModifier, false, 51, 56, "00:00:22", "00:01:15"},
        {"right button", 1, Left, Qt::RightButton, ctrl, false, 56, 56, "00:00:25", "00:01:15"},
        {"right strip, plain", 1, Right, Qt::LeftButton, none, false, 56, 51, "00:00:25", "00:01:18"},
        {"right strip, shift", 1, Right, Qt::LeftButton, shift, false, 56, 46, "00:00:25", "00:01:20"},
        {"right strip, ctrl", 1, Right, Qt::LeftButton, ctrl, false, 56, 55, "00:00:25", "00:01:16"},
        {"the segment", 1, Middle, Qt::LeftButton, none, false, 56, 56, "00:00:25", "00:01:15"},
        {"a 3-pixel strip, plain", 2, Left, Qt::LeftButton, none, false, 3, 1, "00:00:01", "00:01:40"},
        {"a 1-pixel strip, ctrl", 0, Right, Qt::LeftButton, ctrl, false, 1, 1, "00:00:00", "00:01:40"},
    };
    // Each case adds a fourth full-length row and restores row 1's cells, then selects row 3 and
    // the case's row, so the markers are placed again from the far ends. Deleting row 3 afterwards
    // leaves rows 0 to 2 as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh cells, and markers placed for them from the far ends.
        AddRow("/clips/reset.mp4", "00:01:40", "00:00:00", "00:01:40");
        Grid().SetCell(1, colStartTime, "00:00:25");
        Grid().SetCell(1, colEndTime, "00:01:15");
        ClickCell(3, colFileName);
        ClickCell(c.row, colFileName);
        Grid().DeleteRow(3);
        // Start cells of 25 s, 1 s and 0 s put the left strip at 56, 3 and 1 pixels.
        ASSERT_EQ(LeftStrip(), c.row == 1 ? 56 : c.row == 2 ? 3 : 1);
        QWidget* strip = c.strip == Left ? Main().Panel2 : c.strip == Right ? Main().Panel3 : Main().Panel4;
        const QPoint inside(strip->width() / 2, 9);
        // A release follows the double-click, and the expected widths show the pair moves the
        // marker once, by the Ctrl step.
        if (c.doubleClick) {
            QTest::mouseDClick(strip, c.button, c.modifiers, inside);
            QTest::mouseRelease(strip, c.button, c.modifiers, inside);
        } else {
            QTest::mouseClick(strip, c.button, c.modifiers, inside);
        }
        EXPECT_EQ(LeftStrip(), c.left);
        EXPECT_EQ(RightStrip(), c.right);
        EXPECT_EQ(Cell(c.row, colStartTime), c.start);
        EXPECT_EQ(Cell(c.row, colEndTime), c.end);
    }
}

TEST_F(AppMarkers, TheBarOfADisabledWindowTakesNoClickOrDrag) {
    // A batch keeps the window disabled: the rows still to convert keep their segments.
    AddRow("/clips/one.mp4", "00:01:40", "00:00:25", "00:01:15");
    ClickCell(0, colFileName);
    ASSERT_EQ(LeftStrip(), 56);
    ASSERT_EQ(RightStrip(), 56);
    // Disabling the main window disables the bar inside it. Neither the clicks and double-clicks
    // on both strips nor the 30-pixel drags change anything.
    Main().setEnabled(false);
    for (QWidget* strip : {static_cast<QWidget*>(Main().Panel2), static_cast<QWidget*>(Main().Panel3)}) {
        SCOPED_TRACE(strip->objectName().toStdString());
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, 9));
        QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, 9));
    }
    DragMarker(Main().Splitter1, 30);
    DragMarker(Main().Splitter2, -30);
    Main().setEnabled(true);
    EXPECT_EQ(LeftStrip(), 56);
    EXPECT_EQ(RightStrip(), 56);
    EXPECT_EQ(Cell(0, colStartTime), "00:00:25");
    EXPECT_EQ(Cell(0, colEndTime), "00:01:15");
}

TEST_F(AppMarkers, TheMarkersPaintTheirGlyphsWithBlackInTheButtonColour) {
    // The glyph is 17 × 19 pixels, red in its top 9 rows and black below.
    QPixmap glyph(17, 19);
    glyph.fill(Qt::black);
    QPainter(&glyph).fillRect(0, 0, 17, 9, QColor(200, 30, 40));
    Main().imgL->setPixmap(glyph);
    // Waits past the marker's 10 ms paint timer before grabbing it.
    QTest::qWait(30);  // the 10 ms paint timer
    const QImage shown = Main().Splitter1->grab().toImage();
    EXPECT_EQ(shown.pixelColor(9, 3), QColor(200, 30, 40));
    // The black part of the glyph shows in the palette's button colour, while the red part stays
    // red.
    EXPECT_EQ(shown.pixelColor(9, 15), Main().Splitter1->palette().color(QPalette::Button));
    // The end marker keeps its own glyph.
    const QImage end = Main().Splitter2->grab().toImage();
    // Setting imgL changes only the start marker.
    EXPECT_NE(end.pixelColor(9, 3), QColor(200, 30, 40));
}

// The editors of the Start Time and End Time columns, and the validation when an edit ends.
TEST_F(AppMarkers, TheTimeEditorsCommitAndTheCellsAreChecked) {
    // AtOnce leaves the editor without any key, ByReturn presses Return, ByClickElsewhere clicks
    // the row's file name, and ByEscape cancels the edit.
    enum Leave { AtOnce, ByReturn, ByClickElsewhere, ByEscape };
    struct Case {
        const char* label;
        const char* duration;
        int column;
        const char* typed;  // "" empties the editor
        Leave leave;
        const char *start, *end, *cut;
    };
    // Each row starts at 0:10 to 1:00. A start past the end pulls the end along, and a time past
    // the duration is cut down to the duration. An emptied start becomes 0 and an emptied end
    // becomes the duration, while an end before the start becomes the start. For example, "end
    // beyond" gives an end of 1:40 and a cut of 1:40 - 0:10 = 1:30. Hours may have three digits.
    const Case cases[] = {
        {"start inside", "00:01:40", colStartTime, "00:00:20", AtOnce, "00:00:20", "00:01:00", "00:00:40"},
        {"start after the end", "00:01:40", colStartTime, "00:01:10", AtOnce, "00:01:10", "00:01:10", "00:00:00"},
        {"start beyond the duration", "00:01:40", colStartTime, "00:02:00", AtOnce, "00:01:40", "00:01:40",
         "00:00:00"},
        {"start emptied", "00:01:40", colStartTime, "", ByReturn, "00:00:00", "00:01:00", "00:01:00"},
        {"end inside", "00:01:40", colEndTime, "00:00:30", ByReturn, "00:00:10", "00:00:30", "00:00:20"},
        {"end left by a click", "00:01:40", colEndTime, "00:00:45", ByClickElsewhere, "00:00:10", "00:00:45",
         "00:00:35"},
        {"end before the start", "00:01:40", colEndTime, "00:00:05", ByReturn, "00:00:10", "00:00:10",
         "00:00:00"},
        {"end beyond the duration", "00:01:40", colEndTime, "00:02:00", ByReturn, "00:00:10", "00:01:40",
         "00:01:30"},
        {"end emptied", "00:01:40", colEndTime, "", ByReturn, "00:00:10", "00:01:40", "00:01:30"},
        // Return does not take an unfinished code; leaving the cell keeps what it held.
        {"end unfinished", "00:01:40", colEndTime, "00:3", ByClickElsewhere, "00:00:10", "00:01:00",
         "00:00:50"},
        {"end cancelled", "00:01:40", colEndTime, "00:00:30", ByEscape, "00:00:10", "00:01:00", "00:00:50"},
        {"hours written long", "00:01:40", colEndTime, "000:01:05", ByReturn, "00:00:10", "00:01:05",
         "00:00:55"},
        {"100-hour start", "123:00:00", colStartTime, "100:00:00", AtOnce, "100:00:00", "100:00:00",
         "00:00:00"},
        {"100-hour end", "123:00:00", colEndTime, "110:30:00", ByReturn, "00:00:10", "110:30:00",
         "110:29:50"},
        {"100-hour end beyond", "123:00:00", colEndTime, "150:00:00", ByReturn, "00:00:10", "123:00:00",
         "122:59:50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Grid().DeleteAllRows();
        AddRow("/clips/a.mp4", c.duration, "00:00:10", "00:01:00");
        // This row's cut stays "" because nothing recomputes a row that is not selected.
        AddRow("/clips/b.mp4", c.duration, "00:00:10", "00:01:00");  // not selected: untouched
        ClickCell(0, c.column);
        auto* editor = qobject_cast<QLineEdit*>(Grid().CellEditor());
        ASSERT_NE(editor, nullptr);
        // The editor opens holding the cell's own text.
        EXPECT_EQ(editor->text().toStdString(), Cell(0, c.column));
        if (*c.typed == '\0') {
            // A single Delete is how a case empties the editor.
            QTest::keyClick(editor, Qt::Key_Delete);
        } else {
            QTest::keyClicks(editor, c.typed);
        }
        switch (c.leave) {
            case AtOnce: break;  // the start editor commits with the last key
            case ByReturn: QTest::keyClick(editor, Qt::Key_Return); break;
            case ByEscape: QTest::keyClick(editor, Qt::Key_Escape); break;
            case ByClickElsewhere: ClickCell(0, colFileName); break;
        }
        // Waits up to 1 s for the editor to close, because the commit need not happen within the
        // key or click itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Grid().CellEditor() == nullptr; }, 1000));
        EXPECT_EQ(Cell(0, colStartTime), c.start);
        EXPECT_EQ(Cell(0, colEndTime), c.end);
        EXPECT_EQ(Cell(0, colCutTime), c.cut);
        EXPECT_EQ(Cell(1, colStartTime), "00:00:10");
        EXPECT_EQ(Cell(1, colEndTime), "00:01:00");
        EXPECT_EQ(Cell(1, colCutTime), "");
    }
    EXPECT_TRUE(test.boxes.Shown.empty());
}

TEST_F(AppMarkers, ATimeCodePastedWithALineBreakIsRefusedByTheEditors) {
    for (int column : {colStartTime, colEndTime}) {
        SCOPED_TRACE(column);
        Grid().DeleteAllRows();
        AddRow("/clips/a.mp4", "00:01:40", "00:00:10", "00:01:00");
        ClickCell(0, column);
        auto* editor = qobject_cast<QLineEdit*>(Grid().CellEditor());
        ASSERT_NE(editor, nullptr);
        // The editor refuses text with a line break, so its text stays that of the cell.
        QApplication::clipboard()->setText("00:00:30\n");
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->text().toStdString(), Cell(0, column));
        ClickCell(0, colFileName);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Grid().CellEditor() == nullptr; }, 1000));
        EXPECT_EQ(Cell(0, colStartTime), "00:00:10");
        EXPECT_EQ(Cell(0, colEndTime), "00:01:00");
        // The cut reads 50 s although AddRow left it empty, so leaving the editor ran the cell
        // check.
        EXPECT_EQ(Cell(0, colCutTime), "00:00:50");
    }
    EXPECT_TRUE(test.boxes.Shown.empty());
}

TEST_F(AppMarkers, TheEditorsOpenOnTheTimeCellsOfASelectedRowOnly) {
    AddRow("/clips/a.mp4", "00:01:40", "00:00:10", "00:01:00");
    AddRow("/clips/b.mp4", "00:01:40", "00:00:10", "00:01:00");
    // Clicks on each column of row 0 other than the time columns open no editor.
    for (int column : {colCheckStatus, colFileName, colFileSize, colDuration, colCutTime}) {
        ClickCell(0, column);
        EXPECT_EQ(Grid().CellEditor(), nullptr) << column;
    }
    ClickCell(0, colFileName);
    ClickCell(1, colFileName, Qt::ControlModifier);
    ASSERT_TRUE(Grid().IsSelected(1));
    // Ctrl-clicking the start cell of a selected row deselects the row, and an unselected row gets
    // no editor.
    ClickCell(1, colStartTime, Qt::ControlModifier);  // deselects row 1
    ASSERT_FALSE(Grid().IsSelected(1));
    EXPECT_EQ(Grid().CellEditor(), nullptr);
    // Row 0 is still selected, so its End Time cell opens an editor.
    ClickCell(0, colEndTime);
    EXPECT_NE(Grid().CellEditor(), nullptr);
}

}  // namespace
