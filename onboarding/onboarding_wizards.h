#pragma once
// Hands the platform layer's onboarding providers the wizard windows they build.
#include "engine/onboarding_provider.h"

namespace onboarding {

// macOS: OnboardingWizard; Windows (and every other system): WindowsOnboardingWizard.
void install_onboarding_wizards(OnboardingWizards& wizards);

}  // namespace onboarding
