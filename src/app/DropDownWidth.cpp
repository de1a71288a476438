/*
 * Sizes a combo box's popup list to its widest entry and sizes it again whenever the model's rows
 * or data change. The box itself keeps its own width.
 */
#include "app/DropDownWidth.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>

namespace {

void Fit(QComboBox& box) {
    QAbstractItemView* view = box.view();
    int width = view->sizeHintForColumn(0) + 2 * view->frameWidth();
    // The scroll bar appears only past the visible limit (e.g. 13 items with a limit of 12), so
    // its width is added only then.
    if (box.count() > box.maxVisibleItems())
        width += box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    view->setMinimumWidth(width);
}

}  // namespace

void FitDropDownToItems(QComboBox& box) {
    QAbstractItemModel* model = box.model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(model, signal, &box, [&box] { Fit(box); });
    QObject::connect(model, &QAbstractItemModel::modelReset, &box, [&box] { Fit(box); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, &box, [&box] { Fit(box); });
    // Fits the items already present.
    Fit(box);
}
