/*
 * Shows a small frameless busy box while source files are added. ShowModal runs a local event
 * loop, and the first show starts a spinner timer and a one-shot timer. The one-shot timer runs
 * AddFiles on fileList_, then SaveInitDir, and then closes the box. Closing hides it, hideEvent
 * stops both timers and quits the loop, and ShowModal returns.
 */
#include "app/FrmInitFileForm.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

#include "app/QtText.h"
#include "media/AddSourceFiles.h"
#include "storage/MessageBoxes.h"

TFrmInitFileForm::TFrmInitFileForm(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("FrmInitFileForm");
    setWindowTitle(kApplicationTitle);  // what window managers list
    setFixedSize(273, 45);

    bsSkinPanel1 = new QFrame(this);
    bsSkinPanel1->setObjectName("bsSkinPanel1");
    bsSkinPanel1->setGeometry(0, 0, 273, 45);
    bsSkinPanel1->setFrameShape(QFrame::Box);
    bsSkinPanel1->setStyleSheet("QFrame#bsSkinPanel1 { border: 1px solid #0b3f70; }");

    Image1 = new QLabel(bsSkinPanel1);
    Image1->setObjectName("Image1");
    Image1->setGeometry(1, 1, 271, 43);
    QPixmap blue(271, 43);
    blue.fill(QColor(13, 103, 197));
    // A solid blue pixmap lies under the text, inside the panel's 1 px border.
    Image1->setPixmap(blue);
    Image1->setScaledContents(true);

    lblInfo = new QLabel("Reading file information...", bsSkinPanel1);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setGeometry(1, 16, 271, 28);
    lblInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font("Arial");
    font.setPointSize(8);
    font.setBold(true);
    lblInfo->setFont(font);
    lblInfo->setStyleSheet("color: white; background: transparent;");

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Timer1 steps the spinner text once a second; Timer2 fires once, 300 ms after the show, to
    // start the work.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(300);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

void TFrmInitFileForm::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop is local. modalLoop_ points at it only while it runs, so FormClose can quit it.
    modalLoop_ = &loop;
    show();
    // If the box is hidden again by the time show returns, the loop is not entered, since nothing
    // would quit it.
    if (isVisible()) loop.exec();
    modalLoop_ = nullptr;
}

void TFrmInitFileForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->geometry();
        // Example with the 273 by 45 box: left + 206 and top + 220, after integer division.
        move(frame.left() + (686 - width()) / 2, frame.top() + (486 - height()) / 2);
    }
    FormShow();
}

void TFrmInitFileForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only hides made by the program stop the work and end the loop; a window-system hide leaves
    // both running.
    if (!event->spontaneous()) FormClose();
}

void TFrmInitFileForm::FormShow() {
    SpinStep = 1;
    Timer1->start();
    Timer2->start();
}

void TFrmInitFileForm::Timer2Timer() {
    // Pending events, including the box's first paint, run before the work begins.
    QCoreApplication::processEvents();
    Timer2->stop();
    // Closed in the end whatever the adding did.
    struct CloseAtEnd {
        TFrmInitFileForm& form;
        ~CloseAtEnd() { form.close(); }
    } closeAtEnd{*this};
    // Both steps are optional callbacks. The close at scope exit hides the box, which runs
    // FormClose and ends ShowModal's loop.
    if (AddFiles) AddFiles(fileList_);
    if (SaveInitDir) SaveInitDir();
}

void TFrmInitFileForm::Timer1Timer() {
    QCoreApplication::processEvents();
    // The text cycles through BusySpinnerText's steps, starting from step 1 at each show.
    SpinStep = NextSpinStep(SpinStep);
    lblInfo->setText(ToQt(BusySpinnerText(SpinStep)));
}

void TFrmInitFileForm::FormClose() {
    Timer1->stop();
    Timer2->stop();
    // When the box was shown without ShowModal, there is no loop to quit.
    if (modalLoop_ != nullptr) modalLoop_->quit();
}
