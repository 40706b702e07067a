/*
 * Builds the step tables and the small helpers that the wizard windows read from them. Both tables
 * are function-local statics, built once on first call and returned by reference, so every wizard
 * reads the same records. macos_steps_for copies the macOS table into a vector the caller owns,
 * and only for "Darwin". The remaining functions turn a step record or a screen size into what the
 * window shows: its height, the action caption, the Windows icon by index, the centred origin and
 * the picture path.
 */
#include "onboarding/onboarding_steps.h"

#include <QDir>

#include "core/config.h"

namespace onboarding {

namespace {

// The app's display name, spliced into the titles and descriptions of both tables by QString
// concatenation.
const QString NAME = QString::fromUtf8(config::DISPLAY_APP_NAME);

// Rounds a / 2 towards minus infinity (C++ division rounds towards zero).
int half_floor(int a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); }


// A macOS step: a step without a picture is 575 high, a picture step sets no height.
OnboardingStep mac_step(QString title, QString description, std::optional<QString> image = std::nullopt) {
    OnboardingStep step;
    step.title = std::move(title);
    step.description = std::move(description);
    // A picture step leaves height empty, so height_or_default still yields 575 for it; the two
    // branches differ only in whether the field is set.
    if (image) {
        step.image_filename = std::move(image);
    } else {
        step.height = ONBOARDING_HEIGHT_DEFAULT;
    }
    return step;
}

}  // namespace

// Seven records, indices 0 to 6. ACCESSIBILITY_STEP (1) and INPUT_MONITORING_STEP (5) are fixed
// numbers, so reordering or inserting steps here changes which record they name.
const std::vector<OnboardingStep>& MACOS_ONBOARDING_STEPS() {
    // C++ builds a function-local static once, on the first call, even with several threads
    // calling; it lives to program exit, so the returned reference stays valid.
    static const std::vector<OnboardingStep> steps = {
        mac_step("Before You Begin", NAME + " requires certain system permissions to function properly.\n\n"
                                            "Follow these quick steps to get them enabled."),
        mac_step("Step 1: Open Accessibility Settings", "Click the button below to open Accessibility settings."),
        mac_step("Step 2: Add the Application",
                 "If '" + NAME + "' is not in the list, click the (+) button to add it.", QString("step3.png")),
        mac_step("Step 3: Find and Open the App",
                 "Find " + NAME + " in the Applications list, click it and click Open.", QString("step4.png")),
        mac_step("Step 4: Enable Accessibility", "Ensure the toggle next to '" + NAME + "' is ON.",
                 QString("step5.png")),
        mac_step("Step 5: Enable Input Monitoring",
                 "Click the button below to open Input Monitoring settings.\n\n"
                 "Then follow Steps 2-4 again to add and enable '" + NAME + "'."),
        mac_step("You're All Set!", "Permissions are configured successfully.\n\nYou can now use " + NAME +
                                        " with full functionality."),
    };
    return steps;
}

// Six records; ADMIN_STEP (2) indexes into this vector, so the third record, "Administrator
// Privileges", is the only one given an action button.
const std::vector<OnboardingStep>& WINDOWS_ONBOARDING_STEPS() {
    // Unlike mac_step, every Windows record gets the explicit 575 height and no picture.
    auto step = [](QString title, QString description) {
        OnboardingStep s;
        s.title = std::move(title);
        s.description = std::move(description);
        s.height = ONBOARDING_HEIGHT_DEFAULT;
        return s;
    };
    // The immediately invoked lambda lets the vector be changed after its initialiser list and
    // still end up as a const static.
    static const std::vector<OnboardingStep> steps = [&] {
        std::vector<OnboardingStep> s = {
            step("Welcome to " + NAME,
                 "Welcome! " + NAME + " helps automate your computer activity.\n\n"
                                      "Let's get you set up in just a few quick steps."),
            step("Windows SmartScreen",
                 "If you saw a security warning when launching:\n\n"
                 "1. Click \"More info\"\n2. Click \"Run anyway\"\n\n"
                 "This appears because we're an early-stage app without\na code signing certificate yet."),
            step("Administrator Privileges",
                 NAME + " needs to simulate keyboard and mouse input.\n\n"
                        "For best results, run this app as Administrator.\n\n"
                        "You can do this by right-clicking the app icon and selecting \"Run as Administrator\"."),
            step("Windows Security",
                 "If Windows Defender or your antivirus flags this app:\n\n"
                 "1. This is normal for automation software\n"
                 "2. Add an exception in your security settings\n"
                 "3. The app is safe and won't harm your system"),
            step("Keyboard Shortcuts",
                 QString::fromUtf8("Control the app with these shortcuts:\n\n"
                                   "\u2022 Ctrl+Shift+U - Start automation\n"
                                   "\u2022 Ctrl+Shift+K - Stop automation\n"
                                   "\u2022 Ctrl+Shift+0 - Emergency stop\n\n"
                                   "These work even when the app is minimized!")),
            step("You're All Set!",
                 "Setup is complete!\n\nYou can now use " + NAME +
                     " to automate your computer activity.\n\n"
                     "Minimize the app and use keyboard shortcuts to control it."),
        };
        // Set after construction because the step helper takes no action parameters; ADMIN_STEP
        // must stay below the table's size of 6.
        s[ADMIN_STEP].show_action_button = true;
        s[ADMIN_STEP].action_text = QString("Check Admin Status");
        return s;
    }();
    return steps;
}

// Returns a copy that the wizard can own. Any string other than exactly "Darwin" (case-sensitive)
// gives an empty vector, which StepWizard shows as a bare Done state.
std::vector<OnboardingStep> macos_steps_for(const std::string& system) {
    if (system == "Darwin") return MACOS_ONBOARDING_STEPS();
    return {};
}

// Five icons for indices 0 to 4. The sixth Windows step (index 5) falls outside this range and
// gets nullopt, which the Windows wizard replaces with windows_last_step_icon.
std::optional<QString> windows_step_icon(int index) {
    static const char* const icons[] = {
        "\U0001F44B",        // waving hand
        "\u26A0\uFE0F",      // warning sign
        "\U0001F510",        // closed lock with key
        "\U0001F6E1\uFE0F",  // shield
        "\u2328\uFE0F",      // keyboard
    };
    // std::size gives 5 here, so negative indices and indices of 5 or more yield nullopt.
    if (index < 0 || index >= static_cast<int>(std::size(icons))) return std::nullopt;
    return QString::fromUtf8(icons[index]);
}

QString windows_last_step_icon() { return QString::fromUtf8("\u2713"); }

// A height of 0 counts as absent: height 0 gives 575, an empty height gives 575, and height 400
// gives 400.
int height_or_default(const OnboardingStep& step) {
    return step.height.value_or(0) != 0 ? *step.height : ONBOARDING_HEIGHT_DEFAULT;
}

// An empty caption counts as missing; the ADMIN_STEP record yields "Check Admin Status".
QString action_caption(const OnboardingStep& step) {
    return step.action_text && !step.action_text->isEmpty() ? *step.action_text : QString("Action");
}

// Example: on a 1920 x 1080 screen, (1920-600)/2 = 660 and (1080-575)/2 = 252.5 → 252. On a 500 x
// 400 screen, -100 → -50 and -175 → -88, where plain division would give -87.
QPoint centred_origin(QSize screen) {
    return {half_floor(screen.width() - ONBOARDING_WIDTH), half_floor(screen.height() - ONBOARDING_HEIGHT_DEFAULT)};
}

// QDir::filePath joins with a separator and does not check that the file exists; "step3.png"
// becomes program_folder/assets/onboarding/step3.png.
QString get_asset_path(const QString& program_folder, const QString& filename) {
    return QDir(program_folder).filePath(QStringLiteral("assets/onboarding/") + filename);
}

}  // namespace onboarding
