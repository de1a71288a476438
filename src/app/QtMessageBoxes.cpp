/*
 * Shows the program's message boxes with QMessageBox. It maps the interface's icons and button
 * sets to Qt's, then maps Qt's answer back to the interface's codes. Show is ShowDetailed with no
 * details.
 */
#include "app/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "app/QtText.h"

namespace {

// None, and any value not listed, give a box without an icon.
QMessageBox::Icon ToQtIcon(IMessageBoxes::Icon icon) {
    switch (icon) {
        case IMessageBoxes::Icon::Error: return QMessageBox::Critical;
        case IMessageBoxes::Icon::Warning: return QMessageBox::Warning;
        case IMessageBoxes::Icon::Question: return QMessageBox::Question;
        case IMessageBoxes::Icon::Information: return QMessageBox::Information;
        case IMessageBoxes::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Any value outside the three sets falls back to a single OK button.
QMessageBox::StandardButtons ToQtButtons(IMessageBoxes::Buttons buttons) {
    switch (buttons) {
        case IMessageBoxes::Buttons::Ok: return QMessageBox::Ok;
        case IMessageBoxes::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case IMessageBoxes::Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

}  // namespace

int QtMessageBoxes::Show(const std::string& text, const std::string& caption, Icon icon,
                         Buttons buttons) {
    return ShowDetailed(text, std::string(), caption, icon, buttons);
}

int QtMessageBoxes::ShowDetailed(const std::string& text, const std::string& details, const std::string& caption,
                                 Icon icon, Buttons buttons) {
    QMessageBox box(ToQtIcon(icon), ToQt(caption), ToQt(text), ToQtButtons(buttons),
                    QApplication::activeWindow());
    // An empty details string adds no Show Details button.
    if (!details.empty()) box.setDetailedText(ToQt(details));
    box.setWindowModality(Qt::ApplicationModal);
    // exec blocks in a nested event loop until the box is closed, then returns the button pressed.
    switch (box.exec()) {
        case QMessageBox::Ok: return kOk;
        case QMessageBox::Yes: return kYes;
        case QMessageBox::No: return kNo;
        case QMessageBox::Cancel: return kCancel;
        default: break;
    }
    // Closed with the close box or Esc: the box's escape button, as the system reports it.
    if (buttons == Buttons::Ok) return kOk;
    // Otherwise a Yes/No box reports No and a Yes/No/Cancel box reports Cancel; for example, Esc
    // on a Yes/No question gives kNo.
    return buttons == Buttons::YesNo ? kNo : kCancel;
}
