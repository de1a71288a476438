#pragma once

#include <QObject>

class IMessageBoxes;
class TBatchConversion;
class TBatchTimeLeft;
class TConvertingProgress;
class TfrmConverting;

// The progress dialog's handlers: its showing, its 500 ms timer, Stop and the close request,
// each run inside the handler guard. Made at start-up with the objects they reach; connected to
// the dialog for as long as they live.
class TProgressDialogHandlers : public QObject {
public:
    TProgressDialogHandlers(TfrmConverting& dialog, TConvertingProgress& progress, TBatchTimeLeft& timeLeft,
                            TBatchConversion& batch, IMessageBoxes& boxes);

    // The dialog goes from hidden to shown.
    void FormShow();
    // Every 500 ms: the spinner and the bars; the time left counts down between the encoder's
    // status texts.
    void tmrChangingTimer();
    // Stop asks, then ends the batch after the row in progress.
    void btnStop1Click();
    // The close request (the window manager's button, Alt+F4): while a batch runs the dialog asks
    // first; the batch itself hides the dialog without closing it. Whether it may close.
    bool FormCloseQuery();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Handler>
    void Run(Handler&& handler);

    TfrmConverting& dialog_;
    TConvertingProgress& progress_;
    TBatchTimeLeft& timeLeft_;
    TBatchConversion& batch_;
    IMessageBoxes& boxes_;
};
