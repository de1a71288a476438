/*
 * Builds the options dialog by hand at fixed pixel positions, then wraps its lists in selectors
 * for the rest of the program. The dialog keeps little state of its own: the "If the output
 * exists:" choice is saved each time the program opens the dialog, so that RestoreIfOutputExists
 * can put it back on Cancel. Esc does not hide the dialog by itself; it only emits
 * cancelRequested, while the close box always hides it. The rows-at-once list holds the counts
 * from 1 up to the processor count, and its index is that count minus one.
 */
#include "app/FrmOption.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "app/AccessibleNames.h"
#include "app/DropDownWidth.h"
#include "profiles/ConversionSettings.h"
#include "text/ProcessorCount.h"

namespace {

QLabel* Label(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // The label is sized to its text before it is placed, so the text is not cut off at the
    // default width.
    label->adjustSize();
    label->move(left, top);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text, const QRect& place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    // No button becomes the default on focus, so Enter always goes to btnApply, the one made
    // default below.
    button->setAutoDefault(false);
    return button;
}

QComboBox* List(QWidget* parent, const char* name, int left, int top, int width) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Every list gets the same fixed height of 21 pixels, whatever its width.
    box->setGeometry(left, top, width, 21);
    box->setEditable(false);
    box->setMaxVisibleItems(12);
    return box;
}

}  // namespace

TfrmOption::TfrmOption(QWidget* owner) : QDialog(owner) {
    setObjectName("frmOption");
    setWindowTitle("Options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(476, 260);
    // The dialog's font (Liberation Sans where it stands in for MS Sans Serif) at the size that
    // shows its longest label, "Audio Bitrate(kbps):", whole in the 94 pixels before its list.
    QFont font("MS Sans Serif");
    font.setPixelSize(kFontPixelSize);
    setFont(font);

    lblCustomProfile = Label(this, "lblCustomProfile", "Custom Profile:", 8, 27);
    cbbCustomProfile = new QComboBox(this);
    cbbCustomProfile->setObjectName("cbbCustomProfile");
    cbbCustomProfile->setGeometry(112, 24, 185, 21);
    // Editable so that a new profile's name can be typed in.
    cbbCustomProfile->setEditable(true);
    // Typed text is never added to the items when Enter is pressed, and no completion is offered
    // from them.
    cbbCustomProfile->setInsertPolicy(QComboBox::NoInsert);
    cbbCustomProfile->setCompleter(nullptr);
    btnAdd = Button(this, "btnAdd", "Add", {304, 22, 49, 24});
    btnSave = Button(this, "btnSave", "Save", {356, 22, 49, 24});
    btnDel = Button(this, "btnDel", "Delete", {408, 22, 49, 24});

    grpAdvOptions = new QGroupBox("Advanced Options", this);
    grpAdvOptions->setObjectName("grpAdvOptions");
    grpAdvOptions->setGeometry(12, 48, 449, 153);
    // The top of each of the four rows; each label sits 3 pixels lower so its text lines up with
    // its list.
    const int rows[] = {19, 51, 83, 114};
    Label(grpAdvOptions, "lblVideoSize", "Video Size:", 6, rows[0] + 3);
    cbbVideoSize = List(grpAdvOptions, "cbbVideoSize", 100, rows[0], 117);
    Label(grpAdvOptions, "lblVideoBitrate", "Video Bitrate(kbps):", 6, rows[1] + 3);
    cbbVideoBitrate = List(grpAdvOptions, "cbbVideoBitrate", 100, rows[1], 117);
    Label(grpAdvOptions, "lblFramerate", "Frame Rate(fps):", 6, rows[2] + 3);
    cbbFramerate = List(grpAdvOptions, "cbbFramerate", 100, rows[2], 117);
    Label(grpAdvOptions, "lblAspectratio", "Aspect Ratio:", 6, rows[3] + 3);
    cbbAspectratio = List(grpAdvOptions, "cbbAspectratio", 100, rows[3], 117);
    Label(grpAdvOptions, "lblAudioBitrate", "Audio Bitrate(kbps):", 229, rows[0] + 3);
    cbbAudioBitrate = List(grpAdvOptions, "cbbAudioBitrate", 323, rows[0], 116);
    Label(grpAdvOptions, "lblAudioSample", "Audio Sample(khz):", 230, rows[1] + 3);
    cbbAudioSample = List(grpAdvOptions, "cbbAudioSample", 323, rows[1], 116);
    Label(grpAdvOptions, "lblAudioVolumeGain", "Audio Volume(%):", 230, rows[2] + 3);
    cbbAudioVolumeGain = List(grpAdvOptions, "cbbAudioVolumeGain", 323, rows[2], 116);
    Label(grpAdvOptions, "lblAudioChannels", "Audio Channels:", 230, rows[3] + 3);
    cbbAudioChannels = List(grpAdvOptions, "cbbAudioChannels", 323, rows[3], 116);

    btnApply = Button(this, "btnApply", "OK", {296, 216, 73, 25});
    btnApply->setDefault(true);
    btnCancel = Button(this, "btnCancel", "Cancel", {384, 216, 73, 25});

    // Two rows beside the buttons, below the options: what a row does when its output's name is
    // taken, and how many rows a batch converts at once.
    lblIfOutputExists = Label(this, "lblIfOutputExists", "If the output exists:", 12, 210);
    cbbIfOutputExists = List(this, "cbbIfOutputExists", 112, 206, 170);
    lblRowsAtOnce = Label(this, "lblRowsAtOnce", "Rows at once:", 12, 236);
    cbbRowsAtOnce = List(this, "cbbRowsAtOnce", 112, 232, 60);
    // There is always at least one item, even when ProcessorsAvailable returns zero or less. With
    // 4 processors the items are "1" to "4".
    for (int rows = 1; rows <= std::max(1, ProcessorsAvailable()); ++rows) cbbRowsAtOnce->addItem(QString::number(rows));
    cbbRowsAtOnce->setCurrentIndex(0);

    // The order must match the index each accessor in the header reads: VideoSize is 0 and
    // CustomProfile is 8.
    QComboBox* boxes[9] = {cbbVideoSize,    cbbVideoBitrate,    cbbFramerate,
                           cbbAspectratio,  cbbAudioBitrate,    cbbAudioSample,
                           cbbAudioVolumeGain, cbbAudioChannels, cbbCustomProfile};
    for (size_t i = 0; i < selectors_.size(); ++i) {
        selectors_[i] = std::make_unique<QtSelector>(*boxes[i]);
        FitDropDownToItems(*boxes[i]);
    }
    ifOutputExists_ = std::make_unique<QtSelector>(*cbbIfOutputExists);
    // The choice starts at the first caption until a setting or RestoreIfOutputExists changes it.
    ifOutputExists_->SetItems(IfOutputExistsCaptions());
    ifOutputExists_->SetItemIndex(0);
    NameControls();
}

TfrmOption::~TfrmOption() = default;

void TfrmOption::NameControls() {
    NameByLabel(*lblCustomProfile, *cbbCustomProfile);
    // The list's text box, where a new profile's name is typed, is read on its own.
    if (QLineEdit* text = cbbCustomProfile->lineEdit()) text->setAccessibleName(lblCustomProfile->text());
    const std::pair<const char*, QComboBox*> lists[] = {
        {"lblVideoSize", cbbVideoSize},       {"lblVideoBitrate", cbbVideoBitrate},
        {"lblFramerate", cbbFramerate},       {"lblAspectratio", cbbAspectratio},
        {"lblAudioBitrate", cbbAudioBitrate}, {"lblAudioSample", cbbAudioSample},
        {"lblAudioVolumeGain", cbbAudioVolumeGain}, {"lblAudioChannels", cbbAudioChannels},
    };
    // The label is found by the object name the constructor gave it, so these names must match
    // those strings; the result is dereferenced without a check.
    for (const auto& [label, list] : lists) NameByLabel(*grpAdvOptions->findChild<QLabel*>(label), *list);
    for (QPushButton* button : {btnAdd, btnSave, btnDel, btnApply, btnCancel})
        button->setAccessibleName(button->text());
    grpAdvOptions->setAccessibleName(grpAdvOptions->title());
    NameByLabel(*lblIfOutputExists, *cbbIfOutputExists);
    NameByLabel(*lblRowsAtOnce, *cbbRowsAtOnce);
}

// Index 2 gives 3 rows. An index of -1 (an empty list) still gives 1.
int TfrmOption::RowsAtOnce() const { return std::max(1, cbbRowsAtOnce->currentIndex() + 1); }

void TfrmOption::SetRowsAtOnce(int rows) {
    // With 4 items, SetRowsAtOnce(3) selects index 2, while SetRowsAtOnce(0) or SetRowsAtOnce(6)
    // selects the first item, "1".
    cbbRowsAtOnce->setCurrentIndex(rows >= 1 && rows <= cbbRowsAtOnce->count() ? rows - 1 : 0);
}

void TfrmOption::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Skipping here means the window system's re-show neither recentres the dialog, nor overwrites
    // the Cancel snapshot, nor emits opened.
    if (event->spontaneous()) return;  // shown again by the window system, not opened
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred on the primary screen's available area each time the program opens it.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    ifOutputExistsShown_ = ifOutputExists_->ItemIndex();
    emit opened();
}

void TfrmOption::RestoreIfOutputExists() { ifOutputExists_->SetItemIndex(ifOutputExistsShown_); }

// QDialog::reject is not called, so Esc leaves the dialog shown; hiding and restoring are left to
// whoever handles cancelRequested.
void TfrmOption::reject() { emit cancelRequested(); }

void TfrmOption::closeEvent(QCloseEvent* event) {
    // The close box hides the dialog; the snapshot is not restored, cbbProfile not refilled.
    event->accept();
    hide();
}
