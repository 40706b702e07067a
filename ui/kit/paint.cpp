#include "ui/kit/paint.h"

namespace kit {

void paint_rounded(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border,
                   int border_width, int radius) {
    const bool with_border = border_width > 0 && visible(border);
    if (!visible(fill) && !with_border) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(visible(fill) ? QBrush(fill) : QBrush(Qt::NoBrush));
    QRectF r = rect;
    if (with_border) {
        painter.setPen(QPen(border, border_width));
        const qreal half = border_width / 2.0;
        r.adjust(half, half, -half, -half);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(r, radius, radius);
    painter.restore();
}

}  // namespace kit
