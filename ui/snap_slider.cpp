/*
 * Builds a caption and a three-step slider with Low/Med/High labels above it, kept in step with an
 * integer variable owned elsewhere. A user move goes through on_slide, which writes the snapped
 * level to the slider and the variable and then runs the command. refresh copies the variable back
 * to the slider without writing or calling anything. Colours are applied at construction and on
 * every theme change.
 */
#include "ui/snap_slider.h"

#include <cmath>

#include "ui/kit/fonts.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"

namespace ui {

using config::Role;
using kit::Fill;
using kit::Side;

kit::SliderColors slider_colors() {
    return {color(Role::bg_input), color(Role::button_bg), color(Role::button_bg), color(Role::button_hover),
            color(Role::border)};
}

SnapSlider::SnapSlider(QWidget* parent, const QString& label, kit::IntVar& variable, std::function<void()> command)
    : QWidget(parent), variable_(variable), command_(std::move(command)) {
    const config::Fonts& fonts = config::FONTS();
    label_ = new kit::Label(label, this);
    label_->setObjectName("label");
    label_->setFont(kit::font(fonts.small));
    label_->set_anchor(Qt::AlignLeft);
    // A minimum width of 70 lets sliders in stacked rows start at the same x, as long as each
    // caption fits in 70.
    label_->setMinimumWidth(70);
    kit::pack(label_, {.side = Side::left, .padx = {0, 8}});

    auto* slider_container = new QWidget(this);
    slider_container->setObjectName("slider_container");
    kit::pack(slider_container, {.side = Side::left, .fill = Fill::both, .expand = true});

    auto* labels_frame = new QWidget(slider_container);
    labels_frame->setObjectName("labels_frame");
    kit::pack(labels_frame, {.fill = Fill::x, .pady = {0, 4}});

    // Left, expanding middle and right placement puts the three captions over the slider's left
    // end, centre and right end.
    const kit::Pack placement[3] = {
        {.side = Side::left},
        {.side = Side::left, .expand = true},
        {.side = Side::right},
    };
    const Qt::Alignment anchor[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new kit::Label(QString::fromUtf8(INTENSITY_LABELS[static_cast<std::size_t>(i)]), labels_frame);
        caption->setObjectName(caption->text());
        caption->setFont(kit::font(fonts.caption));
        caption->set_anchor(anchor[i]);
        caption->setMinimumWidth(40);
        kit::pack(caption, placement[i]);
        intensity_labels_[static_cast<std::size_t>(i)] = caption;
    }

    // A top step of 2 gives the three positions 0, 1 and 2 that the captions mark.
    slider_ = new kit::StepSlider(2, slider_container);
    slider_->setObjectName("slider");
    kit::pack(slider_, {.fill = Fill::x});
    slider_->on_user_move([this](int position) { on_slide(position); });

    apply_colors();
    // The start value is set through set_value rather than on_slide, so the variable is not
    // written and the command does not run at construction.
    slider_->set_value(variable_.get());
    register_theme_callback(this);
}

// A move by the user: the level snapped to a whole step (halfway to the even one), slider and
// variable set, then the command.
void SnapSlider::on_slide(double value) {
    // While this method is setting the slider and the variable, a nested call is dropped, so no
    // second write or command can happen.
    if (updating_) return;
    // For example, a drag released at 1.6 becomes 2 and one at 0.4 becomes 0.
    const int snapped = static_cast<int>(std::nearbyint(value));
    updating_ = true;
    slider_->set_value(snapped);
    variable_.set(snapped);
    updating_ = false;
    if (command_) command_();
}

void SnapSlider::refresh() { slider_->set_value(variable_.get()); }

void SnapSlider::apply_colors() {
    label_->set_text_color(color(Role::text_secondary));
    for (kit::Label* caption : intensity_labels_) caption->set_text_color(color(Role::text_secondary));
    slider_->set_colors(slider_colors());
}

void SnapSlider::on_theme_change() { apply_colors(); }

}  // namespace ui
