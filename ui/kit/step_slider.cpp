#include "ui/kit/step_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/kit/guarded.h"
#include "ui/kit/paint.h"

namespace kit {

namespace {
constexpr int KNOB_LENGTH = 24;
constexpr int RADIUS = 1;
constexpr int BORDER = 1;
}  // namespace

StepSlider::StepSlider(int steps, QWidget* parent) : QWidget(parent), steps_(std::max(steps, 1)) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(sizeHint().height());
    setMinimumWidth(sizeHint().width());
}

void StepSlider::set_value(int value) {
    value_ = std::clamp(value, 0, steps_);
    update();
}

void StepSlider::on_user_move(std::function<void(int)> hook) { on_user_move_ = std::move(hook); }

void StepSlider::set_colors(const SliderColors& colors) {
    colors_ = colors;
    update();
}

int StepSlider::knob_center(int position) const {
    const double span = width() - KNOB_LENGTH;
    return static_cast<int>(std::lround(KNOB_LENGTH / 2.0 + position * span / steps_));
}

void StepSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track(rect());
    paint_rounded(painter, track, colors_.track, colors_.border, BORDER, RADIUS);
    const int centre = knob_center(value_);
    paint_rounded(painter, QRectF(BORDER, BORDER, centre - BORDER, height() - 2 * BORDER), colors_.progress, QColor(),
                  0, RADIUS);
    const QRectF knob(centre - KNOB_LENGTH / 2.0, 0, KNOB_LENGTH, height());
    paint_rounded(painter, knob, hovered_ ? colors_.knob_hover : colors_.knob, QColor(), 0, RADIUS);
}

// The position whose knob centre lies nearest to x; a report only when it differs from the one
// shown.
void StepSlider::move_to(double x) {
    const double span = width() - KNOB_LENGTH;
    const double at = span > 0 ? (x - KNOB_LENGTH / 2.0) * steps_ / span : 0.0;
    const int position = std::clamp(static_cast<int>(std::lround(at)), 0, steps_);
    if (position == value_) return;
    value_ = position;
    update();
    if (on_user_move_) guarded([&] { on_user_move_(position); })();
}

void StepSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    move_to(event->position().x());
}

void StepSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    move_to(event->position().x());
}

void StepSlider::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void StepSlider::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

}  // namespace kit
