#pragma once

#include <string>

#include "text/AsciiCase.h"

// Cell columns of a source row; every cell holds text.
enum SourceColumn : int {
    colCheckStatus = 0,  // "True" / "False"
    colFileName = 1,     // full path, the row's identity
    colFileSize = 2,
    colDuration = 3,     // time code
    colStartTime = 4,    // time code
    colEndTime = 5,      // time code
    colCutTime = 6,      // time code, display only
    kSourceColumnCount = 7
};

inline constexpr const char* kChecked = "True";
inline constexpr const char* kUnchecked = "False";

// The grid of source rows: the only store of per-file data. The window's table model implements
// it; tests use an in-memory list. Rows are numbered from 0 in list order.
class ISourceList {
public:
    virtual ~ISourceList() = default;

    virtual int RowCount() const = 0;
    virtual std::string Cell(int row, int column) const = 0;
    virtual void SetCell(int row, int column, const std::string& text) = 0;
    // Appends an empty row at the end and returns its index.
    virtual int AppendRow() = 0;
    // Deletes one row; rows after it move up. May throw when the grid fails.
    virtual void DeleteRow(int row) = 0;
    // Deletes every row. May throw when the grid fails.
    virtual void DeleteAllRows() = 0;

    virtual bool IsSelected(int row) const = 0;
    virtual void SetSelected(int row, bool selected) = 0;
    // The focused row, or -1 when none.
    virtual int FocusedRow() const = 0;
    virtual void SetFocusedRow(int row) = 0;

    // Repainting suspended between the two calls.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Lays out and repaints all rows.
    virtual void Refresh() = 0;

    // What the file is (container, video, audio), as its probe read it, shown beside the cells;
    // a list that shows nothing of it ignores it.
    virtual void SetMediaText(int row, const std::string& text) {
        (void)row;
        (void)text;
    }
};

// The selected rows, first to last, for the operations that act on each of them:
//     for (int row : SelectedRows(grid)) ...
// The walk reads the list as it goes, as a loop over all rows that skips the unselected ones
// would: rows selected, unselected or removed while it runs (by window messages let through in
// its body) are seen as they then stand.
class SelectedRows {
public:
    explicit SelectedRows(const ISourceList& list) : list_(list) {}

    struct End {};
    class Iterator {
    public:
        Iterator(const ISourceList& list, int row) : list_(&list), row_(row) { SkipUnselected(); }
        int operator*() const { return row_; }
        Iterator& operator++() {
            ++row_;
            SkipUnselected();
            return *this;
        }
        bool operator!=(End) const { return row_ < list_->RowCount(); }

    private:
        void SkipUnselected() {
            while (row_ < list_->RowCount() && !list_->IsSelected(row_)) ++row_;
        }
        const ISourceList* list_;
        int row_;
    };

    Iterator begin() const { return Iterator(list_, 0); }
    End end() const { return {}; }

private:
    const ISourceList& list_;
};

// Index of the last row whose path equals `path` ignoring the case of A-Z, or -1.
int FindLastRowByPath(const ISourceList& list, const std::string& path);
