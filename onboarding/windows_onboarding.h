#pragma once
// The Windows set-up wizard (WindowsOnboardingWizard) and its non-modal variant
// (WindowsPermissionsGuide): six steps (welcome, the SmartScreen warning, administrator rights
// with a live check, Windows Security, the global hotkeys, done), each with an icon.
#include <functional>
#include <optional>
#include <vector>

#include "onboarding/step_wizard.h"

namespace onboarding {

class WindowsOnboardingWizard : public StepWizard {
public:
    struct Deps {
        std::vector<OnboardingStep> steps;  // WINDOWS_ONBOARDING_STEPS
        // Whether the process runs with administrator rights.
        std::function<bool()> is_admin;

        static Deps production();
    };

    // Shown at once, at step 0; lives as long as its window.
    WindowsOnboardingWizard(QWidget* parent, OnComplete on_complete);
    WindowsOnboardingWizard(QWidget* parent, OnComplete on_complete, Deps deps);

    // On the administrator step, checks again; elsewhere nothing.
    void handle_action_button() override;
    // Shows in the status line whether the process runs with administrator rights.
    void check_admin_status();

    QWidget* icon_frame = nullptr;
    kit::Label* icon_label = nullptr;
    kit::Label* status_label = nullptr;

protected:
    WindowsOnboardingWizard(QWidget* parent, OnComplete on_complete, WizardVariant variant, Deps deps);

    void show_step_content(const OnboardingStep& step) override;
    void recolour_content() override;

private:
    Deps deps_;
};

// The same steps in a window titled "Permissions Guide" that leaves the rest of the application
// usable and closes at any step.
class WindowsPermissionsGuide final : public WindowsOnboardingWizard {
public:
    WindowsPermissionsGuide(QWidget* parent, OnComplete on_complete);
    WindowsPermissionsGuide(QWidget* parent, OnComplete on_complete, Deps deps);
};

}  // namespace onboarding
