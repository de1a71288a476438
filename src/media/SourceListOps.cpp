#include "media/SourceListOps.h"

#include <exception>
#include <set>

namespace {

int FirstSelectedRow(const ISourceList& grid) {
    for (int row = 0; row < grid.RowCount(); ++row) {
        if (grid.IsSelected(row)) return row;
    }
    return -1;
}

// The grids whose removal is running. A removal lets messages run, so a second Delete or
// Remove can start one on the same grid inside it; that nested removal is ignored, because its
// focus rule (and its selecting of the noted row, which the running loop would then delete)
// would leave focused and selected a row the user never chose.
std::set<const ISourceList*>& RunningRemovals() {
    static std::set<const ISourceList*> grids;  // interface thread only
    return grids;
}

class RemovalMark {
public:
    explicit RemovalMark(const ISourceList& grid) : grid_(&grid) { RunningRemovals().insert(grid_); }
    ~RemovalMark() { RunningRemovals().erase(grid_); }
    RemovalMark(const RemovalMark&) = delete;
    RemovalMark& operator=(const RemovalMark&) = delete;

private:
    const ISourceList* grid_;
};

}  // namespace

void RemoveSelectedFiles(ISourceList& grid, IMessagePump& pump) {
    if (RunningRemovals().count(&grid) != 0) return;
    if (FirstSelectedRow(grid) < 0) return;
    const RemovalMark running(grid);
    pump.ProcessMessages();

    // The row to receive the focus, followed by index as rows above it go.
    const int focused = grid.FocusedRow();
    int noted = focused > 0 ? focused - 1 : -1;

    grid.BeginUpdate();
    auto finish = [&] {
        if (noted >= 0 && noted < grid.RowCount()) {
            grid.SetFocusedRow(noted);
            grid.SetSelected(noted, true);
        }
        grid.EndUpdate();
    };
    try {
        for (;;) {
            pump.ProcessMessages();
            const int row = FirstSelectedRow(grid);
            if (row < 0) break;
            if (row == noted) noted = -1;
            grid.DeleteRow(row);
            if (noted > row) --noted;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool ClearFileList(ISourceList& grid) {
    try {
        grid.DeleteAllRows();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
