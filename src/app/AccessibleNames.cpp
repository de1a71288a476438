/*
 * Copies the label's current text into the control's accessible name and makes the label its
 * buddy.
 */
#include "app/AccessibleNames.h"

#include <QLabel>

void NameByLabel(QLabel& label, QWidget& control) {
    control.setAccessibleName(label.text());
    label.setBuddy(&control);
}
