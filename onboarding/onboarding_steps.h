#pragma once
// The steps of the set-up wizards and permissions guides as data: the step record, the macOS and
// Windows step tables, the settings panes, the Windows step icons, and the window's size and
// place on the screen.
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace onboarding {

inline constexpr int ONBOARDING_WIDTH = 600;
// The window's height, and the height of a step that sets none.
inline constexpr int ONBOARDING_HEIGHT_DEFAULT = 575;
// The size at which every step picture is shown.
inline constexpr QSize IMAGE_DISPLAY_SIZE{500, 325};

// One step of a wizard; plain data, never changed once built.
struct OnboardingStep {
    QString title;
    QString description;  // with line breaks
    // The picture's file name in the picture folder (macOS steps); none for a step without one.
    std::optional<QString> image_filename;
    // The window's height while the step is shown; none or 0 means ONBOARDING_HEIGHT_DEFAULT.
    std::optional<int> height;
    // Windows steps: whether the action button shows, and its caption (none or empty: "Action").
    bool show_action_button = false;
    std::optional<QString> action_text;
};

// The seven macOS steps, built on first use and shared.
const std::vector<OnboardingStep>& MACOS_ONBOARDING_STEPS();
// The six Windows steps, built on first use and shared.
const std::vector<OnboardingStep>& WINDOWS_ONBOARDING_STEPS();
// The macOS table on "Darwin"; on every other system no steps.
std::vector<OnboardingStep> macos_steps_for(const std::string& system);

// The System Settings panes the macOS steps open (with the command `open`), and the steps that
// show the button opening each.
inline constexpr int ACCESSIBILITY_STEP = 1;
inline constexpr int INPUT_MONITORING_STEP = 5;
inline const char* const ACCESSIBILITY_PANE =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline const char* const INPUT_MONITORING_PANE =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent";

// The Windows step that checks for administrator rights.
inline constexpr int ADMIN_STEP = 2;
// The icon of Windows steps 0 to 4 (by index, not by record); none for any other index.
std::optional<QString> windows_step_icon(int index);
// The icon of the last Windows step.
QString windows_last_step_icon();

// The height a step is shown at.
int height_or_default(const OnboardingStep& step);
// The action button's caption of a Windows step.
QString action_caption(const OnboardingStep& step);

// The window's top-left corner that centres a 600 x 575 window on a screen of the given size:
// each half rounded towards minus infinity, so negative on a screen smaller than the window.
QPoint centred_origin(QSize screen);

// `filename` in assets/onboarding of program_folder (the folder that holds the program).
QString get_asset_path(const QString& program_folder, const QString& filename);

}  // namespace onboarding
