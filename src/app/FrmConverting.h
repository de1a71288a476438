#pragma once

#include <QWidget>
#include <memory>

#include "app/QtControls.h"
#include "conversion/BatchTimeLeft.h"
#include "conversion/ProgressView.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;
class TBitmapButton;

// The progress dialog shown while a batch runs: shaped from its picture, white Arial labels,
// the current-file and whole-batch bars, the spinner line and Stop. Not modal. Its arithmetic
// is TConvertingProgress; its handlers (ProgressDialogHandlers.h) connect to its timer, its Stop
// button, its showing and its close request.
class TfrmConverting : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 435;
    static constexpr int kClientHeight = 222;

    explicit TfrmConverting(QWidget* owner);
    ~TfrmConverting() override;

    QLabel* rzfrmshpConverting;
    QLabel* lblInfo;
    QLabel* lblCurConvertFileL;
    QLabel* lblCurFileName;
    QLabel* lblTotalFilr;
    QProgressBar* pbTotal;
    QLabel* lblCurprog;
    QProgressBar* ProgressBar1;
    QLabel* lblPersent;
    TBitmapButton* btnStop;
    QStatusBar* statState;
    QTimer* tmrChanging;
    // Beside the bars' captions, right-aligned: the current file's speed, the batch's time left.
    QLabel* lblSpeed;
    QLabel* lblTimeLeft;

    // The controls as the progress arithmetic drives them.
    TProgressView View();
    IProgressBar& FileBar() { return *progressBar1_; }
    TTimeLeftView TimeLeftView() { return TTimeLeftView{*speed_, *timeLeft_}; }

signals:
    // Shown by the program (not again by the window system), shaped and centred: FormShow.
    void opened();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shaped_ = false;
    std::unique_ptr<QtProgressBar> progressBar1_;
    std::unique_ptr<QtProgressBar> total_;
    std::unique_ptr<QtLabelText> persent_;
    std::unique_ptr<QtLabelText> info_;
    std::unique_ptr<QtLabelText> curFileName_;
    std::unique_ptr<QtStatusText> state_;
    std::unique_ptr<QtLabelText> speed_;
    std::unique_ptr<QtLabelText> timeLeft_;
};
