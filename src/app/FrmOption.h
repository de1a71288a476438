#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "app/QtSelector.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The options dialog: the eight option selectors and the custom profiles. Shown without being
// modal; OK, Cancel and the close box hide it. What its buttons and its profile box do is
// TOptionsDialogLogic, connected by its handlers (OptionsDialogHandlers.h).
class TfrmOption : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFontPixelSize = 10;

    explicit TfrmOption(QWidget* owner);
    ~TfrmOption() override;

    QLabel* lblCustomProfile;
    QComboBox* cbbCustomProfile;
    QPushButton* btnAdd;
    QPushButton* btnSave;
    QPushButton* btnDel;
    QGroupBox* grpAdvOptions;
    QComboBox* cbbVideoSize;
    QComboBox* cbbVideoBitrate;
    QComboBox* cbbFramerate;
    QComboBox* cbbAspectratio;
    QComboBox* cbbAudioBitrate;
    QComboBox* cbbAudioSample;
    QComboBox* cbbAudioVolumeGain;
    QComboBox* cbbAudioChannels;
    QPushButton* btnApply;
    QPushButton* btnCancel;
    // "If the output exists:" (IfOutputExistsCaptions), beside the buttons.
    QLabel* lblIfOutputExists;
    QComboBox* cbbIfOutputExists;
    // How many rows a batch converts at once: "1" (one after another, the default) up to the
    // processors the program may use.
    QLabel* lblRowsAtOnce;
    QComboBox* cbbRowsAtOnce;

    int RowsAtOnce() const;
    // Clamped to the choices; the first when out of range.
    void SetRowsAtOnce(int rows);

    // The core's view of the nine selectors.
    QtSelector& VideoSize() { return *selectors_[0]; }
    QtSelector& VideoBitrate() { return *selectors_[1]; }
    QtSelector& Framerate() { return *selectors_[2]; }
    QtSelector& Aspectratio() { return *selectors_[3]; }
    QtSelector& AudioBitrate() { return *selectors_[4]; }
    QtSelector& AudioSample() { return *selectors_[5]; }
    QtSelector& AudioVolumeGain() { return *selectors_[6]; }
    QtSelector& AudioChannels() { return *selectors_[7]; }
    QtSelector& CustomProfile() { return *selectors_[8]; }
    QtSelector& IfOutputExists() { return *ifOutputExists_; }
    // Cancel: "If the output exists:" back to its choice when the dialog was opened.
    void RestoreIfOutputExists();

    // Esc: as Cancel.
    void reject() override;

signals:
    // Opened by the program (not shown again by the window system), centred: FormShow.
    void opened();
    // Esc, or the dialog's own reject: as Cancel.
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What a screen reader calls each control.
    void NameControls();

    std::array<std::unique_ptr<QtSelector>, 9> selectors_;
    std::unique_ptr<QtSelector> ifOutputExists_;
    int ifOutputExistsShown_ = 0;  // its choice when the dialog was shown, which Cancel restores
};
