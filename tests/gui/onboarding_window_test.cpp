// What the four onboarding windows share: where and how the window opens, what the main window
// can still be clicked through, how each road of closing ends it (or not), the order in which it
// ends, the theme while open and after, and the hover looks.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <stdexcept>

#include "fakes/log_capture.h"
#include "onboarding_support.h"

namespace {

using namespace guitest;
using config::Role;
using onboarding::StepWizard;

// The fixture only inherits OnboardingTest's set-up and tear-down: the dark theme at the start and
// end, and queued completion work drained after each test so a window left open by one case cannot
// reach into the next.
class OnboardingWindow : public OnboardingTest {};

// centred_origin depends only on the screen size, so no window is needed. The window is fixed at
// 600x575, and each origin is half of the space left around it, rounded toward minus infinity.
TEST(OnboardingCentring, FloorDividesWhatTheScreenLeavesAroundTheWindow) {
    struct Case {
        QSize screen;
        QPoint origin;
    };
    // Worked: 1920x1080 leaves 1320x505, which halves to 660 and 252.5, giving 252. 500x400 leaves
    // -100x-175, giving -50 and -87.5, floored to -88. 599x574 gives -1 where truncation would
    // give 0. 601x576 gives 0, since half of 1 floors to 0.
    const Case cases[] = {
        {{1920, 1080}, {660, 252}},
        {{800, 800}, {100, 112}},
        {{600, 575}, {0, 0}},
        {{601, 576}, {0, 0}},
        {{500, 400}, {-50, -88}},  // smaller than the window: negative, rounded down
        {{599, 574}, {-1, -1}},
    };
    for (const Case& c : cases) {
        // The trace names the screen size, so a failing row can be told from the others.
        SCOPED_TRACE(std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()));
        EXPECT_EQ(onboarding::centred_origin(c.screen), c.origin);
    }
}

// The guide rows are where the guide's title, modality and close handling must already hold
// while the wizard part of the window is being built.
TEST_F(OnboardingWindow, OpensCentredTopmostFixedAtStepZeroWithItsVariantsTitleAndModality) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        Parts parts;
        // The completion function is empty because nothing here reaches Done.
        StepWizard* w = make_window(kind, &main, {}, parts);

        EXPECT_EQ(w->windowTitle(), is_guide(kind) ? "Permissions Guide" : "Setup Guide");
        EXPECT_EQ(w->windowModality(), is_guide(kind) ? Qt::NonModal : Qt::ApplicationModal);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(w->minimumSize(), QSize(600, 575));
        EXPECT_EQ(w->maximumSize(), QSize(600, 575));
        // The expected value comes from centred_origin applied to the primary screen's size, so
        // main's own position plays no part.
        EXPECT_EQ(w->pos(), onboarding::centred_origin(screen)) << "centred on the screen, not over its parent";
        EXPECT_EQ(w->parentWidget(), &main);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->current_step(), 0);
        EXPECT_TRUE(ui::theme_registry().contains(w));
        // The dot count follows the step table: seven macOS steps against six Windows ones.
        EXPECT_EQ(w->dots.size(), is_mac(kind) ? 7u : 6u);
    }
}

// Clicks go through the window system, where modality is enforced (a click sent to the widget
// itself would skip that check).
TEST_F(OnboardingWindow, WizardsBlockTheMainWindowUntilCompletedGuidesNever) {
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        main.resize(300, 200);
        auto* button = new QPushButton("Start", &main);
        button->setGeometry(10, 10, 120, 40);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        main.show();
        // The click below is sent to main's native window, so that window must exist and be shown
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
        auto click_main = [&] {
            // (70, 30) lies inside the button's 10..130 by 10..50 geometry. Sending to the QWindow
            // rather than the widget makes Qt's modal blocking apply.
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, QPoint(70, 30));
        };
        click_main();
        ASSERT_EQ(clicks, 1) << "the main window takes clicks before any wizard";

        Parts parts;
        Completion done;
        StepWizard* w = make_window(kind, &main, done.fn(), parts);
        done.window = w;
        click_main();
        // A wizard is application modal, so the second click is swallowed and the count stays at
        // 1. A guide is non-modal, so the count reaches 2.
        EXPECT_EQ(clicks, is_guide(kind) ? 2 : 1);

        // steps().size() - 1 is the last index. walk_to allows up to 20 moves each way, which is
        // enough for either table.
        walk_to(w, static_cast<int>(w->steps().size()) - 1);
        w->go_next();  // Done
        // The window's destruction and the completion call are both queued, so the main window is
        // only tried again after this.
        run_queued();
        ASSERT_EQ(done.calls, 1);
        const int before = clicks;
        click_main();
        EXPECT_EQ(clicks, before + 1) << "the main window takes clicks again once the window is gone";
    }
}

TEST_F(OnboardingWindow, CloseRoadsEndTheWindowOnlyWhereItsVariantAllows) {
    // These are three ways of asking to close. The title bar road is a close event sent to the
    // native window, Escape goes through key handling, and close_call is QWidget::close.
    enum class Road { title_bar, escape, close_call };
    const Road roads[] = {Road::title_bar, Road::escape, Road::close_call};
    const char* road_names[] = {"title bar", "Escape", "close()"};
    for (Kind kind : ALL_KINDS) {
        for (Road road : roads) {
            for (const char* where : {"first", "middle", "last"}) {
                SCOPED_TRACE(std::string(kind_name(kind)) + ", " + road_names[static_cast<int>(road)] + ", " + where +
                             " step");
                QWidget main;
                Parts parts;
                Completion done;
                StepWizard* w = make_window(kind, &main, done.fn(), parts);
                done.window = w;
                const int last = static_cast<int>(w->steps().size()) - 1;
                // Index 3 is neither the first nor the last step in either the six-step or the
                // seven-step table.
                const int step = where == std::string("first") ? 0 : where == std::string("middle") ? 3 : last;
                walk_to(w, step);

                switch (road) {
                    case Road::title_bar: {
                        QCloseEvent event;
                        // Sending a QCloseEvent to the QWindow stands for the title bar button; Qt
                        // passes it on to the widget's close handling.
                        QApplication::sendEvent(w->windowHandle(), &event);
                        break;
                    }
                    case Road::escape: QTest::keyClick(w, Qt::Key_Escape); break;
                    case Road::close_call: w->close(); break;
                }
                run_queued();

                // Escape never ends a window. The other two roads end a guide at any step and a
                // wizard only on its last step. For example, a Windows wizard at step 3 closed
                // with close() stays open, while at step 5 it ends.
                const bool ends = road != Road::escape && (is_guide(kind) || step == last);
                EXPECT_EQ(done.calls, ends ? 1 : 0);
                EXPECT_EQ(done.window.isNull(), ends);
                // A refused close must leave the window as it was: still shown, on the same step,
                // with the same modality.
                if (!ends) {
                    EXPECT_TRUE(w->isVisible());
                    EXPECT_EQ(w->current_step(), step);
                    EXPECT_EQ(w->windowModality(), is_guide(kind) ? Qt::NonModal : Qt::ApplicationModal);
                }
            }
        }
    }
}

// Done, then a close request and another Done before the queued end has run: one completion.
TEST_F(OnboardingWindow, DoneRacingACloseCompletesOnce) {
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        Parts parts;
        Completion done;
        StepWizard* w = make_window(kind, &main, done.fn(), parts);
        done.window = w;
        walk_to(w, static_cast<int>(w->steps().size()) - 1);
        // go_next on the last step is Done, which queues the end. The close event, the second Done
        // and on_close all arrive before run_queued, and none of them may add a second completion.
        w->go_next();
        QCloseEvent event;
        QApplication::sendEvent(w->windowHandle(), &event);
        w->go_next();
        w->on_close();
        run_queued();
        EXPECT_EQ(done.calls, 1);
        EXPECT_TRUE(done.window.isNull());
    }
}

TEST_F(OnboardingWindow, CompletionRemovesTheCallbackReleasesTheGrabDestroysThenCallsOnce) {
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        // The registry size is taken before building, so the window's entry can be seen added and
        // then removed whatever other entries exist.
        const std::size_t registered_before = ui::theme_registry().size();
        Parts parts;
        Completion done;
        StepWizard* w = make_window(kind, &main, done.fn(), parts);
        done.window = w;
        // Only wizards are modal, so only they become the active modal widget.
        if (!is_guide(kind)) {
            EXPECT_EQ(QApplication::activeModalWidget(), w);
        }
        walk_to(w, static_cast<int>(w->steps().size()) - 1);

        w->go_next();  // Done
        // At once: no longer themed, off the screen, no grab; the callback waits for the window
        // to be destroyed.
        EXPECT_FALSE(ui::theme_registry().contains(w));
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(done.calls, 0);

        run_queued();
        EXPECT_EQ(done.calls, 1);
        // alive_at_call was read inside the callback through a QPointer, which Qt nulls once the
        // window is deleted.
        EXPECT_FALSE(done.alive_at_call) << "the window is destroyed before the completion function runs";
        EXPECT_FALSE(done.modal_at_call);
        EXPECT_EQ(ui::theme_registry().size(), registered_before);
        // No StepWizard may remain among main's children once the queued deletion has run.
        EXPECT_EQ(main.findChildren<StepWizard*>().size(), 0u);

        ui::set_theme("light");  // reaches nothing of the window
        ui::set_theme("dark");
    }
}

// With an empty OnComplete the window is still hidden and deleted, which shows as the QPointer
// turning null.
TEST_F(OnboardingWindow, WithoutCompletionFunctionTheWindowStillEnds) {
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        Parts parts;
        QPointer<StepWizard> w = make_window(kind, &main, {}, parts);
        walk_to(w, static_cast<int>(w->steps().size()) - 1);
        w->go_next();
        run_queued();
        EXPECT_TRUE(w.isNull());
    }
}

// The completion function's error is reported and the program goes on.
TEST_F(OnboardingWindow, CompletionFunctionErrorIsLoggedAndStaysInside) {
    // LogCapture collects what is logged under "__main__", where the error is reported.
    fakes::LogCapture log("__main__");
    QWidget main;
    Parts parts;
    int calls = 0;
    QPointer<StepWizard> w = make_window(Kind::mac_wizard, &main, [&calls] {
        ++calls;
        throw std::runtime_error("preferences not writable");
    }, parts);
    // Index 6 is the last of the seven macOS steps, so the next go_next is Done.
    walk_to(w, 6);
    w->go_next();
    // The throw happens inside the queued call, so run_queued returning normally shows the error
    // is caught there. The window was already destroyed before the call.
    EXPECT_NO_THROW(run_queued());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(log.contains("Exception in event handler: preferences not writable"));
}

// A window destroyed with its parent takes its theme callback with it.
TEST_F(OnboardingWindow, DestroyedWithItsParentLeavesNoThemeCallback) {
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(kind_name(kind));
        const std::size_t registered_before = ui::theme_registry().size();
        Parts parts;
        int calls = 0;
        {
            QWidget main;
            // The returned pointer is dropped: main owns the window and deletes it at the end of
            // the block, with no Done or close.
            make_window(kind, &main, [&calls] { ++calls; }, parts);
            EXPECT_EQ(ui::theme_registry().size(), registered_before + 1);
        }
        // Only the parent's destruction ran, yet the registry is back to its earlier size, so the
        // window's own destruction removes its theme entry.
        EXPECT_EQ(ui::theme_registry().size(), registered_before);
        // Theme changes after that must reach no leftover callback and must never call the
        // completion function.
        ui::set_theme("light");
        ui::set_theme("dark");
        EXPECT_EQ(calls, 0) << "a window that was never completed calls nothing";
    }
}

TEST_F(OnboardingWindow, ThemeChangeWhileOpenRecoloursAndShowsTheStepAgain) {
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        Parts parts;
        StepWizard* w = make_window(kind, &main, {}, parts);
        // At step 2 the dots split into reached ones (0..2) and later ones, and the step can be
        // checked to survive each theme change.
        walk_to(w, 2);
        EXPECT_EQ(hex(w->next_btn->hover_fill()), role_hex(Role::button_bg)) << "at creation";
        // The action button's hover colour is taken here because, unlike Next's, theme changes
        // leave it as built.
        const std::string action_hover = hex(w->action_btn->hover_fill());

        // Each change recolours every part by its role, the three buttons' fill, text, border and
        // hover colours included.
        for (const char* theme : {"light", "dark"}) {
            SCOPED_TRACE(theme);
            ui::set_theme(theme);
            // The expected colours come straight from the palette tables, not from ui::color.
            const config::Palette& p = std::string(theme) == "light" ? config::COLORS_LIGHT : config::COLORS_DARK;
            EXPECT_EQ(hex(w->palette().color(QPalette::Window)), p[Role::bg_primary]);
            // Sampling a painted pixel near the corner checks the repaint, not only the palette
            // value.
            EXPECT_EQ(hex(painted(w, QPoint(3, 3))), p[Role::bg_primary]);
            EXPECT_EQ(hex(w->title_label->text_color()), p[Role::text_primary]);
            EXPECT_EQ(hex(w->description_label->text_color()), p[Role::text_secondary]);
            for (std::size_t i = 0; i < w->dots.size(); ++i) {
                // Dots up to and including the current step use button_bg, and later ones use
                // border.
                EXPECT_EQ(hex(w->dots[i]->text_color()), p[i <= 2 ? Role::button_bg : Role::border]) << "dot " << i;
            }
            struct Look {
                const char* what;
                kit::Button* button;
                Role fill, text, border;
                std::string hover;
            };
            const Look looks[] = {
                {"Back", w->back_btn, Role::bg_secondary, Role::text_primary, Role::border, p[Role::bg_input]},
                {"Next", w->next_btn, Role::button_bg, Role::button_text, Role::button_bg, p[Role::button_hover]},
                // The action button keeps the hover colour it was built with.
                {"action", w->action_btn, Role::button_bg, Role::button_text, Role::button_bg, action_hover},
            };
            for (const Look& look : looks) {
                SCOPED_TRACE(look.what);
                EXPECT_EQ(hex(look.button->fill()), p[look.fill]);
                EXPECT_EQ(hex(look.button->text_color()), p[look.text]);
                EXPECT_EQ(hex(look.button->border_color()), p[look.border]);
                EXPECT_EQ(hex(look.button->hover_fill()), look.hover);
            }
            EXPECT_EQ(w->current_step(), 2);
        }
        // At step 2 a wizard's close() is refused, so complete() ends it directly.
        w->close();
        w->complete();
    }
}

TEST_F(OnboardingWindow, TwoGuidesAreThemedApartAndEndApart) {
    // Only guides are used because they are non-modal, so two can be open at once.
    for (Kind kind : {Kind::mac_guide, Kind::win_guide}) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        const std::size_t registered_before = ui::theme_registry().size();
        Parts parts;
        QPointer<StepWizard> first = make_window(kind, &main, {}, parts);
        QPointer<StepWizard> second = make_window(kind, &main, {}, parts);
        // Each window registers its own theme entry, so two guides add two.
        EXPECT_EQ(ui::theme_registry().size(), registered_before + 2);

        // A guide's close() ends it at any step. Only the first guide's window and entry go.
        first->close();
        run_queued();
        EXPECT_TRUE(first.isNull());
        ASSERT_FALSE(second.isNull());
        EXPECT_TRUE(second->isVisible());
        EXPECT_EQ(ui::theme_registry().size(), registered_before + 1);

        ui::set_theme("light");
        EXPECT_EQ(hex(second->palette().color(QPalette::Window)), config::COLORS_LIGHT[Role::bg_primary]);
        second->close();
        run_queued();
        EXPECT_EQ(ui::theme_registry().size(), registered_before);
        // Dark is put back so the next kind starts from the same palette.
        ui::set_theme("dark");
    }
}

// Under the pointer Next shows the inverted look. A step change shows the idle look again on
// macOS; on Windows the hover look stays until the pointer leaves.
TEST_F(OnboardingWindow, HoverLookOfNextAcrossAStepChange) {
    for (Kind kind : {Kind::mac_wizard, Kind::win_wizard}) {
        SCOPED_TRACE(kind_name(kind));
        QWidget main;
        Parts parts;
        StepWizard* w = make_window(kind, &main, {}, parts);
        // enter and leave drive the button's hover state without a real pointer.
        enter(w->next_btn);
        EXPECT_EQ(hex(w->next_btn->painted_fill()), role_hex(Role::button_text));
        EXPECT_EQ(hex(w->next_btn->text_color()), role_hex(Role::button_bg));

        // The click moves to step 1 while the button is still in its hover state.
        QTest::mouseClick(w->next_btn, Qt::LeftButton);
        ASSERT_EQ(w->current_step(), 1);
        // A step change brings back the idle look on macOS; on Windows the hover look stays.
        const bool idle_again = is_mac(kind);
        EXPECT_EQ(hex(w->next_btn->painted_fill()), role_hex(idle_again ? Role::button_bg : Role::button_text));
        EXPECT_EQ(hex(w->next_btn->text_color()), role_hex(idle_again ? Role::button_text : Role::button_bg));

        leave(w->next_btn);
        EXPECT_EQ(hex(w->next_btn->painted_fill()), role_hex(Role::button_bg));
        EXPECT_EQ(hex(w->next_btn->text_color()), role_hex(Role::button_text));
        // At step 1 a wizard's close() is refused, so complete() ends it.
        w->close();
        w->complete();
    }
}

}  // namespace
