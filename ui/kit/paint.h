#pragma once
// The one drawing recipe of the kit: a rounded rectangle with an optional fill and border.
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace kit {

// True for a colour that draws something (valid and not fully transparent).
inline bool visible(const QColor& c) { return c.isValid() && c.alpha() > 0; }

// Fills rect with fill and draws a border of border_width inside it, corners rounded by radius;
// an invisible fill or border, or a width of 0, is left out.
void paint_rounded(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border,
                   int border_width, int radius);

}  // namespace kit
