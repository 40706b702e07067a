#include "onboarding/onboarding.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include "core/config.h"
#include "platform/run_command.h"
#include "platform/system.h"
#include "ui/kit/button.h"
#include "ui/kit/fonts.h"
#include "ui/kit/label.h"
#include "ui/kit/pack_layout.h"
#include "ui/kit/rounded_frame.h"
#include "ui/theme.h"

namespace onboarding {

using config::Role;
using ui::color;

OnboardingWizard::Deps OnboardingWizard::Deps::production() {
    Deps deps;
    deps.steps = macos_steps_for(platform::system_name());
    deps.program_folder = QCoreApplication::applicationDirPath();
    deps.run = [](const std::vector<std::string>& argv) {
        // Not captured, no time limit; the result does not matter.
        try {
            run_command(argv, std::nullopt, false);
        } catch (...) {
        }
    };
    return deps;
}

OnboardingWizard::OnboardingWizard(QWidget* parent, OnComplete on_complete)
    : OnboardingWizard(parent, std::move(on_complete), WizardVariant::setup_wizard(), Deps::production()) {}

OnboardingWizard::OnboardingWizard(QWidget* parent, OnComplete on_complete, Deps deps)
    : OnboardingWizard(parent, std::move(on_complete), WizardVariant::setup_wizard(), std::move(deps)) {}

OnboardingWizard::OnboardingWizard(QWidget* parent, OnComplete on_complete, WizardVariant variant, Deps deps)
    : StepWizard(parent, std::move(on_complete), std::move(variant), std::move(deps.steps)), deps_(std::move(deps)) {
    preload_images();
    action_btn->setText(QStringLiteral("Open Settings"));

    image_frame = new kit::RoundedFrame(main_frame);
    image_frame->set_fill(color(Role::bg_secondary));
    image_frame->set_radius(2);
    image_frame->set_border(color(Role::border), 1);
    image_label = new kit::Label(QString(), image_frame);
    kit::pack(image_label, {.padx = 6, .pady = 6});
    image_frame->hide();

    pack_widgets(nullptr, {{image_frame, 12}}, {16, 0});
    start();
}

void OnboardingWizard::preload_images() {
    // Read once: stepping between steps never reads a file again.
    for (const OnboardingStep& step : steps_) {
        if (!step.image_filename || step.image_filename->isEmpty()) continue;
        const QString& name = *step.image_filename;
        const QString path = get_asset_path(deps_.program_folder, name);
        if (!QFileInfo(path).isFile()) continue;
        QImage image = QImageReader(path).read();
        if (image.isNull()) continue;
        // Shown at the display size whatever the picture's own, sharp on high-density screens.
        const qreal ratio = devicePixelRatioF();
        image = image.scaled(IMAGE_DISPLAY_SIZE * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        image_cache[name] = image;
    }
}

void OnboardingWizard::show_step_content(const OnboardingStep& step) {
    action_btn->setVisible(current_step_ == ACCESSIBILITY_STEP || current_step_ == INPUT_MONITORING_STEP);

    if (!step.image_filename || step.image_filename->isEmpty()) {
        image_frame->hide();
    } else {
        const QString& name = *step.image_filename;
        if (auto it = image_cache.find(name); it != image_cache.end()) {
            image_label->set_text(QString());
            image_label->setPixmap(QPixmap::fromImage(it->second));
        } else {
            image_label->set_text("[ Add: " + name + " ]");
            image_label->setFont(kit::font(config::FONTS().small));
            image_label->set_text_color(color(Role::text_secondary));
        }
        image_frame->show();
    }

    // A button pressed while under the pointer shows its idle look on the new step.
    idle_look(next_btn);
    idle_look(action_btn);
}

void OnboardingWizard::recolour_content() { image_frame->set_fill(color(Role::bg_secondary)); }

void OnboardingWizard::handle_action_button() {
    if (current_step_ == ACCESSIBILITY_STEP) {
        open_accessibility_settings();
    } else if (current_step_ == INPUT_MONITORING_STEP) {
        open_input_monitoring_settings();
    }
}

void OnboardingWizard::open_accessibility_settings() { open_pane(ACCESSIBILITY_PANE); }

void OnboardingWizard::open_input_monitoring_settings() { open_pane(INPUT_MONITORING_PANE); }

void OnboardingWizard::open_pane(const char* link) {
    // Waited for here; whether it worked is not checked, and the step stays as it is.
    if (deps_.run) deps_.run({"open", link});
}

PermissionsGuide::PermissionsGuide(QWidget* parent, OnComplete on_complete)
    : OnboardingWizard(parent, std::move(on_complete), WizardVariant::permissions_guide(), Deps::production()) {}

PermissionsGuide::PermissionsGuide(QWidget* parent, OnComplete on_complete, Deps deps)
    : OnboardingWizard(parent, std::move(on_complete), WizardVariant::permissions_guide(), std::move(deps)) {}

}  // namespace onboarding
