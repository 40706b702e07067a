// The Windows set-up wizard's steps: texts, icons, the action button on the administrator step
// and the check it runs, the table's edge records, and the providers' hand-over of the wizards.
#include <gtest/gtest.h>

#include <QTest>

#include "engine/onboarding_provider.h"
#include "onboarding/onboarding_wizards.h"
#include "onboarding_support.h"
#include "platform/admin.h"

namespace {

using namespace guitest;
using config::Role;
using onboarding::OnboardingStep;
using onboarding::WindowsOnboardingWizard;

class WindowsOnboarding : public OnboardingTest {};

// These are the status line's two results of the administrator check; the first spans two lines.
const QString NOT_ADMIN =
    QString::fromUtf8("\u26A0 Not running as Administrator\nRestart the app as Admin for best results");
const QString ADMIN = QString::fromUtf8("\u2713 Running as Administrator");

TEST_F(WindowsOnboarding, WalksForwardAndBackWithEachStepsTitleIconAndButtons) {
    struct Row {
        const char* title;
        const char* icon;  // UTF-8
    };
    // There is one row per step index 0..5, in the order of the six-step Windows table.
    const Row rows[] = {
        {"Welcome to Nudgewell", "\U0001F44B"},
        {"Windows SmartScreen", "\u26A0\uFE0F"},
        {"Administrator Privileges", "\U0001F510"},
        {"Windows Security", "\U0001F6E1\uFE0F"},
        {"Keyboard Shortcuts", "\u2328\uFE0F"},
        {"You're All Set!", "\u2713"},
    };
    QWidget main;
    Parts parts;
    auto* w = static_cast<WindowsOnboardingWizard*>(make_window(Kind::win_wizard, &main, {}, parts));
    // The colour at creation is kept for comparing later steps; it starts as text_primary.
    const std::string icon_colour_at_start = hex(w->icon_label->text_color());
    EXPECT_EQ(icon_colour_at_start, role_hex(Role::text_primary));

    bool last_shown = false;
    // The walk goes out to the last step and back again, so what must reset on the way back and
    // what must persist are both seen.
    std::vector<int> order = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
    for (int k : order) {
        walk_to(w, k);
        SCOPED_TRACE("step " + std::to_string(k));
        // settle lets pending layout and painting finish before any geometry is read.
        settle(w);
        // This is a latch: once step 5 has been shown, every later step expects the button_bg icon
        // colour.
        last_shown = last_shown || k == 5;
        EXPECT_EQ(w->title_label->source_text(), rows[k].title);
        EXPECT_EQ(w->icon_label->source_text(), QString::fromUtf8(rows[k].icon));
        EXPECT_EQ(w->icon_label->font().pixelSize(), 48);
        // The icon turns to button_bg on the last step and keeps that colour afterwards.
        EXPECT_EQ(hex(w->icon_label->text_color()), last_shown ? role_hex(Role::button_bg) : icon_colour_at_start);
        for (int i = 0; i < 6; ++i) {
            // For example, at k=2 dots 0, 1 and 2 are button_bg and dots 3 to 5 are border.
            EXPECT_EQ(hex(w->dots[i]->text_color()), role_hex(i <= k ? Role::button_bg : Role::border)) << "dot " << i;
        }
        EXPECT_EQ(w->back_btn->isEnabled(), k > 0);
        EXPECT_EQ(w->next_btn->text(), k == 5 ? QString::fromUtf8("Done \u2713") : QString::fromUtf8("Next \u2192"));
        EXPECT_EQ(w->action_btn->isVisible(), k == 2);
        // Only the administrator step shows a status text, filled by the check that runs on
        // entering it.
        EXPECT_EQ(w->status_label->source_text().isEmpty(), k != 2);
        // The rectangles are mapped into the window's coordinates, so widgets inside different
        // frames can be compared.
        const QRect title = rect_in(w->title_label, w), icon = rect_in(w->icon_frame, w),
                    description = rect_in(w->description_label, w), nav = rect_in(w->nav_frame, w);
        // Strict less-than means the title, icon and description are stacked downward without
        // overlapping.
        EXPECT_LT(title.bottom(), icon.top());
        EXPECT_LT(icon.bottom(), description.top());
        // On step 2 the status line and the action button sit between the description and the
        // navigation row.
        if (k == 2) {
            EXPECT_EQ(w->action_btn->text(), "Check Admin Status");
            const QRect status = rect_in(w->status_label, w), action = rect_in(w->action_btn, w);
            EXPECT_LT(description.bottom(), status.top());
            EXPECT_LT(status.bottom(), action.top());
            EXPECT_LT(action.bottom(), nav.top());
        }
    }
}

TEST_F(WindowsOnboarding, StepTextsAreExact) {
    const auto& steps = onboarding::WINDOWS_ONBOARDING_STEPS();
    // The indices below assume exactly six steps.
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[1].description,
              "If you saw a security warning when launching:\n\n1. Click \"More info\"\n2. Click \"Run anyway\"\n\n"
              "This appears because we're an early-stage app without\na code signing certificate yet.");
    EXPECT_EQ(steps[2].description,
              "Nudgewell needs to simulate keyboard and mouse input.\n\nFor best results, run this app as "
              "Administrator.\n\nYou can do this by right-clicking the app icon and selecting \"Run as "
              "Administrator\".");
    EXPECT_EQ(steps[3].description,
              "If Windows Defender or your antivirus flags this app:\n\n1. This is normal for automation software\n"
              "2. Add an exception in your security settings\n3. The app is safe and won't harm your system");
    EXPECT_EQ(steps[4].description,
              QString::fromUtf8("Control the app with these shortcuts:\n\n\u2022 Ctrl+Shift+U - Start automation\n"
                                "\u2022 Ctrl+Shift+K - Stop automation\n\u2022 Ctrl+Shift+0 - Emergency stop\n\n"
                                "These work even when the app is minimized!"));
    // Exactly one step, index 2, carries the action button.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].show_action_button, i == 2) << i;
    }
}

// The check runs on entering the step and on the button there; a theme change keeps the text
// but loses the result's colour until the next check.
TEST_F(WindowsOnboarding, AdministratorCheckRunsOnEntryAndOnTheButton) {
    struct Case {
        Kind kind;
        bool admin;
        QString text;
        Role colour;
    };
    // The guide row shows that the guide runs the same check as the wizard.
    const Case cases[] = {
        {Kind::win_wizard, false, NOT_ADMIN, Role::error},
        {Kind::win_wizard, true, ADMIN, Role::button_bg},
        {Kind::win_guide, false, NOT_ADMIN, Role::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kind_name(c.kind)) + (c.admin ? ", administrator" : ", not administrator"));
        // ThemeScope puts the dark theme back after each case, even when a failed ASSERT leaves
        // the test early.
        ThemeScope theme("dark");
        QWidget main;
        Parts parts;
        parts.admin = c.admin;
        auto* w = static_cast<WindowsOnboardingWizard*>(make_window(c.kind, &main, {}, parts));
        // This is called at step 0, where the step has no action button, so no check may run.
        w->handle_action_button();
        EXPECT_EQ(parts.admin_calls, 0) << "the button does nothing away from the administrator step";

        walk_to(w, 2);
        // Walking from 0 to 2 passes step 1 and enters step 2 once, so there is exactly one check.
        EXPECT_EQ(parts.admin_calls, 1);
        EXPECT_EQ(w->status_label->source_text(), c.text);
        EXPECT_EQ(hex(w->status_label->text_color()), role_hex(c.colour));

        // Showing the step again under the new theme keeps the text, but its colour falls back to
        // the new palette's text_secondary, and no check runs.
        ui::set_theme("light");
        EXPECT_EQ(parts.admin_calls, 1) << "the step shown again does not check again";
        EXPECT_EQ(w->status_label->source_text(), c.text);
        EXPECT_EQ(hex(w->status_label->text_color()), config::COLORS_LIGHT[Role::text_secondary]);

        // A real click checks again and restores the result colour, now from the light palette
        // through role_hex.
        QTest::mouseClick(w->action_btn, Qt::LeftButton);
        EXPECT_EQ(parts.admin_calls, 2);
        EXPECT_EQ(hex(w->status_label->text_color()), role_hex(c.colour));

        // Leaving step 2 clears the status and hides the button.
        w->go_next();
        EXPECT_TRUE(w->status_label->source_text().isEmpty());
        EXPECT_FALSE(w->action_btn->isVisible());
        w->go_back();
        EXPECT_EQ(parts.admin_calls, 3) << "every entry checks again";
        // The wizard is on step 2, not the last, so complete() ends it directly.
        w->complete();
    }
}

// On every system but Windows the process is not "administrator", root included.
TEST(WindowsOnboardingAdmin, RealCheckIsFalseOffWindows) {
    EXPECT_FALSE(platform::is_admin());
    EXPECT_FALSE(WindowsOnboardingWizard::Deps::production().is_admin());
}

TEST_F(WindowsOnboarding, EdgeRecordsGetTheDefaultHeightAndCaption) {
    // Builds one step record with only the fields this test varies; the title and description are
    // fixed.
    auto record = [](std::optional<int> height, bool action, std::optional<QString> caption) {
        OnboardingStep s;
        s.title = "t";
        s.description = "d";
        s.height = height;
        s.show_action_button = action;
        s.action_text = std::move(caption);
        return s;
    };
    QWidget main;
    Parts parts;
    auto* w = static_cast<WindowsOnboardingWizard*>(make_window(Kind::win_wizard, &main, {}, parts));
    // The default-table window is deleted, so the custom window built next is the only one over
    // main. parts keeps counting administrator calls across both.
    delete w;
    // Worked: record 0 (height 0) and record 1 (no height) both get 575, and record 2 gets
    // 600x400. The missing caption in record 0 and the empty one in record 1 both show "Action",
    // and record 3 shows "Go".
    w = new WindowsOnboardingWizard(&main, {},
                                    parts.win({record(0, true, std::nullopt), record(std::nullopt, true, QString()),
                                               record(400, false, std::nullopt), record(575, true, "Go")}));
    // This is the position at creation, which the per-step resizes must keep.
    const QPoint place = w->pos();
    struct Row {
        QSize size;
        const char* caption;  // null: hidden
    };
    const Row rows[] = {{{600, 575}, "Action"}, {{600, 575}, "Action"}, {{600, 400}, nullptr}, {{600, 575}, "Go"}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("record " + std::to_string(k));
        walk_to(w, k);
        EXPECT_EQ(w->size(), rows[k].size);
        EXPECT_EQ(w->pos(), place) << "a step change never moves the window";
        EXPECT_EQ(w->action_btn->isVisible(), rows[k].caption != nullptr);
        if (rows[k].caption) {
            EXPECT_EQ(w->action_btn->text(), rows[k].caption);
        }
    }
    // Index 2 here carries no action button, and neither passing it nor returning to it runs the
    // check.
    EXPECT_EQ(parts.admin_calls, 0) << "the check belongs to the administrator step's index";
    walk_to(w, 2);
    EXPECT_EQ(parts.admin_calls, 0);
}

// The providers' wizards: macOS builds the macOS wizard, every other system the Windows one,
// each shown at once over the given parent with the completion function passed on.
TEST_F(WindowsOnboarding, ProvidersBuildTheirPlatformsWizard) {
    OnboardingWizards wizards;
    // install_onboarding_wizards fills the wizards object that both providers are built with.
    onboarding::install_onboarding_wizards(wizards);
    struct Case {
        const char* name;
        OnboardingProvider* provider;
        bool mac;
    };
    MacOSOnboardingProvider mac(wizards);
    WindowsOnboardingProvider windows(wizards);
    for (const Case& c : {Case{"macOS", &mac, true}, Case{"Windows", &windows, false}}) {
        SCOPED_TRACE(c.name);
        QWidget main;
        int completed = 0;
        // get_onboarding_wizard returns a plain QWidget, so dynamic_cast tells which wizard class
        // each provider built.
        QWidget* built = c.provider->get_onboarding_wizard(&main, [&completed] { ++completed; });
        auto* w = dynamic_cast<onboarding::StepWizard*>(built);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(dynamic_cast<onboarding::OnboardingWizard*>(w) != nullptr, c.mac);
        EXPECT_EQ(dynamic_cast<WindowsOnboardingWizard*>(w) != nullptr, !c.mac);
        EXPECT_EQ(w->parentWidget(), &main);
        EXPECT_TRUE(w->isVisible());
        // Both providers build a wizard rather than a guide, hence the wizard's title.
        EXPECT_EQ(w->windowTitle(), "Setup Guide");
        walk_to(w, static_cast<int>(w->steps().size()) - 1);
        // This is Done on the last step; the queued end then calls the completion function that
        // was passed in once.
        w->go_next();
        run_queued();
        EXPECT_EQ(completed, 1);
    }
}

}  // namespace
