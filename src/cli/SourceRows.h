/*
 * Keeps a batch's source rows as plain cells in memory behind the source-list interface, so row
 * code written for the window runs without one. Painting, update batching and refresh do nothing.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

#include "media/SourceList.h"

// The source rows of a batch without a window: the cells in memory, nothing to paint.
class TSourceRows : public ISourceList {
public:
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    // Cell, SetCell, IsSelected and SetSelected go through at(), so a row or column out of range
    // throws std::out_of_range.
    std::string Cell(int row, int column) const override { return rows_.at(row).cells.at(column); }
    void SetCell(int row, int column, const std::string& text) override {
        rows_.at(row).cells.at(column) = text;
    }
    int AppendRow() override {
        rows_.emplace_back();
        return RowCount() - 1;
    }
    void DeleteRow(int row) override { rows_.erase(rows_.begin() + row); }
    void DeleteAllRows() override { rows_.clear(); }
    bool IsSelected(int row) const override { return rows_.at(row).selected; }
    void SetSelected(int row, bool selected) override { rows_.at(row).selected = selected; }
    int FocusedRow() const override { return focused_; }
    void SetFocusedRow(int row) override { focused_ = row; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Refresh() override {}

private:
    struct Row {
        std::array<std::string, kSourceColumnCount> cells;
        bool selected = false;
    };
    std::vector<Row> rows_;
    // -1 means no row has focus; SetFocusedRow stores whatever it is given.
    int focused_ = -1;
};
