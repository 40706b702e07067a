#pragma once
// The process-wide factory of the platform layer: decides from the system name which variant
// serves and hands out one application switcher and one onboarding provider for the whole run
// (never freed).
#include <string>

#include "engine/app_switcher.h"
#include "engine/onboarding_provider.h"

class PlatformAdapter {
public:
    PlatformAdapter() = delete;

    static bool is_windows();
    static bool is_macos();
    static std::string get_platform_name();
    // Built on first use (a failed build is not kept), the same object afterwards.
    static AppSwitcher* get_app_switcher();
    // Built on first use, the same object afterwards.
    static OnboardingProvider* get_onboarding_provider();
    // The wizard constructors the providers build with; the window layer fills them in before
    // a wizard is asked for (UI thread).
    static OnboardingWizards& onboarding_wizards();

    // The decisions themselves, for a given system name.
    static bool is_windows(const std::string& system);
    static bool is_macos(const std::string& system);
    static std::string get_platform_name(const std::string& system);
};
