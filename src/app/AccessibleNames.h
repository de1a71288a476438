#pragma once

class QLabel;
class QWidget;
class TFrmMainForm;
class TfrmOption;

// What a screen reader calls each control: the text of the label beside it, or, for a picture
// button, the caption on its picture or the command it stands for.
void NameByLabel(QLabel& label, QWidget& control);
void NameMainWindowControls(TFrmMainForm& window);
void NameOptionControls(TfrmOption& dialog);
