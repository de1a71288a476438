#include "media/SourceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/MemorySourceList.h"

namespace {

MemorySourceList RowsSelectedAt(int count, const std::vector<int>& selected) {
    MemorySourceList grid;
    for (int row = 0; row < count; ++row) grid.AddFile("/v/" + std::to_string(row + 1) + ".avi");
    for (int row : selected) grid.rows[static_cast<size_t>(row)].selected = true;
    return grid;
}

TEST(MediaSelectedRows, WalksTheSelectedRowsFirstToLast) {
    const struct {
        int count;
        std::vector<int> selected;
    } cases[] = {
        {0, {}}, {3, {}}, {3, {0}}, {3, {2}}, {5, {1, 3}}, {4, {0, 1, 2, 3}}, {5, {0, 4}},
    };
    for (const auto& c : cases) {
        const MemorySourceList grid = RowsSelectedAt(c.count, c.selected);
        std::vector<int> walked;
        for (int row : SelectedRows(grid)) walked.push_back(row);
        EXPECT_EQ(walked, c.selected) << c.count << " rows";
    }
}

// The walk of Play opens each selected row and lets window messages run in between, so the
// user can change the selection or remove rows while it goes on.
TEST(MediaSelectedRows, SeesTheListAsItStandsWhenTheWalkReachesARow) {
    MemorySourceList grid = RowsSelectedAt(6, {0, 2, 3, 5});
    std::vector<std::string> walked;
    for (int row : SelectedRows(grid)) {
        walked.push_back(grid.Cell(row, colFileName));
        if (row == 0) {
            grid.SetSelected(1, true);   // ahead: walked
            grid.SetSelected(2, false);  // ahead: skipped
        }
        if (row == 3) {
            grid.DeleteRow(3);  // /v/5.avi moves up into row 3, behind the walk
            grid.AddFile("/v/7.avi", "00:01:40", "00:00:00", "", true);
        }
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"/v/1.avi", "/v/2.avi", "/v/4.avi", "/v/6.avi", "/v/7.avi"}));
}

}  // namespace
