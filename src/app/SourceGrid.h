#pragma once

#include <QAbstractTableModel>
#include <array>
#include <functional>
#include <map>
#include <QPersistentModelIndex>
#include <string>
#include <vector>

#include "conversion/RowResults.h"
#include "media/SourceList.h"

class QMenu;
class QObject;
class QTreeView;
class QWidget;

// The grid's columns after the seven cells of a row: what the file is, and what the last batch
// made of it.
enum GridColumn : int { colMedia = kSourceColumnCount, colResult, kGridColumnCount };

// The rows of the source list: seven text cells each, the only store of per-file data, and
// beside them the file's media text and the last batch's result for the row.
class TSourceRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Cells = std::array<std::string, kSourceColumnCount>;
    struct Row {
        Cells cells;
        std::string media;
        TRowOutcome result;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::string& Cell(int row, int column) const;
    void SetCell(int row, int column, const std::string& text);
    int AppendRow();
    void DeleteRow(int row);
    void DeleteAllRows();
    void SetMedia(int row, const std::string& text);
    void SetResult(int row, const TRowOutcome& outcome);
    const TRowOutcome& Result(int row) const;

private:
    std::vector<Row> rows_;
};

// The grid `dxTreeSourceFileInfo`: a flat, multi-selection QTreeView over the rows, as the core
// reaches it through ISourceList.
//
// The Start Time and End Time cells have editors, opened by a click on the cell of a selected
// row: a line that takes a time code hh:mm:ss (hhh:mm:ss and longer from 100 hours on). An
// emptied editor leaves the cell empty; an editor left with an unfinished code leaves the cell
// as it was. The start editor reports each change to another whole time code at once
// (StartTimeChanged); every edit that ends, however it ends, is reported by EditEnded.
class TSourceGrid : public ISourceList, public IRowResults {
public:
    explicit TSourceGrid(QWidget* parent);

    // The start-time editor's value changed to another whole time code (the text is not in the
    // cell yet: the edit ends when the row gives up the focus).
    std::function<void()> StartTimeChanged;
    // An edit of a cell ended; the editor's text is in the cell.
    std::function<void()> EditEnded;
    // A drag of rows that began in the grid ended: dropped on the grid itself or not (on another
    // control, which takes no drop, or outside the program).
    std::function<void(bool overGrid)> DragEnded;
    // A key was pressed or released in the grid (the grid moves its selection for the key
    // afterwards). Every key the grid receives is reported, also one it passes on.
    std::function<void(int key)> KeyDown;
    std::function<void()> KeyUp;
    // Where the drop of such a drag went (null: nowhere in the program).
    void EndDrag(QObject* target);
    // Runs `action` without reporting the edits that end inside it.
    void WithoutEditEnded(const std::function<void()>& action);
    // The open cell editor, or null.
    QWidget* CellEditor() const;

    int RowCount() const override;
    std::string Cell(int row, int column) const override;
    void SetCell(int row, int column, const std::string& text) override;
    int AppendRow() override;
    void DeleteRow(int row) override;
    void DeleteAllRows() override;
    bool IsSelected(int row) const override;
    void SetSelected(int row, bool selected) override;
    int FocusedRow() const override;
    void SetFocusedRow(int row) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void Refresh() override;
    void SetMediaText(int row, const std::string& text) override;

    // The last batch's results, kept with their rows: a row removed while the batch still ends
    // takes its result with it, and the rows below keep theirs.
    void ClearRowResults() override;
    void ShowRowResult(int row, const TRowOutcome& outcome) override;
    const TRowOutcome& RowResult(int row) const { return model_->Result(row); }
    std::string MediaText(int row) const;
    // The columns' widths (the last one fills the grid and is left out), empty while they are
    // the grid's own; the hidden columns. The user sizes them and hides them from the header's
    // menu; the window keeps them between runs.
    std::vector<int> ColumnWidths() const;
    std::vector<int> HiddenColumns() const;
    void ApplyColumnLayout(const std::vector<int>& widths, const std::vector<int>& hidden);
    // The header's menu: a ticked entry per column that can be hidden (all but the check box and
    // the file name), made when it is asked for.
    QMenu* HeaderMenu();
    // A double click on a converted row's result: its output file.
    std::function<void(const std::string& output)> ResultActivated;

    QTreeView& View() { return *view_; }

private:
    friend class TSourceGridView;
    void OnEditorClosed();

    TSourceRowsModel* model_;
    QTreeView* view_;
    bool quietEditEnd_ = false;
    // The rows of the batch in progress or the last one, by their index when it started.
    std::map<int, QPersistentModelIndex> batchRows_;
};
