/*
 * Shows a batch conversion's progress as one name-and-bar line per row being converted at once,
 * above a total bar, a done count, the time left and a Stop button. ShowRows adds lines as needed
 * but never removes them, resets them all, and shows the window centred on its owner the first
 * time. ShowProgress then fills the visible lines from the running rows. Stop and the close box
 * are passed to the StopClicked and CloseQuery callbacks.
 */
#include "app/FrmRowsConverting.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QtText.h"

TfrmRowsConverting::TfrmRowsConverting(QWidget* owner) : QWidget(owner, Qt::Dialog) {
    setObjectName("frmRowsConverting");
    setWindowTitle("Kestrava");
    setAccessibleName("Converting");
    auto* layout = new QVBoxLayout(this);
    rows_ = new QVBoxLayout;
    layout->addLayout(rows_);
    auto* total = new QLabel("Total:", this);
    layout->addWidget(total);
    pbTotal = new QProgressBar(this);
    pbTotal->setObjectName("pbRowsTotal");
    pbTotal->setRange(0, 100);
    pbTotal->setAccessibleName("Total");
    layout->addWidget(pbTotal);
    auto* footer = new QHBoxLayout;
    lblDone = new QLabel(this);
    lblDone->setObjectName("lblRowsDone");
    lblDone->setAccessibleName("Rows done");
    lblTimeLeft = new QLabel(this);
    lblTimeLeft->setObjectName("lblRowsTimeLeft");
    lblTimeLeft->setAccessibleName("Time left");
    btnStop = new QPushButton("Stop", this);
    btnStop->setObjectName("btnRowsStop");
    btnStop->setAccessibleName("Stop");
    footer->addWidget(lblDone);
    footer->addStretch();
    footer->addWidget(lblTimeLeft);
    footer->addWidget(btnStop);
    layout->addLayout(footer);
    // A null StopClicked makes the button do nothing.
    connect(btnStop, &QPushButton::clicked, this, [this] {
        if (StopClicked) StopClicked();
    });
    resize(420, 160);
}

void TfrmRowsConverting::ShowRows(int rowsAtOnce) {
    while (static_cast<int>(lines.size()) < rowsAtOnce) {
        const int number = static_cast<int>(lines.size()) + 1;
        Line line{new QLabel(this), new QProgressBar(this)};
        line.name->setObjectName(QString("lblRow%1").arg(number));
        line.name->setAccessibleName(QString("Row %1").arg(number));
        line.bar->setObjectName(QString("pbRow%1").arg(number));
        line.bar->setAccessibleName(QString("Row %1 progress").arg(number));
        line.bar->setRange(0, 100);
        rows_->addWidget(line.name);
        rows_->addWidget(line.bar);
        lines.push_back(line);
    }
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        lines[i].name->setText(QString());
        lines[i].bar->setValue(0);
        lines[i].name->setVisible(i < rowsAtOnce);
        lines[i].bar->setVisible(i < rowsAtOnce);
    }
    pbTotal->setValue(0);
    lblDone->setText(QString());
    lblTimeLeft->setText(QString());
    adjustSize();
    // An already visible window is only reset, not moved, so it stays where the user put it.
    if (isVisible()) return;
    if (parentWidget() != nullptr) {
        move(parentWidget()->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void TfrmRowsConverting::HideRows() {
    // While hiding_ is set, closeEvent accepts without asking CloseQuery.
    hiding_ = true;
    hide();
    hiding_ = false;
}

void TfrmRowsConverting::ShowProgress(const std::vector<TRunningRowLine>& running, int done, int rows,
                                      int percent, const std::string& timeLeft) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only the first rowsAtOnce lines are visible, so running[i] lands on the i-th visible
        // line. Visible lines with no running row are blanked.
        if (!lines[i].name->isVisible()) continue;
        if (i < running.size()) {
            lines[i].name->setText(ToQt(running[i].Name));
            lines[i].name->setToolTip(ToQt(running[i].Name));
            lines[i].bar->setValue(running[i].Percent);
        } else {
            lines[i].name->setText(QString());
            lines[i].bar->setValue(0);
        }
    }
    pbTotal->setValue(percent);
    lblDone->setText(QString("Done: %1 of %2").arg(done).arg(rows));
    // An empty timeLeft clears the label rather than showing "Time left: " with nothing after it.
    lblTimeLeft->setText(timeLeft.empty() ? QString() : ToQt("Time left: " + timeLeft));
}

void TfrmRowsConverting::closeEvent(QCloseEvent* event) {
    // The close is accepted when no CloseQuery is set or CloseQuery returns true; otherwise the
    // window stays open.
    if (hiding_ || !CloseQuery || CloseQuery()) {
        event->accept();
        return;
    }
    event->ignore();
}
