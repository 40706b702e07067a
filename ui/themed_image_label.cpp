/*
 * Converts both images to pixmaps once, then picks one by the registry's appearance at each paint.
 * A theme change only schedules a repaint.
 */
#include "ui/themed_image_label.h"

#include <QPainter>

#include "ui/theme.h"

namespace ui {

ThemedImageLabel::ThemedImageLabel(QWidget* parent, const QImage& light, const QImage& dark, QSize size)
    : QWidget(parent), light_(QPixmap::fromImage(light)), dark_(QPixmap::fromImage(dark)), size_(size) {
    setFixedSize(size_);
    register_theme_callback(this);
}

const QPixmap& ThemedImageLabel::shown() const { return appearance_mode() == Appearance::light ? light_ : dark_; }

void ThemedImageLabel::on_theme_change() { update(); }

void ThemedImageLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Smooth when a high-density display scales the picture up.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pixmap is stretched into the fixed rectangle whatever its own size, so a different
    // aspect ratio is distorted.
    painter.drawPixmap(QRect(QPoint(0, 0), size_), shown());
}

}  // namespace ui
