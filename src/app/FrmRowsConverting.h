#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "conversion/RowsBatch.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The progress window of a batch of several rows at once: a line per running row (its file's
// name and a bar), the batch's total bar, how many rows are done and the time left, and Stop.
// Not modal; the main window is disabled beneath it. Stop and the close request go to the
// batch, which asks first.
class TfrmRowsConverting : public QWidget, public IRowsProgressView {
    Q_OBJECT
public:
    explicit TfrmRowsConverting(QWidget* owner);

    void ShowRows(int rowsAtOnce) override;
    void HideRows() override;
    void ShowProgress(const std::vector<TRunningRowLine>& running, int done, int rows, int percent,
                      const std::string& timeLeft) override;

    // Stop pressed; the close request, whose answer is whether the window may close.
    std::function<void()> StopClicked;
    std::function<bool()> CloseQuery;

    struct Line {
        QLabel* name;
        QProgressBar* bar;
    };
    std::vector<Line> lines;
    QProgressBar* pbTotal;
    QLabel* lblDone;
    QLabel* lblTimeLeft;
    QPushButton* btnStop;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* rows_;
    bool hiding_ = false;  // hidden by the batch, not closed by the user
};
