#pragma once
// A slider with whole steps (positions 0 to steps), painted: a track with border and corner
// radius 1, the progress from the track's start to the knob's centre, and a knob 24 long at full
// height. At least 140 by 8; it takes the width it is given.
//
// It reports only the user's moves: a press or drag that brings the knob to another position
// calls the move hook once with that position (inside guarded()); a press on the position it
// already shows, and every set_value by the program, report nothing. No keyboard focus, no wheel.
#include <QColor>
#include <QWidget>

#include <functional>

namespace kit {

struct SliderColors {
    QColor track;
    QColor progress;
    QColor knob;
    QColor knob_hover;  // the knob while the pointer is over the slider
    QColor border;
};

class StepSlider : public QWidget {
public:
    explicit StepSlider(int steps, QWidget* parent = nullptr);

    int value() const { return value_; }
    // Moves the knob without reporting; clamped to 0..steps.
    void set_value(int value);
    void on_user_move(std::function<void(int)> hook);

    void set_colors(const SliderColors& colors);
    const SliderColors& colors() const { return colors_; }

    // The centre of the knob at a position, in widget coordinates.
    int knob_center(int position) const;

    QSize sizeHint() const override { return {140, 8}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void move_to(double x);

    int steps_;
    int value_ = 0;
    std::function<void(int)> on_user_move_;
    SliderColors colors_;
    bool hovered_ = false;
};

}  // namespace kit
