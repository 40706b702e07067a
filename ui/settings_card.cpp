/*
 * Builds a bordered card whose optional title and content frame are packed top to bottom, with the
 * content frame expanding to fill the rest. Colours come from the palette through apply_colors,
 * which runs once at construction and again on each theme change.
 */
#include "ui/settings_card.h"

#include "ui/kit/fonts.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"

namespace ui {

using config::Role;
using kit::Fill;

SettingsCard::SettingsCard(QWidget* parent, const QString& title) : kit::RoundedFrame(parent) {
    set_radius(2);
    // Default for an untitled card: 16 above and below the content.
    kit::Pad content_pady = 16;
    if (!title.isEmpty()) {
        title_label_ = new kit::Label(title, this);
        title_label_->setObjectName("title_label");
        title_label_->setFont(kit::font(config::FONTS().subheading));
        title_label_->set_anchor(Qt::AlignLeft);
        kit::pack(title_label_, {.fill = Fill::x, .padx = 20, .pady = {16, 12}});
        // The title's bottom pad of 12 already separates it from the content, so the content
        // frame's top pad drops to 0.
        content_pady = {0, 16};
    }
    content_frame_ = new QWidget(this);
    content_frame_->setObjectName("content_frame");
    kit::pack(content_frame_, {.fill = Fill::both, .expand = true, .padx = 20, .pady = content_pady});

    // apply_colors checks title_label_ because an untitled card never creates it.
    apply_colors();
    register_theme_callback(this);
}

void SettingsCard::apply_colors() {
    set_fill(color(Role::bg_secondary));
    set_border(color(Role::border), 1);
    if (title_label_) title_label_->set_text_color(color(Role::text_primary));
}

void SettingsCard::on_theme_change() { apply_colors(); }

}  // namespace ui
