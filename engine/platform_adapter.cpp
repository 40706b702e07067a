// Platform abstraction layer for cross-platform compatibility.
#include "engine/platform_adapter.h"

#include "core/logger.h"
#include "engine/app_switcher_cache.h"
#include "engine/macos_app_switcher.h"
#include "engine/onboarding_provider_cache.h"
#include "engine/windows_app_switcher.h"
#include "platform/system.h"

namespace {

std::shared_ptr<spdlog::logger> logger() {
    static const auto log = get_logger("platform_adapter");
    return log;
}

}  // namespace

AppSwitcherCache::AppSwitcherCache(std::string system, WindowApiFactory make_window_api)
    : system_(std::move(system)), make_window_api_(std::move(make_window_api)) {}

AppSwitcher* AppSwitcherCache::get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!app_switcher_) {
        if (PlatformAdapter::is_macos(system_)) {
            app_switcher_ = std::make_unique<MacOSAppSwitcher>();
            logger()->info(std::string("Platform adapter: Using macOS app switcher"));
        } else {
            app_switcher_ = std::make_unique<WindowsAppSwitcher>(make_window_api_());
            logger()->info(std::string("Platform adapter: Using Windows app switcher"));
        }
    }
    return app_switcher_.get();
}

OnboardingProviderCache::OnboardingProviderCache(std::string system, const OnboardingWizards& wizards)
    : system_(std::move(system)), wizards_(wizards) {}

OnboardingProvider* OnboardingProviderCache::get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!provider_) {
        if (PlatformAdapter::is_macos(system_)) {
            provider_ = std::make_unique<MacOSOnboardingProvider>(wizards_);
            logger()->info(std::string("Platform adapter: Using macOS onboarding"));
        } else {
            provider_ = std::make_unique<WindowsOnboardingProvider>(wizards_);
            logger()->info(std::string("Platform adapter: Using Windows onboarding"));
        }
    }
    return provider_.get();
}

bool PlatformAdapter::is_windows(const std::string& system) {
    return system == "Windows";
}

bool PlatformAdapter::is_macos(const std::string& system) {
    return system == "Darwin";
}

std::string PlatformAdapter::get_platform_name(const std::string& system) {
    if (system == "Darwin") return "macOS";
    if (system == "Windows") return "Windows";
    return system;
}

bool PlatformAdapter::is_windows() {
    return is_windows(platform::system_name());
}

bool PlatformAdapter::is_macos() {
    return is_macos(platform::system_name());
}

std::string PlatformAdapter::get_platform_name() {
    return get_platform_name(platform::system_name());
}

AppSwitcher* PlatformAdapter::get_app_switcher() {
    // Worker threads use the switcher until the process ends, so it is never freed.
    static AppSwitcherCache* const cache =
        new AppSwitcherCache(platform::system_name(), [] { return engine::make_window_api(); });
    return cache->get();
}

OnboardingWizards& PlatformAdapter::onboarding_wizards() {
    static OnboardingWizards* const wizards = new OnboardingWizards();
    return *wizards;
}

OnboardingProvider* PlatformAdapter::get_onboarding_provider() {
    static OnboardingProviderCache* const cache =
        new OnboardingProviderCache(platform::system_name(), onboarding_wizards());
    return cache->get();
}
