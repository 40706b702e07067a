#pragma once
// What the widget tests share: the painted colour of a widget at a point (a probe, not a golden
// image: fonts fall back differently per machine), pointer enter and leave as Qt delivers them, and
// finished layout work.
#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include <string>

namespace guitest {

// The colour painted at p (logical coordinates) when w draws itself and its children.
inline QColor painted(QWidget* w, QPoint p) {
    const QImage image = w->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio));
}

inline std::string name(const QColor& c) { return c.name(QColor::HexRgb).toUpper().toStdString(); }

inline void enter(QWidget* w) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &event);
}

inline void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// Delivers what Qt has queued (a widget added to a shown window is shown by a queued call) and
// applies every pending layout below top (Qt lays out lazily).
inline void settle(QWidget* top) {
    QApplication::sendPostedEvents();
    if (top->layout()) top->layout()->activate();
    QApplication::sendPostedEvents();
}

// w's rectangle in top's coordinates.
inline QRect rect_in(const QWidget* w, const QWidget* top) {
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

}  // namespace guitest
