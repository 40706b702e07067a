#pragma once
// An on/off switch without a caption of its own, 52 by 28: a 48 by 26 track with corner radius 2
// at its left, centred in height, and a square knob that stands at the track's left end when off
// and at its right end when on.
//
// Bound to a BoolVar: a change of the variable by the program moves the switch silently; a click
// by the user flips it, sets the variable and then runs the command (inside guarded()). Takes no
// keyboard focus.
#include <QAbstractButton>
#include <QColor>

#include <functional>

#include "ui/kit/variables.h"

namespace kit {

struct SwitchColors {
    QColor track_off;
    QColor track_on;
    QColor knob;
    QColor knob_hover;  // the knob while the pointer is over the switch
};

class ToggleSwitch : public QAbstractButton {
public:
    ToggleSwitch(BoolVar& variable, std::function<void()> command, QWidget* parent = nullptr);

    void set_colors(const SwitchColors& colors);
    const SwitchColors& colors() const { return colors_; }

    QSize sizeHint() const override { return {52, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> command_;
    SwitchColors colors_;
    bool hovered_ = false;
};

}  // namespace kit
