/*
 * Connects the progress dialog's open signal, its change timer and its Stop button to the progress
 * display, the time-left estimate and the batch. Each call is wrapped by Run in the handler guard
 * with the message boxes. An event filter on the dialog turns its close events into a close query,
 * so a close can be refused while a batch runs.
 */
#include "app/ProgressDialogHandlers.h"

#include <QCloseEvent>
#include <QTimer>

#include "app/BitmapButton.h"
#include "app/FrmConverting.h"
#include "app/HandlerGuard.h"
#include "conversion/BatchConversion.h"
#include "conversion/BatchTimeLeft.h"
#include "conversion/ConvertingProgress.h"

TProgressDialogHandlers::TProgressDialogHandlers(TfrmConverting& dialog, TConvertingProgress& progress,
                                                 TBatchTimeLeft& timeLeft, TBatchConversion& batch,
                                                 IMessageBoxes& boxes)
    : dialog_(dialog), progress_(progress), timeLeft_(timeLeft), batch_(batch), boxes_(boxes) {
    // Each connection has this object as its context, so it is cut when the handlers are
    // destroyed.
    connect(&dialog_, &TfrmConverting::opened, this, [this] { Run([&] { FormShow(); }); });
    connect(dialog_.tmrChanging, &QTimer::timeout, this, [this] { Run([&] { tmrChangingTimer(); }); });
    connect(dialog_.btnStop, &QAbstractButton::clicked, this, [this] { Run([&] { btnStop1Click(); }); });
    dialog_.installEventFilter(this);
}

template <class Handler>
void TProgressDialogHandlers::Run(Handler&& handler) {
    Guarded(boxes_, std::forward<Handler>(handler));
}

void TProgressDialogHandlers::FormShow() { progress_.FormShow(); }

// On each tick the progress is advanced before the time left is shown.
void TProgressDialogHandlers::tmrChangingTimer() {
    progress_.tmrChangingTimer();
    timeLeft_.Show();
}

void TProgressDialogHandlers::btnStop1Click() { batch_.btnStop1Click(); }

bool TProgressDialogHandlers::FormCloseQuery() {
    // Nothing is asked when no batch runs or the dialog is already hidden; only a visible dialog
    // over a running batch asks the batch.
    if (!batch_.Running() || !dialog_.isVisible()) return true;
    // mayClose starts false, so the dialog stays if the batch's query does not complete inside the
    // guard.
    bool mayClose = false;
    Run([&] { mayClose = batch_.FormCloseQuery(); });
    return mayClose;
}

bool TProgressDialogHandlers::eventFilter(QObject* watched, QEvent* event) {
    // Ignoring the event and returning true consumes the close, so Qt leaves the dialog open;
    // every other event passes on.
    if (watched == &dialog_ && event->type() == QEvent::Close && !FormCloseQuery()) {
        event->ignore();
        return true;  // the dialog stays
    }
    return QObject::eventFilter(watched, event);
}
