/*
 * Maps the core's numeric box kinds to IMessageBoxes icons and button sets. Every box shown here
 * is captioned kApplicationTitle.
 */
#include "storage/MessageBoxes.h"

bool ShowMessageBox(IMessageBoxes& boxes, const std::string& text, int kind) {
    // Empty details select the plain Show in the overload below.
    return ShowMessageBox(boxes, text, kind, std::string());
}

bool ShowMessageBox(IMessageBoxes& boxes, const std::string& text, int kind, const std::string& details) {
    IMessageBoxes::Icon icon;
    switch (kind) {
        case 0: icon = IMessageBoxes::Icon::Error; break;
        case 1: icon = IMessageBoxes::Icon::Warning; break;
        case 2: icon = IMessageBoxes::Icon::Question; break;
        case 3: icon = IMessageBoxes::Icon::Information; break;
        default: return false;
    }
    const int pressed = details.empty()
                            ? boxes.Show(text, kApplicationTitle, icon, IMessageBoxes::Buttons::Ok)
                            : boxes.ShowDetailed(text, details, kApplicationTitle, icon, IMessageBoxes::Buttons::Ok);
    // Any button pressed counts as shown; only kNone, meaning no box appeared, gives false.
    return pressed != IMessageBoxes::kNone;
}

// Here the kind picks the buttons, not the icon: kind 1 is OK with the information icon, whereas
// ShowMessageBox shows kind 1 as a warning.
int AppMessageBox(IMessageBoxes& boxes, const std::string& text, int kind) {
    IMessageBoxes::Buttons buttons;
    switch (kind) {
        case 1: buttons = IMessageBoxes::Buttons::Ok; break;
        case 2: buttons = IMessageBoxes::Buttons::YesNo; break;
        case 3: buttons = IMessageBoxes::Buttons::YesNoCancel; break;
        default: return IMessageBoxes::kNone;
    }
    return boxes.Show(text, kApplicationTitle, IMessageBoxes::Icon::Information, buttons);
}

bool AskYesNo(IMessageBoxes& boxes, const std::string& text) {
    // No, kNone and any other code all give false.
    return boxes.Show(text, kApplicationTitle, IMessageBoxes::Icon::None,
                      IMessageBoxes::Buttons::YesNo) == IMessageBoxes::kYes;
}
