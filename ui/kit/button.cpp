/*
 * Paints a QAbstractButton from colours it stores. hover_look_ is the only hover state: enterEvent
 * sets it on an enabled button, while leaveEvent and every look setter (through plain_look) clear
 * it, and paintEvent reads it through painted_fill. Click, enter and leave callbacks each run
 * through guarded, so an exception they throw is reported and does not leave the event handler.
 */
#include "ui/kit/button.h"

#include <QPainter>

#include "ui/kit/guarded.h"
#include "ui/kit/paint.h"

namespace kit {

Button::Button(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    // command_ is read at click time, so set_command after construction still takes effect; with
    // no command, a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (command_) guarded(command_)();
    });
}

void Button::set_command(std::function<void()> command) { command_ = std::move(command); }
void Button::on_enter(std::function<void()> hook) { on_enter_ = std::move(hook); }
void Button::on_leave(std::function<void()> hook) { on_leave_ = std::move(hook); }

void Button::plain_look() {
    hover_look_ = false;
    update();
}

void Button::set_fill(const QColor& fill) {
    fill_ = fill;
    plain_look();
}

void Button::set_hover_fill(const QColor& fill) {
    hover_fill_ = fill;
    plain_look();
}

void Button::set_text_color(const QColor& color) {
    text_color_ = color;
    plain_look();
}

void Button::set_border(const QColor& color, int width) {
    border_ = color;
    border_width_ = width;
    plain_look();
}

void Button::set_border_color(const QColor& color) {
    border_ = color;
    plain_look();
}

void Button::set_radius(int radius) {
    radius_ = radius;
    plain_look();
}

// With hover_look_ true but an invalid hover_fill_, fill_ is painted.
QColor Button::painted_fill() const { return hover_look_ && hover_fill_.isValid() ? hover_fill_ : fill_; }

QSize Button::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // The text gets 24 pixels of width and 12 of height around it; drawText centres it, so this is
    // 12 on each side and 6 above and below.
    return {fm.horizontalAdvance(text()) + 24, fm.height() + 12};
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_rounded(painter, QRectF(rect()), painted_fill(), border_, border_width_, radius_);
    // With no text colour set, the palette's ButtonText colour is used.
    painter.setPen(text_color_.isValid() ? text_color_ : palette().color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void Button::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // A disabled button shows no hover look, but the enter hook still runs.
    if (isEnabled()) {
        hover_look_ = true;
        update();
    }
    if (on_enter_) guarded(on_enter_)();
}

void Button::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_look_ = false;
    update();
    if (on_leave_) guarded(on_leave_)();
}

}  // namespace kit
