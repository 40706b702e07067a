#pragma once
// The macOS set-up wizard (OnboardingWizard) and its non-modal variant, the permissions guide
// (PermissionsGuide): seven steps through the Accessibility and Input Monitoring permissions,
// with pictures and a button that opens the matching System Settings pane.
#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "onboarding/step_wizard.h"

namespace kit {
class RoundedFrame;
}

namespace onboarding {

class OnboardingWizard : public StepWizard {
public:
    // What the wizard takes from outside; production() gives the real parts.
    struct Deps {
        // The step table: MACOS_ONBOARDING_STEPS on macOS, none elsewhere.
        std::vector<OnboardingStep> steps;
        // The folder that holds the program (pictures are read from assets/onboarding in it).
        QString program_folder;
        // Runs a command (argv[0] looked up on PATH, never a shell) and waits for it; its result
        // and any failure are ignored.
        std::function<void(const std::vector<std::string>& argv)> run;

        static Deps production();
    };

    // Shown at once, at step 0; lives as long as its window.
    OnboardingWizard(QWidget* parent, OnComplete on_complete);
    OnboardingWizard(QWidget* parent, OnComplete on_complete, Deps deps);

    void handle_action_button() override;
    void open_accessibility_settings();
    void open_input_monitoring_settings();

    // Pictures that loaded, by file name, scaled to the display size.
    std::map<QString, QImage> image_cache;

    kit::RoundedFrame* image_frame = nullptr;
    kit::Label* image_label = nullptr;

protected:
    // For the permissions guide: the same wizard with the guide's variant.
    OnboardingWizard(QWidget* parent, OnComplete on_complete, WizardVariant variant, Deps deps);

    void show_step_content(const OnboardingStep& step) override;
    void recolour_content() override;

private:
    void preload_images();
    void open_pane(const char* link);

    Deps deps_;
};

// The same steps in a window titled "Permissions Guide" that leaves the main window usable and
// closes at any step. Opened from the main screen's Guide button on macOS.
class PermissionsGuide final : public OnboardingWizard {
public:
    PermissionsGuide(QWidget* parent, OnComplete on_complete);
    PermissionsGuide(QWidget* parent, OnComplete on_complete, Deps deps);
};

}  // namespace onboarding
