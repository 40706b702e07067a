#pragma once
// The header's 44 by 36 button that switches between the light and the dark theme. It shows the
// theme a click leads to: a sun while the theme is dark, a moon otherwise. No fill of its own;
// border `border`, hover fill `bg_input`.
#include <QWidget>

#include <functional>
#include <string>

#include "ui/kit/button.h"

namespace ui {

class ThemeToggleButton : public QWidget {
public:
    // command is called with the new theme name after every switch by this button, once every
    // theme callback (this button's own among them) has run.
    explicit ThemeToggleButton(QWidget* parent, std::function<void(const std::string&)> command = {});

    kit::Button* button() const { return button_; }

    // Theme callback: the glyph, then the border and the hover fill.
    void on_theme_change();

private:
    void toggle_theme();
    void update_icon();

    std::function<void(const std::string&)> command_;
    kit::Button* button_;
};

}  // namespace ui
