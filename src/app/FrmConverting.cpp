/*
 * Builds the batch progress dialog by hand on its background picture. Labels, two bars, a Stop
 * button and a status bar are placed at fixed positions. Each is then wrapped in an adapter that
 * the progress code drives through View, FileBar and TimeLeftView; the adapters refer to the
 * dialog's own controls, so they serve only while the dialog lives. The refresh timer starts in
 * the constructor, while shaping, centring and the opened signal wait for a program-made show.
 */
#include "app/FrmConverting.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>

#include "app/Artwork.h"
#include "app/BitmapButton.h"
#include "app/WindowShape.h"

namespace {

// Every caption shares one look: 8-point white text, optionally bold, on a transparent background
// at an absolute rectangle.
QLabel* WhiteLabel(QWidget* parent, const char* name, const char* text, const QRect& place,
                   bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font("Arial");
    font.setPointSize(8);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet("color: white; background: transparent;");
    label->setGeometry(place);
    return label;
}

QProgressBar* Bar(QWidget* parent, const char* name, const QRect& place) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(place);
    bar->setTextVisible(false);
    return bar;
}

}  // namespace

TfrmConverting::TfrmConverting(QWidget* owner) : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("frmConverting");
    setWindowTitle("Converting");
    resize(kClientWidth, kClientHeight);

    // The background picture is created first so the later children stack above it.
    rzfrmshpConverting = new QLabel(this);
    rzfrmshpConverting->setObjectName("rzfrmshpConverting");
    rzfrmshpConverting->setGeometry(0, 0, kClientWidth, kClientHeight);
    rzfrmshpConverting->setPixmap(ArtworkPixmap("converting"));

    lblInfo = WhiteLabel(this, "lblInfo", "Please wait . . .", {48, 12, 360, 18}, true);
    lblCurConvertFileL = WhiteLabel(this, "lblCurConvertFileL", "Current Convert File:", {20, 52, 110, 16});
    lblCurFileName = WhiteLabel(this, "lblCurFileName", "", {132, 52, 283, 16});
    lblTotalFilr = WhiteLabel(this, "lblTotalFilr", "Total File:", {20, 76, 200, 16});
    pbTotal = Bar(this, "pbTotal", {20, 94, 395, 14});
    lblCurprog = WhiteLabel(this, "lblCurprog", "Current File:", {20, 116, 200, 16});
    ProgressBar1 = Bar(this, "ProgressBar1", {20, 134, 395, 14});
    lblPersent = WhiteLabel(this, "lblPersent", "Current: 1, Total: ...", {20, 166, 290, 16});
    btnStop = new TBitmapButton(this, "btnStop", "stopconvert", {327, 160, 88, 26});
    // These share rows with the captions: lblTotalFilr spans 20 to 220 and lblTimeLeft spans 220
    // to 415. Right-aligned, their text ends at the bars' right edge (20 + 395).
    lblTimeLeft = WhiteLabel(this, "lblTimeLeft", "", {220, 76, 195, 16});
    lblSpeed = WhiteLabel(this, "lblSpeed", "", {220, 116, 195, 16});
    for (QLabel* label : {lblTimeLeft, lblSpeed}) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    statState = new QStatusBar(this);
    statState->setObjectName("statState");
    statState->setSizeGripEnabled(false);
    // Spans the dialog less 8 px on each side.
    statState->setGeometry(8, 196, kClientWidth - 16, 20);
    statState->setStyleSheet("QStatusBar { color: #c9d3df; background: transparent; }");

    // Each adapter is made from a reference to a control created above, so this must follow the
    // controls.
    progressBar1_ = std::make_unique<QtProgressBar>(*ProgressBar1);
    total_ = std::make_unique<QtProgressBar>(*pbTotal);
    persent_ = std::make_unique<QtLabelText>(*lblPersent);
    info_ = std::make_unique<QtLabelText>(*lblInfo);
    curFileName_ = std::make_unique<QtLabelText>(*lblCurFileName);
    state_ = std::make_unique<QtStatusText>(*statState);
    speed_ = std::make_unique<QtLabelText>(*lblSpeed);
    timeLeft_ = std::make_unique<QtLabelText>(*lblTimeLeft);

    tmrChanging = new QTimer(this);
    tmrChanging->setObjectName("tmrChanging");
    // Ticks every 500 ms from construction, whether or not the dialog is showing; its handlers are
    // connected from outside.
    tmrChanging->setInterval(500);
    tmrChanging->start();
}

TfrmConverting::~TfrmConverting() = default;

// Built fresh on each call from the same adapters.
TProgressView TfrmConverting::View() {
    return TProgressView{*progressBar1_, *total_, *persent_, *info_, *curFileName_, *state_};
}

void TfrmConverting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows the window system makes by itself, such as after un-minimizing, skip shaping, centring
    // and the opened signal.
    if (event->spontaneous()) return;
    // The shape is applied only once; later shows keep it.
    if (!shaped_) {
        ApplyShape(*this, ArtworkImage("converting"));
        shaped_ = true;
    }
    // Centred on the main window.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->geometry();
        // With the 435 by 222 client, left + (686 − 435) / 2 = left + 125 and top + (486 − 222) /
        // 2 = top + 132.
        move(frame.left() + (686 - width()) / 2, frame.top() + (486 - height()) / 2);
    }
    emit opened();
}
