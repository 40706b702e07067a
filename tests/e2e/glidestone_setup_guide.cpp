// The real program with the first-launch Setup Guide of macOS in place of this system's provider,
// which wants none: the macOS provider and wizard over its seven steps (their table belongs to
// macOS alone), and `open` left unrun. Everything else is glidestone as it ships, so that a
// user's close of the main window over the wizard can be driven on the X session.
#include <string>
#include <vector>

#include "app/gui/program.h"
#include "onboarding/onboarding.h"
#include "onboarding/onboarding_wizards.h"

int main(int argc, char** argv) {
    return run_program(argc, argv, [] {
        // Kept for good: the provider and the wizards are used until the process ends.
        static OnboardingWizards& wizards = *new OnboardingWizards;
        static MacOSOnboardingProvider& provider = *new MacOSOnboardingProvider(wizards);
        onboarding::install_onboarding_wizards(wizards);
        wizards.macos = [](QWidget* parent, std::function<void()> on_complete) -> QWidget* {
            onboarding::OnboardingWizard::Deps deps = onboarding::OnboardingWizard::Deps::production();
            deps.steps = onboarding::MACOS_ONBOARDING_STEPS();
            deps.run = [](const std::vector<std::string>&) {};
            return new onboarding::OnboardingWizard(parent, std::move(on_complete), deps);
        };
        AppDeps deps = AppDeps::production();
        deps.onboarding_provider = [] { return static_cast<OnboardingProvider*>(&provider); };
        return deps;
    });
}
