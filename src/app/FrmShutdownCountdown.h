#pragma once

#include <QDialog>
#include <functional>

#include "conversion/ShutdownCountdown.h"

class QLabel;
class QPushButton;

// The power-off countdown's window: captioned "Kestrava", the seconds left and Cancel. It keeps
// the program's other windows from input while it is up; Cancel, Esc and its close box cancel.
class TfrmShutdownCountdown : public QDialog, public ICountdownWindow {
    Q_OBJECT
public:
    explicit TfrmShutdownCountdown(QWidget* owner);

    void ShowCountdown(const std::string& text, std::function<void()> cancel) override;
    void SetCountdownText(const std::string& text) override;
    void CloseCountdown() override;

    QLabel* lblCountdown;
    QPushButton* btnCancel;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CancelCountdown();

    std::function<void()> cancel_;
};
