#include "ui/kit/rounded_frame.h"

#include <QPainter>

#include "ui/kit/paint.h"

namespace kit {

RoundedFrame::RoundedFrame(QWidget* parent) : QWidget(parent) {}

void RoundedFrame::set_fill(const QColor& fill) {
    fill_ = fill;
    update();
}

void RoundedFrame::set_border(const QColor& color, int width) {
    border_ = color;
    border_width_ = width;
    update();
}

void RoundedFrame::set_border_color(const QColor& color) {
    border_ = color;
    update();
}

void RoundedFrame::set_radius(int radius) {
    radius_ = radius;
    update();
}

void RoundedFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_rounded(painter, QRectF(rect()), fill_, border_, border_width_, radius_);
}

}  // namespace kit
