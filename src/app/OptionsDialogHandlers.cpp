/*
 * Connects the options dialog's signals to TOptionsDialogLogic steps, each run inside Guarded with
 * the given message boxes. On opening, the rows-at-once value is recorded. Cancel restores that
 * value after the logic's cancel step and RestoreIfOutputExists, then hides the dialog.
 */
#include "app/OptionsDialogHandlers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/FrmOption.h"
#include "app/HandlerGuard.h"
#include "profiles/OptionsDialogLogic.h"

TOptionsDialogHandlers::TOptionsDialogHandlers(TfrmOption& dialog, TOptionsDialogLogic& logic,
                                               INamePrompt& namePrompt, IMessageBoxes& boxes)
    : dialog_(dialog), logic_(logic), namePrompt_(namePrompt), boxes_(boxes) {
    // Each step is a lambda run through Run; this object is the connections' context.
    const auto on = [this](auto* sender, auto signal, auto step) {
        connect(sender, signal, this, [this, step] { Run(step); });
    };
    on(&dialog_, &TfrmOption::opened, [this] {
        logic_.FormShow();
        // Read after the logic's FormShow, so it is the value the dialog shows once opened.
        rowsAtOnceShown_ = dialog_.RowsAtOnce();
    });
    // Every change the user makes in the box, by picking an item or by typing.
    on(dialog_.cbbCustomProfile, &QComboBox::activated, [this] { logic_.cbbCustomProfileChange(); });
    // textEdited fires only for typing, not for text the program sets, just as activated fires
    // only for the user's picks.
    on(dialog_.cbbCustomProfile->lineEdit(), &QLineEdit::textEdited, [this] { logic_.cbbCustomProfileChange(); });
    on(dialog_.btnAdd, &QPushButton::clicked, [this] { logic_.btnAddClick(namePrompt_); });
    on(dialog_.btnSave, &QPushButton::clicked, [this] { logic_.btnSaveClick(); });
    on(dialog_.btnDel, &QPushButton::clicked, [this] { logic_.btnDelClick(); });
    on(dialog_.btnApply, &QPushButton::clicked, [this] {
        logic_.btnApplyClick();
        dialog_.hide();
    });
    // One cancel is shared by the Cancel button and the dialog's cancel request.
    const auto cancel = [this] {
        logic_.btnCancelClick();
        dialog_.RestoreIfOutputExists();
        // Opened at 2 and changed to 4, Cancel puts the box back to 2.
        dialog_.SetRowsAtOnce(rowsAtOnceShown_);
        dialog_.hide();
    };
    on(dialog_.btnCancel, &QPushButton::clicked, cancel);
    on(&dialog_, &TfrmOption::cancelRequested, cancel);
}

template <class Handler>
void TOptionsDialogHandlers::Run(Handler&& handler) {
    Guarded(boxes_, std::forward<Handler>(handler));
}
