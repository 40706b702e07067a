/*
 * Fills the two factory slots; each lambda builds a wizard on the heap, which shows itself at once
 * and destroys itself after completion.
 */
#include "onboarding/onboarding_wizards.h"

#include "onboarding/onboarding.h"
#include "onboarding/windows_onboarding.h"

namespace onboarding {

void install_onboarding_wizards(OnboardingWizards& wizards) {
    wizards.macos = [](QWidget* parent, std::function<void()> on_complete) -> QWidget* {
        return new OnboardingWizard(parent, std::move(on_complete));
    };
    wizards.windows = [](QWidget* parent, std::function<void()> on_complete) -> QWidget* {
        return new WindowsOnboardingWizard(parent, std::move(on_complete));
    };
}

}  // namespace onboarding
