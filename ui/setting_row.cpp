/*
 * Assembles an activity row: main_row holds a full-width ModernSwitch, and only when an intensity
 * variable is given a second frame follows with an indented SnapSlider. The owner shows or hides
 * that frame later; both methods do nothing on a row built without a slider, since the frame and
 * slider pointers stay null.
 */
#include "ui/setting_row.h"

#include "ui/kit/pack_layout.h"

namespace ui {

using kit::Fill;

SettingRow::SettingRow(QWidget* parent, const QString& label, kit::BoolVar& toggle_var, kit::IntVar* intensity_var,
                       const QString& intensity_label, std::function<void()> on_toggle,
                       std::function<void()> on_intensity, bool show_intensity)
    : QWidget(parent) {
    main_row_ = new QWidget(this);
    main_row_->setObjectName("main_row");
    kit::pack(main_row_, {.fill = Fill::x});

    // The switch is a child of main_row_, not of the row, so main_row_ stays the first packed item
    // and keeps the switch on top of the optional slider.
    switch_ = new ModernSwitch(main_row_, label, toggle_var, std::move(on_toggle));
    switch_->setObjectName("switch");
    kit::pack(switch_, {.fill = Fill::x});

    if (intensity_var) {
        intensity_frame_ = new QWidget(this);
        intensity_frame_->setObjectName("intensity_frame");
        // An empty intensity_label falls back to "Intensity"; a given one such as "Speed" is used
        // as it stands.
        const QString caption = intensity_label.isEmpty() ? QStringLiteral("Intensity") : intensity_label;
        intensity_slider_ = new SnapSlider(intensity_frame_, caption, *intensity_var, std::move(on_intensity));
        intensity_slider_->setObjectName("intensity_slider");
        // The left pad of 20 gives the indent under the switch, and the top pad of 4 separates the
        // slider from the switch line.
        kit::pack(intensity_slider_, {.fill = Fill::x, .padx = {20, 0}, .pady = {4, 0}});
        // Its place is below main_row; hidden, it takes no room there.
        kit::pack(intensity_frame_, {.fill = Fill::x});
        // Visibility is set only after packing, so the frame keeps its packed slot and a later
        // show puts it back below main_row.
        intensity_frame_->setVisible(show_intensity);
    }
}

void SettingRow::set_intensity_visible(bool visible) {
    if (intensity_frame_) intensity_frame_->setVisible(visible);
}

void SettingRow::refresh_intensity() {
    if (intensity_slider_) intensity_slider_->refresh();
}

}  // namespace ui
