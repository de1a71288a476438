#pragma once

#include <QObject>

class IMessageBoxes;
class INamePrompt;
class TOptionsDialogLogic;
class TfrmOption;

// The options dialog's handlers: its opening, the custom profile box, Add, Save, Delete, OK and
// Cancel (Esc too), each the dialog logic's step run inside the handler guard; OK and Cancel
// then hide the dialog. Made at start-up with the objects they reach; connected to the dialog for
// as long as they live.
class TOptionsDialogHandlers : public QObject {
public:
    TOptionsDialogHandlers(TfrmOption& dialog, TOptionsDialogLogic& logic, INamePrompt& namePrompt,
                           IMessageBoxes& boxes);

private:
    template <class Handler>
    void Run(Handler&& handler);

    TfrmOption& dialog_;
    TOptionsDialogLogic& logic_;
    INamePrompt& namePrompt_;
    IMessageBoxes& boxes_;
    int rowsAtOnceShown_ = 1;  // when the dialog opened; Cancel goes back to it
};
