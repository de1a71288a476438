#include "app/AccessibleNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "app/BitmapButton.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "app/VideoWindow.h"

void NameByLabel(QLabel& label, QWidget& control) {
    control.setAccessibleName(label.text());
    label.setBuddy(&control);
}

void NameMainWindowControls(TFrmMainForm& m) {
    NameByLabel(*m.lblOutputFileTypeName, *m.cbbOutputFiletype);
    NameByLabel(*m.lblProfileSettings, *m.cbbProfile);
    NameByLabel(*m.lblOutputFolderInfo, *m.edtOutputFolder);
    NameByLabel(*m.Label1, *m.chkShutdown);
    NameByLabel(*m.Label2, *m.chkShowOutputDirectory);
    const std::pair<QWidget*, const char*> named[] = {
        {m.btnWindowMinimize, "Minimize"},   {m.btnWindowClose, "Close"},
        {m.btnHomePage, "Home Page"},        {m.btnEMail, "E-mail"},
        {m.btnAbout, "About"},               {m.btnOptions, "Options"},
        {m.RzBmpButton1, "Browse…"},         {m.btnSelectOutputFolder, "Browse…"},
        {m.btnPlay, "Play"},                 {m.btnPause, "Pause"},
        {m.btnStop, "Stop"},                 {m.btnOpenFile, "Add Files"},
        {m.btnRemoveFile, "Remove"},         {m.btnClearFile, "Clear List"},
        {m.btnConvert, "Convert"},           {m.DSVideoWindowEx1, "Preview"},
        {m.Splitter1, "Segment Start"},      {m.Splitter2, "Segment End"},
        {&m.dxTreeSourceFileInfo().View(), "Source Files"},
    };
    for (const auto& [control, name] : named) control->setAccessibleName(QString::fromUtf8(name));
}

void NameOptionControls(TfrmOption& o) {
    NameByLabel(*o.lblCustomProfile, *o.cbbCustomProfile);
    // The list's text box, where a new profile's name is typed, is read on its own.
    if (QLineEdit* text = o.cbbCustomProfile->lineEdit()) text->setAccessibleName(o.lblCustomProfile->text());
    const std::pair<const char*, QComboBox*> lists[] = {
        {"lblVideoSize", o.cbbVideoSize},       {"lblVideoBitrate", o.cbbVideoBitrate},
        {"lblFramerate", o.cbbFramerate},       {"lblAspectratio", o.cbbAspectratio},
        {"lblAudioBitrate", o.cbbAudioBitrate}, {"lblAudioSample", o.cbbAudioSample},
        {"lblAudioVolumeGain", o.cbbAudioVolumeGain}, {"lblAudioChannels", o.cbbAudioChannels},
    };
    for (const auto& [label, list] : lists) NameByLabel(*o.grpAdvOptions->findChild<QLabel*>(label), *list);
    for (QPushButton* button : {o.btnAdd, o.btnSave, o.btnDel, o.btnApply, o.btnCancel})
        button->setAccessibleName(button->text());
    o.grpAdvOptions->setAccessibleName(o.grpAdvOptions->title());
    NameByLabel(*o.lblIfOutputExists, *o.cbbIfOutputExists);
}
