#pragma once
// A frame that paints a rounded rectangle: fill, border and corner radius. Without fill and border
// it paints nothing, so its container shows through (a plain QWidget does the same).
#include <QColor>
#include <QWidget>

namespace kit {

class RoundedFrame : public QWidget {
public:
    explicit RoundedFrame(QWidget* parent = nullptr);

    // An invalid or transparent colour means none.
    void set_fill(const QColor& fill);
    void set_border(const QColor& color, int width);
    void set_border_color(const QColor& color);
    void set_radius(int radius);

    QColor fill() const { return fill_; }
    QColor border_color() const { return border_; }
    int border_width() const { return border_width_; }
    int radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    int border_width_ = 0;
    int radius_ = 0;
};

}  // namespace kit
