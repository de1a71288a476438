/*
 * Tests for removing the selected rows of the source list and for clearing it, run against an
 * in-memory grid and a pump that counts its calls and can run a hook on each one. Each removal
 * case checks which paths are left, where focus and selection land, that BeginUpdate and EndUpdate
 * run once each, and how often messages are pumped. The pump hooks act as the user or the window
 * would while messages run: they make a deletion fail, erase a row behind the removal's back, or
 * start a second removal.
 */
#include "media/SourceListOps.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/CountingMessagePump.h"
#include "fakes/MemorySourceList.h"

namespace {

// Each case builds its own grid of five unselected rows, /v/1.avi to /v/5.avi, so no case sees
// another's changes.
MemorySourceList FiveRows() {
    MemorySourceList grid;
    for (const char* name : {"/v/1.avi", "/v/2.avi", "/v/3.avi", "/v/4.avi", "/v/5.avi"}) {
        grid.AddFile(name);
    }
    return grid;
}

// The row above the focused one is noted before the removal and then focused and selected. In the
// first case row 3 (/v/4.avi) is focused, so /v/3.avi is noted; removing rows 1 and 3 moves it to
// index 1. If the noted row is removed itself, or nothing is focused, or the focus is on row 0,
// nothing ends up focused or selected.
TEST(MediaRemoveSelectedFiles, FocusMovesToTheRowAboveTheFocusedOne) {
    const struct {
        const char* label;
        int focused;
        std::vector<int> selected;
        std::vector<std::string> left;
        int focusedAfter;
        std::vector<int> selectedAfter;
    } cases[] = {
        {"rows 2 and 4 selected, 4 focused", 3, {1, 3},
         {"/v/1.avi", "/v/3.avi", "/v/5.avi"}, 1, {1}},
        {"first row focused and selected", 0, {0}, {"/v/2.avi", "/v/3.avi", "/v/4.avi", "/v/5.avi"},
         -1, {}},
        {"no focused row", -1, {4}, {"/v/1.avi", "/v/2.avi", "/v/3.avi", "/v/4.avi"}, -1, {}},
        {"noted row itself removed", 2, {1, 2}, {"/v/1.avi", "/v/4.avi", "/v/5.avi"}, -1, {}},
        {"rows above the noted row removed", 4, {0, 1, 4}, {"/v/3.avi", "/v/4.avi"}, 1, {1}},
        {"everything selected", 2, {0, 1, 2, 3, 4}, {}, -1, {}},
    };
    for (const auto& c : cases) {
        MemorySourceList grid = FiveRows();
        grid.focused = c.focused;
        // Selection is set on the rows directly, so the grid's own setter plays no part in the
        // starting state.
        for (int row : c.selected) grid.rows[row].selected = true;
        CountingMessagePump pump;

        RemoveSelectedFiles(grid, pump);

        EXPECT_EQ(grid.Paths(), c.left) << c.label;
        EXPECT_EQ(grid.FocusedRow(), c.focusedAfter) << c.label;
        EXPECT_EQ(grid.SelectedRows(), c.selectedAfter) << c.label;
        EXPECT_EQ(grid.beginUpdateCalls, 1) << c.label;
        EXPECT_EQ(grid.endUpdateCalls, 1) << c.label;
        // Once before the loop, once per pass including the last one that finds nothing.
        EXPECT_EQ(pump.calls, static_cast<int>(c.selected.size()) + 2) << c.label;
    }
}

// With nothing selected, the removal returns before pumping or calling BeginUpdate, and the focus
// stays where it was.
TEST(MediaRemoveSelectedFiles, NothingSelectedDoesNothing) {
    MemorySourceList grid = FiveRows();
    grid.focused = 3;
    CountingMessagePump pump;
    RemoveSelectedFiles(grid, pump);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.FocusedRow(), 3);
    EXPECT_EQ(pump.calls, 0);
    EXPECT_EQ(grid.beginUpdateCalls, 0);
}

TEST(MediaRemoveSelectedFiles, FailingDeleteStillEndsUpdateAndFocusesThenRethrows) {
    MemorySourceList grid = FiveRows();
    grid.focused = 4;
    grid.rows[1].selected = true;
    grid.rows[2].selected = true;
    CountingMessagePump pump;
    // The first pass deletes "/v/2.avi"; the second fails on "/v/3.avi", now at index 1.
    pump.onPump = [&] {
        // The row count tells the hook apart from the first pump call, which still sees five rows,
        // so the failure is armed only after the first deletion.
        if (grid.RowCount() == 4) grid.failDeleteRow = 1;
    };

    EXPECT_THROW(RemoveSelectedFiles(grid, pump), std::runtime_error);
    EXPECT_EQ(grid.Paths(), (std::vector<std::string>{"/v/1.avi", "/v/3.avi", "/v/4.avi", "/v/5.avi"}));
    EXPECT_EQ(grid.endUpdateCalls, 1);
    // "/v/4.avi" stood above the focused row and is focused and selected.
    EXPECT_EQ(grid.FocusedRow(), 2);
    EXPECT_TRUE(grid.IsSelected(2));
}

// When the pump sees three rows left, the hook erases the first row without going through the
// grid's delete call; the removal must still finish with no rows and close its update once.
TEST(MediaRemoveSelectedFiles, RowsRemovedByAMessageMeanwhileAreTolerated) {
    MemorySourceList grid = FiveRows();
    for (auto& row : grid.rows) row.selected = true;
    CountingMessagePump pump;
    pump.onPump = [&] {
        if (grid.RowCount() == 3) grid.rows.erase(grid.rows.begin());
    };
    RemoveSelectedFiles(grid, pump);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.endUpdateCalls, 1);
}

// Delete pressed again while a removal lets messages run: the nested removal changes nothing,
// so the focus rule of the running one holds. Rows selected by the user meanwhile still go.
TEST(MediaRemoveSelectedFiles, ANestedRemovalIsIgnored) {
    const struct {
        const char* label;
        int focused;
        std::vector<int> selected;
        int nestedAtPass;  // the pump call in which the second removal comes
        std::vector<std::string> left;
        int focusedAfter;
        std::vector<int> selectedAfter;
    } cases[] = {
        {"before the first deletion", 3, {1, 3}, 2, {"/v/1.avi", "/v/3.avi", "/v/5.avi"}, 1, {1}},
        {"after the first deletion", 3, {1, 3}, 3, {"/v/1.avi", "/v/3.avi", "/v/5.avi"}, 1, {1}},
        {"in the first pump call", 4, {2, 4}, 1, {"/v/1.avi", "/v/2.avi", "/v/4.avi"}, 2, {2}},
        {"last row focused and all but the first selected", 4, {1, 2, 3, 4}, 3, {"/v/1.avi"}, -1, {}},
    };
    for (const auto& c : cases) {
        MemorySourceList grid = FiveRows();
        grid.focused = c.focused;
        for (int row : c.selected) grid.rows[row].selected = true;
        CountingMessagePump nestedPump;
        CountingMessagePump pump;
        // The hook starts a second removal from inside the chosen pump call; nestedPump staying at
        // 0 calls shows that it returns before pumping.
        pump.onPump = [&] {
            if (pump.calls == c.nestedAtPass) RemoveSelectedFiles(grid, nestedPump);
        };

        RemoveSelectedFiles(grid, pump);

        EXPECT_EQ(nestedPump.calls, 0) << c.label;
        EXPECT_EQ(grid.Paths(), c.left) << c.label;
        EXPECT_EQ(grid.FocusedRow(), c.focusedAfter) << c.label;
        EXPECT_EQ(grid.SelectedRows(), c.selectedAfter) << c.label;
        EXPECT_EQ(grid.beginUpdateCalls, 1) << c.label;
        EXPECT_EQ(grid.endUpdateCalls, 1) << c.label;
    }

    // Once the removal has ended, the next one runs as usual; a throwing one ends too.
    MemorySourceList grid = FiveRows();
    grid.rows[0].selected = true;
    CountingMessagePump pump;
    RemoveSelectedFiles(grid, pump);
    grid.rows[0].selected = true;
    // Row 0 (/v/2.avi) is still selected after the first removal took /v/1.avi, so this removal
    // throws before deleting anything. The last call then removes it, which shows that a removal
    // that threw does not block later ones.
    grid.failDeleteRow = 0;
    EXPECT_THROW(RemoveSelectedFiles(grid, pump), std::runtime_error);
    grid.failDeleteRow = -1;
    RemoveSelectedFiles(grid, pump);
    EXPECT_EQ(grid.Paths(), (std::vector<std::string>{"/v/3.avi", "/v/4.avi", "/v/5.avi"}));
}

// A failing clear is reported as false rather than as an exception; the grid fails after two rows,
// so the last three stay.
TEST(MediaClearFileList, ReportsTheGridsFailureAsFalse) {
    MemorySourceList grid = FiveRows();
    EXPECT_TRUE(ClearFileList(grid));
    EXPECT_EQ(grid.RowCount(), 0);

    MemorySourceList failing = FiveRows();
    failing.failDeleteAll = true;
    failing.failDeleteAllAfter = 2;
    EXPECT_FALSE(ClearFileList(failing));
    EXPECT_EQ(failing.Paths(), (std::vector<std::string>{"/v/3.avi", "/v/4.avi", "/v/5.avi"}));
}

}  // namespace
