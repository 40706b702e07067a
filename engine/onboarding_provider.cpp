// Platform-specific onboarding providers.
#include "engine/onboarding_provider.h"

#include <stdexcept>

namespace {

QWidget* build(const OnboardingWizards::Build& make, const char* which, QWidget* parent,
               std::function<void()> on_complete) {
    if (!make) throw std::logic_error(std::string("no ") + which + " onboarding wizard is installed");
    return make(parent, std::move(on_complete));
}

}  // namespace

QWidget* MacOSOnboardingProvider::get_onboarding_wizard(QWidget* parent, std::function<void()> on_complete) {
    return build(wizards_.macos, "macOS", parent, std::move(on_complete));
}

QWidget* WindowsOnboardingProvider::get_onboarding_wizard(QWidget* parent, std::function<void()> on_complete) {
    return build(wizards_.windows, "Windows", parent, std::move(on_complete));
}
