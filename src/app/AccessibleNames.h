#pragma once

class QLabel;
class QWidget;

// What a screen reader calls a control: the text of the label beside it. (A picture button is
// named by its window after the caption on its picture or the command it stands for.)
void NameByLabel(QLabel& label, QWidget& control);
