#pragma once
// A text at the left and an on/off switch at the right, on a transparent frame: the upper line of
// every setting row. Only the switch reacts to the pointer; the text is no caption of it.
#include <QString>
#include <QWidget>

#include <functional>

#include "ui/kit/label.h"
#include "ui/kit/toggle_switch.h"
#include "ui/kit/variables.h"

namespace ui {

// The switch colours of the live palette: track off `border`, on `button_bg`, knob
// `text_primary`, knob under the pointer `text_secondary`.
kit::SwitchColors switch_colors();

class ModernSwitch : public QWidget {
public:
    // The switch is bound to variable (which must outlive it); command runs after a user flip,
    // with the variable already holding the new value, never after a change by the program.
    ModernSwitch(QWidget* parent, const QString& text, kit::BoolVar& variable, std::function<void()> command = {});

    kit::Label* label() const { return label_; }
    kit::ToggleSwitch* toggle_switch() const { return switch_; }

    // Theme callback: the text and the switch take the live palette's colours again.
    void on_theme_change();

private:
    kit::Label* label_;
    kit::ToggleSwitch* switch_;
};

}  // namespace ui
