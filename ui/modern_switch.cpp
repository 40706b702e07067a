/*
 * Builds the upper line of a setting row: the caption packed at the left to take the spare width,
 * the switch packed at the right at its own size. Both take their colours from the live palette
 * once here and again whenever the theme callback registered at the end of construction runs.
 */
#include "ui/modern_switch.h"

#include "ui/kit/fonts.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"

namespace ui {

using config::Role;

kit::SwitchColors switch_colors() {
    return {color(Role::border), color(Role::button_bg), color(Role::text_primary), color(Role::text_secondary)};
}

ModernSwitch::ModernSwitch(QWidget* parent, const QString& text, kit::BoolVar& variable, std::function<void()> command)
    : QWidget(parent) {
    label_ = new kit::Label(text, this);
    label_->setObjectName("label");
    label_->setFont(kit::font(config::FONTS().body));
    label_->set_anchor(Qt::AlignLeft);
    // Packed before the switch and with expand, so the caption takes whatever width the switch
    // leaves and the switch stays at the right edge.
    kit::pack(label_, {.side = kit::Side::left, .fill = kit::Fill::both, .expand = true});

    switch_ = new kit::ToggleSwitch(variable, std::move(command), this);
    switch_->setObjectName("switch");
    kit::pack(switch_, {.side = kit::Side::right});

    // Colours are set before registering, so the first paint already uses the live palette.
    label_->set_text_color(color(Role::text_primary));
    switch_->set_colors(switch_colors());
    register_theme_callback(this);
}

void ModernSwitch::on_theme_change() {
    label_->set_text_color(color(Role::text_primary));
    switch_->set_colors(switch_colors());
}

}  // namespace ui
