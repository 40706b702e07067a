/*
 * Adds the Windows flavour: a large text icon between the title and the description, and a status
 * line below the description. The action button is used only to report administrator rights. The
 * check is the injected is_admin function; production() wires it to the platform check and pairs
 * it with the six-step Windows table. The steps are moved out of deps into StepWizard, and deps_
 * keeps the rest.
 */
#include "onboarding/windows_onboarding.h"

#include "core/config.h"
#include "platform/admin.h"
#include "ui/kit/button.h"
#include "ui/kit/fonts.h"
#include "ui/kit/label.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"

namespace onboarding {

using config::Role;
using ui::color;

WindowsOnboardingWizard::Deps WindowsOnboardingWizard::Deps::production() {
    return {WINDOWS_ONBOARDING_STEPS(), [] { return platform::is_admin(); }};
}

WindowsOnboardingWizard::WindowsOnboardingWizard(QWidget* parent, OnComplete on_complete)
    : WindowsOnboardingWizard(parent, std::move(on_complete), WizardVariant::setup_wizard(), Deps::production()) {}

WindowsOnboardingWizard::WindowsOnboardingWizard(QWidget* parent, OnComplete on_complete, Deps deps)
    : WindowsOnboardingWizard(parent, std::move(on_complete), WizardVariant::setup_wizard(), std::move(deps)) {}

WindowsOnboardingWizard::WindowsOnboardingWizard(QWidget* parent, OnComplete on_complete, WizardVariant variant,
                                                 Deps deps)
    : StepWizard(parent, std::move(on_complete), std::move(variant), std::move(deps.steps)), deps_(std::move(deps)) {
    // Created on main_frame after the base constructor has built the shared widgets; pack_widgets
    // then places the icon after the title and the status line after the description.
    icon_frame = new QWidget(main_frame);
    icon_label = new kit::Label(QString(), icon_frame);
    icon_label->setFont(kit::font(QStringLiteral("Arial"), 48));
    icon_label->set_text_color(color(Role::text_primary));
    kit::pack(icon_label, {.padx = 6, .pady = 6});

    status_label = new kit::Label(QString(), main_frame);
    status_label->setFont(kit::font(config::FONTS().small));
    status_label->set_text_color(color(Role::text_secondary));

    // 8 below the description and 16 above the navigation bar; status_label gets 8 below it.
    pack_widgets(icon_frame, {{status_label, 8}}, {8, 16});
    // start() runs last, so the first show_step_content call finds icon_label and status_label
    // already built.
    start();
}

void WindowsOnboardingWizard::show_step_content(const OnboardingStep& step) {
    // The icon belongs to the step's index. Only the last step colours it; the colour stays when
    // the user goes back.
    if (const auto icon = windows_step_icon(current_step_)) {
        icon_label->set_text(*icon);
        icon_label->setFont(kit::font(QStringLiteral("Arial"), 48));
    } else if (at_last_step()) {
        icon_label->set_text(windows_last_step_icon());
        icon_label->setFont(kit::font(QStringLiteral("Arial"), 48));
        icon_label->set_text_color(color(Role::button_bg));
    }

    if (step.show_action_button) {
        action_btn->setText(action_caption(step));
        action_btn->show();
        // Checks only when the status line is empty. Every step without the button clears it, so
        // each arrival at the admin step checks again, while a theme change that shows the same
        // step again keeps the existing text.
        if (current_step_ == ADMIN_STEP && status_label->source_text().isEmpty()) check_admin_status();
    } else {
        action_btn->hide();
        status_label->set_text(QString());
    }
    // No idle look here: a button under the pointer keeps its hover look until the pointer leaves.
}

void WindowsOnboardingWizard::check_admin_status() {
    // A missing is_admin function counts as not running as administrator.
    if (deps_.is_admin && deps_.is_admin()) {
        status_label->set_text(QString::fromUtf8("\u2713 Running as Administrator"));
        status_label->set_text_color(color(Role::button_bg));
    } else {
        status_label->set_text(QString::fromUtf8("\u26A0 Not running as Administrator\n"
                                                 "Restart the app as Admin for best results"));
        status_label->set_text_color(color(Role::error));
    }
}

void WindowsOnboardingWizard::handle_action_button() {
    // In this table the button shows only on ADMIN_STEP; the index check makes a press on any
    // other step do nothing.
    if (current_step_ == ADMIN_STEP) check_admin_status();
}

void WindowsOnboardingWizard::recolour_content() {
    // The administrator result's colour is lost until the next check.
    status_label->set_text_color(color(Role::text_secondary));
    action_btn->set_fill(color(Role::button_bg));
    action_btn->set_text_color(color(Role::button_text));
    action_btn->set_border_color(color(Role::button_bg));
}

WindowsPermissionsGuide::WindowsPermissionsGuide(QWidget* parent, OnComplete on_complete)
    : WindowsOnboardingWizard(parent, std::move(on_complete), WizardVariant::permissions_guide(),
                              Deps::production()) {}

WindowsPermissionsGuide::WindowsPermissionsGuide(QWidget* parent, OnComplete on_complete, Deps deps)
    : WindowsOnboardingWizard(parent, std::move(on_complete), WizardVariant::permissions_guide(), std::move(deps)) {}

}  // namespace onboarding
