#pragma once
// One activity row: a ModernSwitch and, below it and indented 20, an optional SnapSlider for the
// activity's intensity, which the owner shows or hides. No colours of its own.
#include <QString>
#include <QWidget>

#include <functional>

#include "ui/kit/variables.h"
#include "ui/modern_switch.h"
#include "ui/snap_slider.h"

namespace ui {

class SettingRow : public QWidget {
public:
    // Without intensity_var the row has no slider. The slider's caption is intensity_label, or
    // "Intensity" when that is empty. on_toggle runs after a user flip of the switch,
    // on_intensity after a user move of the slider. The variables must outlive the row.
    SettingRow(QWidget* parent, const QString& label, kit::BoolVar& toggle_var, kit::IntVar* intensity_var = nullptr,
               const QString& intensity_label = {}, std::function<void()> on_toggle = {},
               std::function<void()> on_intensity = {}, bool show_intensity = false);

    // Shows the slider below the switch, or takes it out of the layout (it keeps its position and
    // variable). A row without a slider ignores the call.
    void set_intensity_visible(bool visible);
    // The slider shows its variable again (SnapSlider::refresh); nothing without a slider.
    void refresh_intensity();

    QWidget* main_row() const { return main_row_; }
    ModernSwitch* modern_switch() const { return switch_; }
    QWidget* intensity_frame() const { return intensity_frame_; }     // nullptr without a slider
    SnapSlider* intensity_slider() const { return intensity_slider_; }  // nullptr without a slider

private:
    QWidget* main_row_;
    ModernSwitch* switch_;
    QWidget* intensity_frame_ = nullptr;
    SnapSlider* intensity_slider_ = nullptr;
};

}  // namespace ui
