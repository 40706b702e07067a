#pragma once
// Builds the onboarding provider of a given system once and keeps it. PlatformAdapter holds one
// for the running system (never freed); tests build their own for any system name.
#include <memory>
#include <mutex>
#include <string>

#include "engine/onboarding_provider.h"

class OnboardingProviderCache {
public:
    // wizards: the window layer's wizard constructors, read when a provider builds a wizard; it
    // must outlive the cache.
    OnboardingProviderCache(std::string system, const OnboardingWizards& wizards);

    // The first call builds the provider ("Darwin": the macOS provider; any other system: the
    // Windows provider) and logs which one serves; later calls return the same object and log
    // nothing.
    OnboardingProvider* get();

private:
    std::string system_;
    const OnboardingWizards& wizards_;
    std::mutex mutex_;
    std::unique_ptr<OnboardingProvider> provider_;
};
