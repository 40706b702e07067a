// The macOS set-up wizard's steps: texts, dots, buttons and where they stand, the pictures (read
// once, the placeholder where one is missing or broken), and "Open Settings" running `open`.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <cstdlib>
#include <fstream>

#include "onboarding_support.h"
#include "ui/kit/rounded_frame.h"

namespace {

using namespace guitest;
using config::Role;
using onboarding::OnboardingWizard;

// Adds nothing of its own; the fixture behaviour all comes from OnboardingTest.
class MacOnboarding : public OnboardingTest {};

// Maps a nested widget's rectangle into the wizard's own coordinates, so widgets under different
// parents can be compared by position.
QRect in_window(const QWidget* w, const QWidget* window) { return rect_in(w, window); }

// Checks every step twice, once reached going forward and once going back, except the last step,
// which is only reached forward.
TEST_F(MacOnboarding, WalksForwardAndBackShowingEachStepsTitleButtonsAndPicture) {
    // One row per step, indexed by step number: the expected title, whether "Open Settings" shows
    // and whether the picture frame shows.
    struct Row {
        const char* title;
        bool action;
        bool picture;
    };
    const Row rows[] = {
        {"Before You Begin", false, false},
        {"Step 1: Open Accessibility Settings", true, false},
        {"Step 2: Add the Application", false, true},
        {"Step 3: Find and Open the App", false, true},
        {"Step 4: Enable Accessibility", false, true},
        {"Step 5: Enable Input Monitoring", true, false},
        {"You're All Set!", false, false},
    };
    QWidget main;
    Parts parts;
    // The cast relies on Kind::mac_wizard building an OnboardingWizard; the empty parts give the
    // wizard no program folder.
    auto* w = static_cast<OnboardingWizard*>(make_window(Kind::mac_wizard, &main, {}, parts));
    std::vector<int> order;
    // The two loops give 0..6 and then 5..0, thirteen visits in all, so the back direction is
    // walked through every step.
    for (int k = 0; k < 7; ++k) order.push_back(k);
    for (int k = 5; k >= 0; --k) order.push_back(k);
    for (int k : order) {
        walk_to(w, k);
        // Labels every failure below with the step being checked.
        SCOPED_TRACE("step " + std::to_string(k));
        settle(w);
        ASSERT_EQ(w->current_step(), k);
        EXPECT_EQ(w->title_label->source_text(), rows[k].title);
        for (int i = 0; i < 7; ++i) {
            // Dots fill up to the current step: at step 2, dots 0 to 2 take the button colour and
            // dots 3 to 6 the border colour.
            EXPECT_EQ(hex(w->dots[i]->text_color()), role_hex(i <= k ? Role::button_bg : Role::border)) << "dot " << i;
        }
        EXPECT_EQ(w->back_btn->isEnabled(), k > 0);
        // Back's fill follows its enabled state: the secondary background once it can be used, the
        // input background on step 0.
        EXPECT_EQ(hex(w->back_btn->fill()), role_hex(k > 0 ? Role::bg_secondary : Role::bg_input));
        // Only the last step, index 6, turns Next into Done.
        EXPECT_EQ(w->next_btn->text(), k == 6 ? QString::fromUtf8("Done \u2713") : QString::fromUtf8("Next \u2192"));
        EXPECT_EQ(w->action_btn->isVisible(), rows[k].action);
        EXPECT_EQ(w->image_frame->isVisible(), rows[k].picture);
        // The size stays fixed on every step, whether or not a picture or button is shown.
        EXPECT_EQ(w->size(), QSize(600, 575));

        // Top to bottom: title, description, then the button or the picture, then the
        // navigation bar at the bottom edge.
        const QRect title = in_window(w->title_label, w), description = in_window(w->description_label, w),
                    nav = in_window(w->nav_frame, w);
        EXPECT_LT(title.bottom(), description.top());
        // The navigation bar ends 16 pixels above the window's last row. With a height of 575, its
        // bottom is row 558.
        EXPECT_EQ(nav.bottom(), w->height() - 1 - 16);
        // Both candidates are checked; a hidden one is skipped, so steps with neither only get the
        // title and navigation checks.
        for (QWidget* below : {static_cast<QWidget*>(w->action_btn), static_cast<QWidget*>(w->image_frame)}) {
            if (!below->isVisible()) continue;
            const QRect r = in_window(below, w);
            EXPECT_GE(r.top(), description.bottom()) << "directly under the description";
            // At most 17 pixels: the 16-pixel spacing plus one, because bottom() is inclusive.
            EXPECT_LE(r.top() - description.bottom(), 16 + 1);
            EXPECT_LT(r.bottom(), nav.top());
        }
        if (rows[k].action) {
            EXPECT_EQ(w->action_btn->text(), "Open Settings");
        }
    }

    // Back on the first step and the window's place on the screen stay put.
    const QPoint place = w->pos();
    // Coming after the backward walk ends on step 0, this shows that Back on the first step keeps
    // the wizard there.
    w->go_back();
    EXPECT_EQ(w->current_step(), 0);
    // Walking to the last step and comparing pos() shows that stepping never moves the window.
    walk_to(w, 6);
    EXPECT_EQ(w->pos(), place);
}

// Reads the step table directly, without building a window.
TEST_F(MacOnboarding, DescriptionsNameTheProgramAndKeepTheirQuotes) {
    const auto& steps = onboarding::MACOS_ONBOARDING_STEPS();
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].description,
              "Nudgewell requires certain system permissions to function properly.\n\n"
              "Follow these quick steps to get them enabled.");
    EXPECT_EQ(steps[2].description, "If 'Nudgewell' is not in the list, click the (+) button to add it.");
    EXPECT_EQ(steps[3].description, "Find Nudgewell in the Applications list, click it and click Open.");
    EXPECT_EQ(steps[4].description, "Ensure the toggle next to 'Nudgewell' is ON.");
    EXPECT_EQ(steps[5].description,
              "Click the button below to open Input Monitoring settings.\n\n"
              "Then follow Steps 2-4 again to add and enable 'Nudgewell'.");
    EXPECT_EQ(steps[6].description,
              "Permissions are configured successfully.\n\nYou can now use Nudgewell with full functionality.");
    // The pictures are one ahead of the step titles.
    EXPECT_EQ(steps[2].image_filename, QString("step3.png"));
    EXPECT_EQ(steps[3].image_filename, QString("step4.png"));
    EXPECT_EQ(steps[4].image_filename, QString("step5.png"));

    // Only macOS has the steps; elsewhere the table is empty.
    EXPECT_EQ(onboarding::macos_steps_for("Darwin").size(), 7u);
    EXPECT_TRUE(onboarding::macos_steps_for("Linux").empty());
    EXPECT_TRUE(onboarding::macos_steps_for("Windows").empty());
}

// A picture folder with one good picture, one missing and one that is no picture at all.
struct PictureFolder {
    TempDir dir{"onboarding-pictures"};
    fs::path pictures = dir.path / "assets" / "onboarding";
    // Covers three cases: step3.png is a real image, step4.png is never written, and step5.png
    // holds text that cannot be decoded.
    PictureFolder() {
        fs::create_directories(pictures);
        QImage good(100, 40, QImage::Format_RGB32);
        // A single flat colour, so a pixel sampled after scaling still has exactly this colour.
        good.fill(QColor("#3060C0"));
        good.save(QString::fromStdString((pictures / "step3.png").string()));
        std::ofstream(pictures / "step5.png") << "this is not a picture";
    }
    // Hands over the folder's root; the wizard is expected to find the pictures under
    // assets/onboarding below it.
    QString folder() const { return QString::fromStdString(dir.path.string()); }
};

TEST_F(MacOnboarding, PicturesShowAtDisplaySizeOrThePlaceholderAndAreReadOnce) {
    PictureFolder folder;
    QWidget main;
    Parts parts;
    parts.program_folder = folder.folder();
    auto* w = static_cast<OnboardingWizard*>(make_window(Kind::mac_wizard, &main, {}, parts));

    walk_to(w, 2);
    QPixmap shown = w->image_label->pixmap();
    ASSERT_FALSE(shown.isNull());
    // The 100×40 source is shown at 500×325. Comparing the device-independent size keeps the check
    // valid on high-DPI screens.
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(500, 325));
    EXPECT_TRUE(w->image_label->text().isEmpty());
    // Samples near the centre of the 500×325 display picture.
    EXPECT_EQ(hex(shown.toImage().pixelColor(250, 160)), "#3060C0");

    struct Placeholder {
        int step;
        const char* text;
    };
    // A missing file (step 4) and an unreadable one (step 5) both give the same kind of
    // placeholder, which names the expected file.
    for (const Placeholder& p : {Placeholder{3, "[ Add: step4.png ]"}, Placeholder{4, "[ Add: step5.png ]"}}) {
        SCOPED_TRACE(p.text);
        walk_to(w, p.step);
        EXPECT_TRUE(w->image_frame->isVisible());
        EXPECT_TRUE(w->image_label->pixmap().isNull());
        EXPECT_EQ(w->image_label->text(), p.text);
        EXPECT_EQ(w->image_label->font().pixelSize(), config::FONTS().small.size);
        EXPECT_EQ(hex(w->image_label->text_color()), role_hex(Role::text_secondary));
    }

    // Read when the wizard was built: the file going away later changes nothing.
    fs::remove(folder.pictures / "step3.png");
    walk_to(w, 3);
    walk_to(w, 2);
    EXPECT_FALSE(w->image_label->pixmap().isNull());
    // Only the one good picture is kept; the missing and broken files leave nothing in the cache.
    EXPECT_EQ(w->image_cache.size(), 1u);
}

// The pictures that ship beside the program load and fill their frame.
TEST_F(MacOnboarding, ShippedPicturesLoadFromBesideTheProgram) {
    QWidget main;
    Parts parts;
    parts.program_folder = QStringLiteral(NW_PROGRAM_DIR);
    auto* w = static_cast<OnboardingWizard*>(make_window(Kind::mac_wizard, &main, {}, parts));
    // All three shipped pictures are already cached when the wizard is built, before any picture
    // step is visited.
    EXPECT_EQ(w->image_cache.size(), 3u);
    for (int step : {2, 3, 4}) {
        SCOPED_TRACE(step);
        walk_to(w, step);
        EXPECT_FALSE(w->image_label->pixmap().isNull());
        settle(w);
        // The frame is at least as wide as the 500-pixel display width, and it ends above the
        // navigation bar.
        EXPECT_GE(w->image_frame->width(), 500);
        EXPECT_LE(in_window(w->image_frame, w).bottom(), in_window(w->nav_frame, w).top());
    }
}

// A program named `open` on PATH that writes each argument on a line of a file.
struct FakeOpen {
    TempDir dir{"fake-open"};
    fs::path log = dir.path / "argv.txt";
    // Member initialisers run before the constructor body, so the old PATH is saved before it is
    // replaced.
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    // With present false, the folder stays empty and no `open` can be found, so any launch fails.
    explicit FakeOpen(bool present) {
        if (present) {
            const fs::path script = dir.path / "open";
            // Each call appends its arguments one per line, then a "--" line ending that call. The
            // script then exits with status 3, which the tests expect the wizard to ignore.
            std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log.string()
                                  << "'; done\nprintf -- '--\\n' >> '" << log.string() << "'\nexit 3\n";
            // Owner permissions include execute, so the script can be run as a program.
            fs::permissions(script, fs::perms::owner_all);
        }
        // PATH becomes the temporary folder alone, so no other `open` can be found; the destructor
        // restores the saved value.
        setenv("PATH", dir.path.c_str(), 1);
    }
    ~FakeOpen() { setenv("PATH", saved_path.c_str(), 1); }
    // If the log was never written, the stream fails and the result is empty, which is how "no
    // call" compares equal to "".
    std::string calls() const {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// "Open Settings" runs the real command road (no shell): `open` with the pane's link alone.
TEST_F(MacOnboarding, OpenSettingsRunsOpenWithThePanesLink) {
    QWidget main;
    // Keeps the production dependencies, so the real launcher runs; only the step table is
    // replaced.
    OnboardingWizard::Deps deps = OnboardingWizard::Deps::production();
    deps.steps = onboarding::MACOS_ONBOARDING_STEPS();
    auto* w = new OnboardingWizard(&main, {}, deps);

    FakeOpen open(true);
    struct Row {
        int step;
        std::string calls;
    };
    const Row rows[] = {
        {0, ""},
        {1, "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility\n--\n"},
        {2, ""},
        {3, ""},
        {4, ""},
        {5, "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent\n--\n"},
        {6, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("step " + std::to_string(r.step));
        // The log is cleared for each row, so calls() shows only this step's launches.
        fs::remove(open.log);
        walk_to(w, r.step);
        EXPECT_EQ(w->action_btn->isVisible(), !r.calls.empty());
        if (w->action_btn->isVisible()) {
            QTest::mouseClick(w->action_btn, Qt::LeftButton);
        } else {
            // On steps without the button, calling the handler directly shows it launches nothing
            // there; those rows expect no calls.
            w->handle_action_button();
        }
        EXPECT_EQ(open.calls(), r.calls);
        EXPECT_EQ(w->current_step(), r.step) << "the step stays as it is";
        EXPECT_TRUE(w->isVisible());
    }

    // Back from the last step: "Next" and "Open Settings" again.
    w->go_back();
    EXPECT_EQ(w->next_btn->text(), QString::fromUtf8("Next \u2192"));
    EXPECT_TRUE(w->action_btn->isVisible());
}

TEST_F(MacOnboarding, OpenThatCannotRunChangesNothing) {
    QWidget main;
    OnboardingWizard::Deps deps = OnboardingWizard::Deps::production();
    deps.steps = onboarding::MACOS_ONBOARDING_STEPS();
    auto* w = new OnboardingWizard(&main, {}, deps);
    walk_to(w, 1);
    const QString description = w->description_label->source_text();
    // Created after walk_to, so PATH has no `open` only when the click happens.
    FakeOpen none(false);
    EXPECT_NO_THROW(QTest::mouseClick(w->action_btn, Qt::LeftButton));
    EXPECT_EQ(w->current_step(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->description_label->source_text(), description);
}

// Built where the system has no macOS steps (or with none given): the window opens, shows
// nothing to step through, and Next ends it.
TEST_F(MacOnboarding, EmptyStepTableOpensAndNextEndsIt) {
    QWidget main;
    Parts parts;
    Completion done;
    // parts.mac({}) supplies dependencies with an empty step table; done.fn() is the completion
    // callback, and done counts its calls.
    auto* w = new OnboardingWizard(&main, done.fn(), parts.mac({}));
    done.window = w;
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->dots.empty());
    EXPECT_EQ(w->next_btn->text(), QString::fromUtf8("Done \u2713"));
    // Back with no steps must be harmless before Next ends the wizard.
    w->go_back();
    w->go_next();
    // Queued work is run before the completion count is checked.
    run_queued();
    EXPECT_EQ(done.calls, 1);
}

}  // namespace
