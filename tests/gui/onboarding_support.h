#pragma once
// What the onboarding window tests share: building any of the four windows with test parts
// (a step table, a picture folder, a recording command runner, a scripted administrator answer),
// counting completions, and letting the event loop finish what completion queued.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui_support.h"
#include "onboarding/onboarding.h"
#include "onboarding/windows_onboarding.h"
#include "ui/kit/button.h"
#include "ui/kit/label.h"
#include "ui/theme.h"
#include "widget_probes.h"

namespace guitest {

enum class Kind { mac_wizard, mac_guide, win_wizard, win_guide };

inline const char* kind_name(Kind k) {
    switch (k) {
        case Kind::mac_wizard: return "macOS wizard";
        case Kind::mac_guide: return "macOS guide";
        case Kind::win_wizard: return "Windows wizard";
        case Kind::win_guide: return "Windows guide";
    }
    return "?";
}
inline bool is_guide(Kind k) { return k == Kind::mac_guide || k == Kind::win_guide; }
inline bool is_mac(Kind k) { return k == Kind::mac_wizard || k == Kind::mac_guide; }

inline constexpr Kind ALL_KINDS[] = {Kind::mac_wizard, Kind::mac_guide, Kind::win_wizard, Kind::win_guide};

// The test parts a window is built with.
struct Parts {
    std::vector<std::vector<std::string>> commands;  // what the macOS runner was asked to run
    QString program_folder = QStringLiteral("/nonexistent-program-folder");
    int admin_calls = 0;
    bool admin = false;

    onboarding::OnboardingWizard::Deps mac(std::vector<onboarding::OnboardingStep> steps =
                                               onboarding::MACOS_ONBOARDING_STEPS()) {
        onboarding::OnboardingWizard::Deps d;
        d.steps = std::move(steps);
        d.program_folder = program_folder;
        d.run = [this](const std::vector<std::string>& argv) { commands.push_back(argv); };
        return d;
    }
    onboarding::WindowsOnboardingWizard::Deps win(std::vector<onboarding::OnboardingStep> steps =
                                                      onboarding::WINDOWS_ONBOARDING_STEPS()) {
        return {std::move(steps), [this] {
                    ++admin_calls;
                    return admin;
                }};
    }
};

// Counts calls of a completion function and records what it saw of the window when called.
struct Completion {
    int calls = 0;
    bool visible_at_call = true;
    bool modal_at_call = true;
    bool registered_at_call = true;
    bool alive_at_call = true;
    QPointer<onboarding::StepWizard> window;

    onboarding::OnComplete fn() {
        return [this] {
            ++calls;
            alive_at_call = !window.isNull();
            visible_at_call = window && window->isVisible();
            modal_at_call = QApplication::activeModalWidget() != nullptr;
            registered_at_call = window && ui::theme_registry().contains(window.data());
        };
    }
};

inline onboarding::StepWizard* make_window(Kind kind, QWidget* parent, onboarding::OnComplete done, Parts& parts) {
    using namespace onboarding;
    switch (kind) {
        case Kind::mac_wizard: return new OnboardingWizard(parent, std::move(done), parts.mac());
        case Kind::mac_guide: return new PermissionsGuide(parent, std::move(done), parts.mac());
        case Kind::win_wizard: return new WindowsOnboardingWizard(parent, std::move(done), parts.win());
        case Kind::win_guide: return new WindowsPermissionsGuide(parent, std::move(done), parts.win());
    }
    return nullptr;
}

// Runs what completion queued (destroying the window, then the completion function).
inline void run_queued() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every onboarding test starts and ends in the dark theme, with completion's queued work done.
class OnboardingTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ui::set_theme("dark");
    }
    void TearDown() override {
        run_queued();
        ui::set_theme("dark");
    }
};

// Steps forward or back to the given step (the first of an empty table is 0).
inline void walk_to(onboarding::StepWizard* w, int step) {
    step = std::max(step, 0);
    for (int i = 0; i < 20 && w->current_step() < step; ++i) w->go_next();
    for (int i = 0; i < 20 && w->current_step() > step; ++i) w->go_back();
}

inline std::string hex(const QColor& c) { return name(c); }
inline std::string role_hex(config::Role r) { return name(ui::color(r)); }

// Sets the theme for a test and puts the dark one back afterwards.
struct ThemeScope {
    explicit ThemeScope(const std::string& theme = "dark") { ui::set_theme(theme); }
    ~ThemeScope() { ui::set_theme("dark"); }
};

}  // namespace guitest
