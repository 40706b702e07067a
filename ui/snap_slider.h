#pragma once
// A caption at the left and a three-position slider with "Low", "Med" and "High" above its left
// end, middle and right end. It keeps an integer variable equal to the slider by hand: a move by
// the user sets the variable and then runs the command; refresh() shows the variable after the
// owner changed it, silently.
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

#include "ui/kit/label.h"
#include "ui/kit/step_slider.h"
#include "ui/kit/variables.h"

namespace ui {

// The slider colours of the live palette: track `bg_input`, progress and knob `button_bg`, knob
// under the pointer `button_hover`, border `border`.
kit::SliderColors slider_colors();

class SnapSlider : public QWidget {
public:
    // The slider starts at variable's value (which must outlive it). command runs after every
    // move by the user that changes the level, once slider and variable hold the new level.
    SnapSlider(QWidget* parent, const QString& label, kit::IntVar& variable, std::function<void()> command = {});

    // Moves the slider to the variable's value; writes nothing, runs no command.
    void refresh();

    kit::Label* label() const { return label_; }
    const std::array<kit::Label*, 3>& intensity_labels() const { return intensity_labels_; }
    kit::StepSlider* slider() const { return slider_; }

    // Theme callback: captions and slider take the live palette's colours again.
    void on_theme_change();

private:
    void on_slide(double value);
    void apply_colors();

    kit::IntVar& variable_;
    std::function<void()> command_;
    bool updating_ = false;
    kit::Label* label_;
    std::array<kit::Label*, 3> intensity_labels_{};
    kit::StepSlider* slider_;
};

}  // namespace ui
