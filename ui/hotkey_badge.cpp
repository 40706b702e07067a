/*
 * Builds a shortcut badge: a transparent frame packed left holds one cap label per key, and the
 * description is packed to its right. Colours are applied once in the constructor and again on
 * each theme change, through the caps and description kept in key_labels_ and desc_label_.
 */
#include "ui/hotkey_badge.h"

#include "ui/kit/fonts.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"

namespace ui {

using config::Role;
using kit::Side;

HotkeyBadge::HotkeyBadge(QWidget* parent, const QStringList& keys, const QString& description) : QWidget(parent) {
    auto* keys_frame = new QWidget(this);
    keys_frame->setObjectName("keys_frame");
    kit::pack(keys_frame, {.side = Side::left});

    const QFont mono = kit::font(config::FONTS().mono, QFont::Monospace);
    for (const QString& key : keys) {
        auto* cap = new kit::Label(key, keys_frame);
        cap->setFont(mono);
        cap->set_radius(2);
        cap->set_inner_spacing(8, 4);
        // Each cap is followed by 4 pixels; after the last cap these add to the description's 12,
        // making the 16 gap.
        kit::pack(cap, {.side = Side::left, .padx = {0, 4}});
        key_labels_.push_back(cap);
    }

    desc_label_ = new kit::Label(description, this);
    desc_label_->setObjectName("desc_label");
    desc_label_->setFont(kit::font(config::FONTS().small));
    kit::pack(desc_label_, {.side = Side::left, .padx = {12, 0}});

    // apply_colors walks key_labels_ and desc_label_, so it can only run after both are built.
    apply_colors();
    register_theme_callback(this);
}

void HotkeyBadge::apply_colors() {
    for (kit::Label* cap : key_labels_) {
        cap->set_text_color(color(Role::text_primary));
        cap->set_fill(color(Role::bg_input));
    }
    desc_label_->set_text_color(color(Role::text_secondary));
}

void HotkeyBadge::on_theme_change() { apply_colors(); }

}  // namespace ui
