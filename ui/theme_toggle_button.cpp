#include "ui/theme_toggle_button.h"

#include "ui/kit/fonts.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"

namespace ui {

using config::Role;

ThemeToggleButton::ThemeToggleButton(QWidget* parent, std::function<void(const std::string&)> command)
    : QWidget(parent), command_(std::move(command)) {
    button_ = new kit::Button(QString(), this);
    button_->setObjectName("button");
    button_->setFixedSize(44, 36);
    button_->set_radius(2);
    button_->set_fill(Qt::transparent);
    button_->set_hover_fill(color(Role::bg_input));
    button_->set_border(color(Role::border), 1);
    button_->set_command([this] { toggle_theme(); });
    kit::pack(button_);

    update_icon();
    register_theme_callback(this);
}

// The glyph of the theme a click leads to, in "SF Pro Text" at 20 on every system.
void ThemeToggleButton::update_icon() {
    button_->setText(get_current_theme() == "dark" ? QStringLiteral("\u2600") : QStringLiteral("\u263E"));
    button_->setFont(kit::font(QStringLiteral("SF Pro Text"), 20));
    button_->set_text_color(color(Role::text_primary));
}

// Switches the theme (every theme callback runs, this button's too), then reports it.
void ThemeToggleButton::toggle_theme() {
    const std::string new_theme = get_current_theme() == "dark" ? "light" : "dark";
    set_theme(new_theme);
    if (command_) command_(new_theme);
}

void ThemeToggleButton::on_theme_change() {
    update_icon();
    button_->set_border_color(color(Role::border));
    button_->set_hover_fill(color(Role::bg_input));
}

}  // namespace ui
