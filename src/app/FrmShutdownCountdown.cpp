/*
 * Shows the shutdown countdown text with a Cancel button. ShowCountdown stores the cancel callback
 * and brings the dialog to the front. SetCountdownText keeps the label and its accessible name in
 * step. CloseCountdown ends the countdown quietly by dropping the callback before hiding. Cancel,
 * Esc (reject) and the close box all go through CancelCountdown, which runs the stored callback at
 * most once.
 */
#include "app/FrmShutdownCountdown.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QtText.h"
#include "storage/MessageBoxes.h"

TfrmShutdownCountdown::TfrmShutdownCountdown(QWidget* owner) : QDialog(owner) {
    setObjectName("frmShutdownCountdown");
    setWindowTitle(kApplicationTitle);
    // CustomizeWindowHint turns off the default decorations, so only the title and the close box
    // come back through the two hints after it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);

    lblCountdown = new QLabel(ToQt(TShutdownCountdown::CountdownText(TShutdownCountdown::kSeconds)), this);
    lblCountdown->setObjectName("lblCountdown");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setDefault(true);
    btnCancel->setAccessibleName("Cancel");
    // Screen readers read the label's current text; SetCountdownText repeats this after every
    // change.
    lblCountdown->setAccessibleName(lblCountdown->text());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(lblCountdown);
    layout->addLayout(buttons);
    // The size is fixed from the layout built around the initial countdown text.
    setFixedSize(sizeHint());
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelCountdown(); });
}

void TfrmShutdownCountdown::ShowCountdown(const std::string& text, std::function<void()> cancel) {
    cancel_ = std::move(cancel);
    SetCountdownText(text);
    show();
    raise();
    activateWindow();
}

void TfrmShutdownCountdown::SetCountdownText(const std::string& text) {
    lblCountdown->setText(ToQt(text));
    lblCountdown->setAccessibleName(lblCountdown->text());
}

void TfrmShutdownCountdown::CloseCountdown() {
    // Dropped first, so a later Esc or close on the hidden dialog finds no callback to run.
    cancel_ = nullptr;
    hide();
}

void TfrmShutdownCountdown::CancelCountdown() {
    // The countdown closes the window through CloseCountdown.
    if (auto cancel = std::move(cancel_)) cancel();
    hide();
}

// Esc reaches the countdown's cancel instead of QDialog's plain rejection.
void TfrmShutdownCountdown::reject() { CancelCountdown(); }

void TfrmShutdownCountdown::closeEvent(QCloseEvent* event) {
    // Accepted so the window closes; the cancellation then runs as for the Cancel button.
    event->accept();
    CancelCountdown();
}
