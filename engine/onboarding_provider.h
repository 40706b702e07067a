#pragma once
// Whether the platform wants a first-launch setup wizard, and building that wizard.
//
// The wizards are windows; the engine has no window code. The window layer hands the engine its
// wizard constructors (OnboardingWizards), and a provider calls the one of its variant when it is
// asked for a wizard. The window types pass through here as pointers only.
#include <functional>
#include <string>

class QWidget;

// The window layer's wizard constructors. Each builds and shows its wizard over parent; the
// wizard lives as long as its window and calls on_complete (when set) once, after its window is
// gone.
struct OnboardingWizards {
    using Build = std::function<QWidget*(QWidget* parent, std::function<void()> on_complete)>;
    Build macos;    // the macOS setup wizard
    Build windows;  // the Windows setup wizard
};

class OnboardingProvider {
public:
    virtual ~OnboardingProvider() = default;
    // Builds and shows the platform's setup wizard over parent, passing both arguments on
    // unchanged; keeps no reference to it. Throws std::logic_error while the window layer has
    // installed no constructor for it.
    virtual QWidget* get_onboarding_wizard(QWidget* parent, std::function<void()> on_complete) = 0;
    // Whether the first-launch wizard is wanted on this platform (a fixed answer).
    virtual bool should_show_onboarding() = 0;
};

// macOS-specific onboarding provider: always shows the wizard at first launch.
class MacOSOnboardingProvider final : public OnboardingProvider {
public:
    // wizards is read when a wizard is asked for; it must outlive the provider.
    explicit MacOSOnboardingProvider(const OnboardingWizards& wizards) : wizards_(wizards) {}
    QWidget* get_onboarding_wizard(QWidget* parent, std::function<void()> on_complete) override;
    bool should_show_onboarding() override { return true; }

private:
    const OnboardingWizards& wizards_;
};

// Windows-specific onboarding provider: Windows needs no permission set-up, so no wizard is
// wanted; asked all the same, it builds the Windows wizard.
class WindowsOnboardingProvider final : public OnboardingProvider {
public:
    explicit WindowsOnboardingProvider(const OnboardingWizards& wizards) : wizards_(wizards) {}
    QWidget* get_onboarding_wizard(QWidget* parent, std::function<void()> on_complete) override;
    bool should_show_onboarding() override { return false; }

private:
    const OnboardingWizards& wizards_;
};
