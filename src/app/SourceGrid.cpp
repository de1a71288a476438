/*
 * The grid of source files: a QTreeView over a flat table model. TSourceRowsModel holds the rows,
 * and the view subclass passes keys, editor closes and drag ends on to TSourceGrid. A delegate
 * gives the Start Time and End Time cells line editors checked by a time-code validator.
 * TSourceGrid creates the model and view under the given parent and sets up selection,
 * click-to-edit on time cells, the column layout and a header menu for hiding columns; the window
 * reacts through its callback members. Results reported during a batch are pinned to rows by
 * persistent indexes, so they still land on the right row after deletions.
 */
#include "app/SourceGrid.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QValidator>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QSignalBlocker>
#include <algorithm>

#include "app/QtText.h"
#include "media/TimeCode.h"

namespace {

// One header per grid column, in column order; the check-box column has no title.
const char* const kHeaders[kGridColumnCount] = {"",         "File Name", "File Size", "Duration", "Start Time",
                                                "End Time", "Cut Time",  "Media",     "Result"};

// A negative row is rejected before the cast, so -1 never wraps to a huge size_t.
bool ValidRow(int row, size_t count) { return row >= 0 && static_cast<size_t>(row) < count; }

// Only these two columns are editable and get the time-code editor.
bool IsTimeColumn(int column) { return column == colStartTime || column == colEndTime; }

// The grid's own widths; the last column fills what is left.
constexpr int kColumnWidths[kGridColumnCount] = {24, 180, 62, 62, 62, 62, 62, 150, 120};

}  // namespace

// The view of the grid: it tells the grid whenever a cell editor closes, whether it was left,
// confirmed, cancelled or closed because its row gave up the focus.
//
// Its rows can be dragged. It accepts every drag over itself and takes a drop on itself without
// changing anything; when a drag that began here ends, the grid learns where it was dropped.
class TSourceGridView : public QTreeView {
public:
    // Rows can be dragged and drops are accepted; the drop indicator is off because a drop here
    // never moves rows.
    TSourceGridView(QWidget* parent, TSourceGrid& grid) : QTreeView(parent), grid_(grid) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(false);
    }

protected:
    // Seen before the view acts on them, as the keys of a control are.
    bool event(QEvent* event) override {
        // The key goes to the grid before QTreeView::event handles it, and the event always
        // continues to the view afterwards.
        if (event->type() == QEvent::KeyPress && grid_.KeyDown) {
            grid_.KeyDown(static_cast<QKeyEvent*>(event)->key());
        } else if (event->type() == QEvent::KeyRelease && grid_.KeyUp) {
            grid_.KeyUp();
        }
        return QTreeView::event(event);
    }

    // The base call comes first, so the editor is already closed when the grid hears of it.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        QTreeView::closeEditor(editor, hint);
        grid_.OnEditorClosed();
    }

    void startDrag(Qt::DropActions) override {
        // Only whole selected rows are dragged; with nothing selected, no drag starts.
        const QModelIndexList rows = selectionModel()->selectedRows();
        if (rows.isEmpty()) return;
        auto* drag = new QDrag(this);
        drag->setMimeData(model()->mimeData(rows));
        // exec blocks until the drag is dropped or cancelled; target() is then the widget it was
        // dropped on, or null when it ended outside the application.
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
        QObject* target = drag->target();
        // The drag object is deleted later, once target has been read from it.
        drag->deleteLater();
        grid_.EndDrag(target);
    }
    // Files from a file manager go on to the window, which adds them wherever they are dropped.
    void dragEnterEvent(QDragEnterEvent* event) override { Take(*event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Take(*event); }
    void dropEvent(QDropEvent* event) override { Take(*event); }

private:
    // Drags that carry URLs are ignored here so that they reach the window; anything else, such as
    // the grid's own rows, is accepted, and a drop of it changes nothing.
    static void Take(QDropEvent& event) {
        if (event.mimeData()->hasUrls()) event.ignore();
        else event.acceptProposedAction();
    }

private:
    TSourceGrid& grid_;
};

namespace {

// Takes a whole time code, or nothing at all (an emptied cell is filled in by the validation);
// anything on the way to a time code is still being typed.
class TTimeCodeValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Text that CheckTimeCodeEntry calls invalid is refused, so QLineEdit keeps the text it had
    // before the keystroke.
    State validate(QString& input, int& position) const override {
        if (input.isEmpty()) return Acceptable;
        switch (CheckTimeCodeEntry(ToStd(input))) {
            case TimeCodeEntry::Whole: return Acceptable;
            case TimeCodeEntry::Unfinished: return Intermediate;
            case TimeCodeEntry::Invalid: break;
        }
        // With an invalid entry the cursor is set to the end of the text.
        position = static_cast<int>(input.size());
        return Invalid;
    }
};

// The editors of the Start Time and End Time columns.
class TTimeCellDelegate : public QStyledItemDelegate {
public:
    TTimeCellDelegate(QObject* parent, TSourceGrid& grid) : QStyledItemDelegate(parent), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Other columns fall back to the default editor.
        if (!IsTimeColumn(index.column())) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* editor = new QLineEdit(parent);
        // The two editors get different object names, chosen by column.
        editor->setObjectName(index.column() == colStartTime ? "dxtrlSourceFileStartTime"
                                                             : "dxtrlSourceFileEndTime");
        editor->setValidator(new TTimeCodeValidator(editor));
        editor->setFrame(false);
        if (index.column() == colStartTime) {
            // A persistent index follows its row if rows are inserted or removed while the editor
            // is open, and turns invalid if that row goes.
            const QPersistentModelIndex cell(index);
            QObject::connect(editor, &QLineEdit::textEdited, editor, [this, cell](const QString& text) {
                std::string code;
                // The signal fires on each keystroke, but StartTimeChanged is called only when the
                // text reads as a code that differs from the cell's stored text. It is compared
                // with the stored cell rather than the last code typed, so each further edit that
                // still differs calls it again.
                if (!cell.isValid() || !ReadEditedTimeCode(ToStd(text), code)) return;
                if (code == grid_.Cell(cell.row(), colStartTime)) return;
                if (grid_.StartTimeChanged) grid_.StartTimeChanged();
            });
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line == nullptr) return QStyledItemDelegate::setEditorData(editor, index);
        // The EditRole text is all selected, so typing replaces it.
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line == nullptr) return QStyledItemDelegate::setModelData(editor, model, index);
        const std::string text = ToStd(line->text());
        std::string code;
        // An empty cell is stored as empty; anything else is stored only when ReadEditedTimeCode
        // yields a code.
        if (text.empty()) {
            model->setData(index, QString(), Qt::EditRole);  // the validation fills it in
        } else if (ReadEditedTimeCode(text, code)) {
            model->setData(index, ToQt(code), Qt::EditRole);
        }
        // An unfinished code leaves the cell as it was.
    }

private:
    TSourceGrid& grid_;
};

}  // namespace

int TSourceRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TSourceRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridColumnCount;
}

// Media and Result are kept outside the cells array, and the other columns below
// kSourceColumnCount read from cells. The check column gives only a check state, ticked just when
// its text equals kChecked. The file name's full text is also its tooltip, so the middle that the
// view elides can still be read.
QVariant TSourceRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !ValidRow(index.row(), rows_.size())) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    if (index.column() == colMedia) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return ToQt(row.media);
        return {};
    }
    if (index.column() == colResult) {
        if (role == Qt::DisplayRole) return ToQt(row.result.Text);
        if (role == Qt::ToolTipRole) return ToQt(row.result.Tip.empty() ? row.result.Text : row.result.Tip);
        return {};
    }
    // Columns at or beyond kSourceColumnCount, other than Media and Result, have no data.
    if (index.column() >= kSourceColumnCount) return {};
    const std::string& cell = row.cells[static_cast<size_t>(index.column())];
    if (index.column() == colCheckStatus) {
        if (role == Qt::CheckStateRole) return cell == kChecked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return ToQt(cell);
    if (role == Qt::ToolTipRole && index.column() == colFileName) return ToQt(cell);
    return {};
}

bool TSourceRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    // Time cells take any text through EditRole; the delegate has already filtered it.
    if (IsTimeColumn(index.column()) && role == Qt::EditRole) {
        SetCell(index.row(), index.column(), ToStd(value.toString()));
        return true;
    }
    // Only the check column changes through the check-state role; every other write is refused
    // with false.
    if (index.column() != colCheckStatus || role != Qt::CheckStateRole) return false;
    const bool ticked = value.toInt() == Qt::Checked;
    SetCell(index.row(), colCheckStatus, ticked ? kChecked : kUnchecked);
    return true;
}

Qt::ItemFlags TSourceRowsModel::flags(const QModelIndex& index) const {
    // Time cells are flagged editable, but editing starts only through the grid's click handler,
    // because the view's edit triggers are off. Every valid cell can be dragged.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == colCheckStatus) flags |= Qt::ItemIsUserCheckable;
    if (IsTimeColumn(index.column())) flags |= Qt::ItemIsEditable;
    if (index.isValid()) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QVariant TSourceRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= kGridColumnCount) return {};
    return QString(kHeaders[section]);
}

const std::string& TSourceRowsModel::Cell(int row, int column) const {
    // Out-of-range reads return a static empty string, which stays valid for the program's whole
    // run.
    static const std::string kEmpty;
    if (!ValidRow(row, rows_.size()) || column < 0 || column >= kSourceColumnCount) return kEmpty;
    return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

void TSourceRowsModel::SetCell(int row, int column, const std::string& text) {
    if (!ValidRow(row, rows_.size()) || column < 0 || column >= kSourceColumnCount) return;
    rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = text;
    // dataChanged for this one cell makes the view repaint just that cell.
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
}

void TSourceRowsModel::SetMedia(int row, const std::string& text) {
    if (!ValidRow(row, rows_.size())) return;
    rows_[static_cast<size_t>(row)].media = text;
    const QModelIndex changed = index(row, colMedia);
    emit dataChanged(changed, changed);
}

void TSourceRowsModel::SetResult(int row, const TRowOutcome& outcome) {
    if (!ValidRow(row, rows_.size())) return;
    rows_[static_cast<size_t>(row)].result = outcome;
    const QModelIndex changed = index(row, colResult);
    emit dataChanged(changed, changed);
}

const TRowOutcome& TSourceRowsModel::Result(int row) const {
    // A row out of range gets a shared default outcome.
    static const TRowOutcome kNone;
    return ValidRow(row, rows_.size()) ? rows_[static_cast<size_t>(row)].result : kNone;
}

int TSourceRowsModel::AppendRow() {
    const int row = static_cast<int>(rows_.size());
    // beginInsertRows and endInsertRows keep attached views and persistent indexes in step. The
    // new row's index is returned: 3 when there were three rows before.
    beginInsertRows(QModelIndex(), row, row);
    rows_.emplace_back();
    endInsertRows();
    return row;
}

void TSourceRowsModel::DeleteRow(int row) {
    if (!ValidRow(row, rows_.size())) return;
    // Removing through beginRemoveRows moves the persistent indexes below the row up by one and
    // makes those on it invalid, which ShowRowResult relies on.
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void TSourceRowsModel::DeleteAllRows() {
    // A model reset invalidates every persistent index, including those kept in batchRows_.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// The model and the view are both children of parent, so Qt deletes them with it; the view keeps a
// reference to this grid.
TSourceGrid::TSourceGrid(QWidget* parent)
    : model_(new TSourceRowsModel(parent)), view_(new TSourceGridView(parent, *this)) {
    view_->setObjectName("dxTreeSourceFileInfo");
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The time editors open on a click (below), not on the view's own triggers.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setItemDelegate(new TTimeCellDelegate(view_, *this));
    // A click opens the editor only on a time cell whose row is selected; any other click leaves
    // editing alone.
    QObject::connect(view_, &QAbstractItemView::clicked, view_, [this](const QModelIndex& index) {
        if (!IsTimeColumn(index.column()) || !IsSelected(index.row())) return;
        view_->setCurrentIndex(index);
        view_->edit(index);
    });
    view_->header()->setSectionsMovable(false);
    // Every column can be sized; the last one fills what is left of the grid's width.
    view_->header()->setStretchLastSection(true);
    view_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Every column starts from kColumnWidths; the last entry is only a start, because the header
    // stretches the last section.
    for (int column = 0; column < kGridColumnCount; ++column) view_->setColumnWidth(column, kColumnWidths[column]);
    view_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // HeaderMenu builds the menu once and ticks its actions afresh on each request.
    QObject::connect(view_->header(), &QWidget::customContextMenuRequested, view_, [this](const QPoint& at) {
        QMenu* menu = HeaderMenu();
        menu->popup(view_->header()->mapToGlobal(at));
    });
    // A deep path still shows the file's own name; the whole path is the cell's tooltip.
    view_->setTextElideMode(Qt::ElideMiddle);
    // A double click on a Result cell hands that row's output path to ResultActivated; rows
    // without an output do nothing.
    QObject::connect(view_, &QAbstractItemView::doubleClicked, view_, [this](const QModelIndex& index) {
        if (index.column() != colResult) return;
        const TRowOutcome& result = model_->Result(index.row());
        if (!result.Output.empty() && ResultActivated) ResultActivated(result.Output);
    });
}

void TSourceGrid::SetMediaText(int row, const std::string& text) { model_->SetMedia(row, text); }

// Returns the widths of all columns but the last, with any zero replaced by the default. When
// every width equals its default, the list is empty; changing only File Size from 62 to 80 returns
// all eight widths.
std::vector<int> TSourceGrid::ColumnWidths() const {
    std::vector<int> widths;
    bool own = true;
    for (int column = 0; column + 1 < kGridColumnCount; ++column) {
        // A hidden column's size reads 0: its last width is kept.
        const int width = view_->isColumnHidden(column) ? view_->header()->sectionSize(column) : view_->columnWidth(column);
        widths.push_back(width > 0 ? width : kColumnWidths[column]);
        own = own && widths.back() == kColumnWidths[column];
    }
    return own ? std::vector<int>{} : widths;
}

std::vector<int> TSourceGrid::HiddenColumns() const {
    std::vector<int> hidden;
    for (int column = 0; column < kGridColumnCount; ++column)
        if (view_->isColumnHidden(column)) hidden.push_back(column);
    return hidden;
}

// Widths of zero or less are skipped, keeping the current width. A shorter list sets only the
// leading columns, and the last column is never set because it stretches. Any column not in hidden
// is shown.
void TSourceGrid::ApplyColumnLayout(const std::vector<int>& widths, const std::vector<int>& hidden) {
    for (int column = 0; column + 1 < kGridColumnCount && static_cast<std::size_t>(column) < widths.size(); ++column) {
        if (widths[static_cast<std::size_t>(column)] > 0) view_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
    for (int column = 0; column < kGridColumnCount; ++column) {
        const bool hide = std::find(hidden.begin(), hidden.end(), column) != hidden.end();
        // The check box and the file name always show.
        view_->setColumnHidden(column, hide && column != colCheckStatus && column != colFileName);
    }
}

// The menu is looked up by object name among the view's children, so it is built on the first
// request and reused after that. It lists File Size onward because the check box and the file name
// cannot be hidden.
QMenu* TSourceGrid::HeaderMenu() {
    auto* menu = view_->findChild<QMenu*>("mnuColumns");
    if (menu == nullptr) {
        menu = new QMenu(view_);
        menu->setObjectName("mnuColumns");
        menu->setAccessibleName("Columns");
        for (int column = colFileSize; column < kGridColumnCount; ++column) {
            QAction* action = menu->addAction(QString(kHeaders[column]));
            action->setCheckable(true);
            action->setData(column);
            QObject::connect(action, &QAction::toggled, view_,
                             [this, column](bool shown) { view_->setColumnHidden(column, !shown); });
        }
    }
    // Each tick is set from the view with the action's signals blocked, so updating the ticks does
    // not toggle any column.
    for (QAction* action : menu->actions()) {
        const QSignalBlocker quiet(action);
        action->setChecked(!view_->isColumnHidden(action->data().toInt()));
    }
    return menu;
}

std::string TSourceGrid::MediaText(int row) const {
    return ToStd(model_->index(row, colMedia).data(Qt::DisplayRole).toString());
}

// Clearing batchRows_ drops the old persistent indexes, so the next batch maps its row numbers
// afresh.
void TSourceGrid::ClearRowResults() {
    batchRows_.clear();
    for (int row = 0; row < RowCount(); ++row) model_->SetResult(row, {});
}

// The first report for a row number pins that row with a persistent index, and later reports for
// the same number go to wherever the row has moved. For example, after row 5 is reported and row 2
// is deleted, the next report for 5 updates the row now at 4; a row deleted since has an invalid
// index and is skipped.
void TSourceGrid::ShowRowResult(int row, const TRowOutcome& outcome) {
    auto found = batchRows_.find(row);
    if (found == batchRows_.end()) {
        if (row < 0 || row >= RowCount()) return;
        found = batchRows_.emplace(row, QPersistentModelIndex(model_->index(row, colResult))).first;
    }
    if (!found->second.isValid()) return;  // removed since
    model_->SetResult(found->second.row(), outcome);
}

int TSourceGrid::RowCount() const { return model_->rowCount(); }

std::string TSourceGrid::Cell(int row, int column) const { return model_->Cell(row, column); }

void TSourceGrid::SetCell(int row, int column, const std::string& text) {
    model_->SetCell(row, column, text);
}

int TSourceGrid::AppendRow() { return model_->AppendRow(); }

void TSourceGrid::DeleteRow(int row) {
    // A deleted focused row leaves no focused row behind (the view would move it to a neighbour).
    if (row >= 0 && row == FocusedRow()) SetFocusedRow(-1);
    model_->DeleteRow(row);
}

void TSourceGrid::DeleteAllRows() { model_->DeleteAllRows(); }

bool TSourceGrid::IsSelected(int row) const {
    return view_->selectionModel()->isRowSelected(row, QModelIndex());
}

void TSourceGrid::SetSelected(int row, bool selected) {
    if (row < 0 || row >= RowCount()) return;
    // Selecting column 0 with the Rows flag selects or deselects the whole row.
    const QModelIndex index = model_->index(row, 0);
    view_->selectionModel()->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                   QItemSelectionModel::Rows);
}

int TSourceGrid::FocusedRow() const {
    const QModelIndex current = view_->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TSourceGrid::SetFocusedRow(int row) {
    if (row < 0 || row >= RowCount()) {
        // NoUpdate moves the current index without touching the selection; -1 or any row out of
        // range clears the current index.
        view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    view_->selectionModel()->setCurrentIndex(model_->index(row, colFileName),
                                             QItemSelectionModel::NoUpdate);
}

// Calls can nest: the earlier flag is restored both on return and on a throw, so an inner call
// never turns the notices back on for an outer one.
void TSourceGrid::WithoutEditEnded(const std::function<void()>& action) {
    const bool before = quietEditEnd_;
    quietEditEnd_ = true;
    try {
        action();
    } catch (...) {
        quietEditEnd_ = before;
        throw;
    }
    quietEditEnd_ = before;
}

QWidget* TSourceGrid::CellEditor() const {
    // A closed editor is hidden at once and deleted later.
    for (QLineEdit* editor : view_->viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!editor->isHidden()) return editor;
    }
    return nullptr;
}

void TSourceGrid::OnEditorClosed() {
    // Editor closes inside WithoutEditEnded are not reported.
    if (!quietEditEnd_ && EditEnded) EditEnded();
}

// There is no nesting count, so the first EndUpdate turns repainting back on even inside an outer
// BeginUpdate.
void TSourceGrid::BeginUpdate() { view_->setUpdatesEnabled(false); }

void TSourceGrid::EndUpdate() { view_->setUpdatesEnabled(true); }

// Repaints the visible cells without telling the model of any change.
void TSourceGrid::Refresh() { view_->viewport()->update(); }

void TSourceGrid::EndDrag(QObject* target) {
    // A drag counts as over the grid when it ended on the view or on its viewport; a null target,
    // from a cancel or a drop outside the application, counts as not over.
    const bool overGrid = target != nullptr && (target == view_ || target == view_->viewport());
    if (DragEnded) DragEnded(overGrid);
}
