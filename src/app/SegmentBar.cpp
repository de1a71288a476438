/*
 * Two widgets of the segment marker bar. TPictureStrip paints its picture stretched over itself
 * and reports each press, double clicks included, through MouseDown before passing it on. TMarker
 * paints its glyph over the button colour with black keyed out, and keeps the keyed copy until the
 * glyph's cache key changes. While the left button drags a TMarker, it reports a proposed left
 * edge through Dragged and does not move itself.
 */
#include "app/SegmentBar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/Artwork.h"
#include "app/WindowShape.h"

TPictureStrip::TPictureStrip(QWidget* parent, const char* name, const QPixmap& picture)
    : QWidget(parent), picture_(picture) {
    setObjectName(name);
}

void TPictureStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), picture_);
}

namespace {

// The modifier state reported with a press: the pressed button, the buttons held, the keys and
// the double-click flag.
MouseState MouseStateOf(const QMouseEvent& event) {
    MouseState state;
    // button() is the button that changed and buttons() the ones held after it, so OR-ing the two
    // puts the pressed button into the held set. A right press therefore reports rightButton; left
    // is set only when left is the pressed button.
    const Qt::MouseButtons held = event.buttons() | event.button();
    state.leftButton = event.button() == Qt::LeftButton;
    state.rightButton = (held & Qt::RightButton) != 0;
    state.middleButton = (held & Qt::MiddleButton) != 0;
    state.ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    state.shift = (event.modifiers() & Qt::ShiftModifier) != 0;
    state.alt = (event.modifiers() & Qt::AltModifier) != 0;
    state.doubleClick = event.type() == QEvent::MouseButtonDblClick;
    return state;
}

}  // namespace

void TPictureStrip::mousePressEvent(QMouseEvent* event) {
    if (MouseDown) MouseDown(MouseStateOf(*event));
    QWidget::mousePressEvent(event);
}

void TPictureStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (MouseDown) MouseDown(MouseStateOf(*event));
    // What QWidget's own double click does, without reporting the press a second time.
    QWidget::mousePressEvent(event);
}

TMarker::TMarker(QWidget* parent, const char* name, const QLabel& glyph)
    : QWidget(parent), glyph_(glyph) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
}

void TMarker::paintEvent(QPaintEvent*) {
    const QPixmap glyph = glyph_.pixmap();
    // Keying converts the whole image, so the keyed copy is rebuilt only when the label's pixmap
    // has a new cache key.
    if (glyph.cacheKey() != glyphKey_) {
        keyedGlyph_ = QPixmap::fromImage(KeyOutColour(glyph.toImage(), qRgb(0, 0, 0)));
        glyphKey_ = glyph.cacheKey();
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.drawPixmap(rect(), keyedGlyph_);
}

void TMarker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The screen x and the widget's own x are kept from the press, so each move is measured from
    // the press itself and errors do not add up from move to move.
    dragging_ = true;
    pressX_ = qRound(event->globalPosition().x());
    pressLeft_ = x();
    event->accept();
}

void TMarker::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Measured on the screen: the marker moves under the mouse while it is dragged.
    const int left = pressLeft_ + qRound(event->globalPosition().x()) - pressX_;
    event->accept();
    // The widget is not moved here: pressed at screen x 400 with its left edge at 30, a move to
    // screen x 412 reports 42.
    if (Dragged) Dragged(left);
}

void TMarker::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release ends the drag; releasing another button leaves it going.
    if (event->button() == Qt::LeftButton) dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}
