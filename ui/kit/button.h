#pragma once
// A painted button: fill, text colour, border, corner radius and a hover fill, drawn from the
// colours it was given (never from style sheets, whose hover is always live).
//
// Hover: the pointer entering shows the hover fill, leaving shows the fill. Any look setter
// shows the plain look at once, even while the pointer is over the button; the hover fill
// returns only when the pointer leaves and enters again. The enter and leave hooks run after
// the button's own hover handling, so the colours they set are what shows.
//
// Takes no keyboard focus.
#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace kit {

class Button : public QAbstractButton {
public:
    explicit Button(const QString& text = {}, QWidget* parent = nullptr);

    // Called on every click, inside guarded(): an error is reported and the window goes on.
    void set_command(std::function<void()> command);
    void on_enter(std::function<void()> hook);
    void on_leave(std::function<void()> hook);

    // Look setters. An invalid or transparent fill paints no fill; an invalid hover fill shows the
    // fill under the pointer.
    void set_fill(const QColor& fill);
    void set_hover_fill(const QColor& fill);
    void set_text_color(const QColor& color);
    void set_border(const QColor& color, int width);
    void set_border_color(const QColor& color);
    void set_radius(int radius);

    QColor fill() const { return fill_; }
    QColor hover_fill() const { return hover_fill_; }
    QColor text_color() const { return text_color_; }
    QColor border_color() const { return border_; }
    int border_width() const { return border_width_; }
    // The fill drawn now: the hover fill while the hover look shows, else the fill.
    QColor painted_fill() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void plain_look();

    std::function<void()> command_;
    std::function<void()> on_enter_;
    std::function<void()> on_leave_;
    QColor fill_;
    QColor hover_fill_;
    QColor text_color_;
    QColor border_;
    int border_width_ = 0;
    int radius_ = 0;
    bool hover_look_ = false;
};

}  // namespace kit
