// The themed widgets: what reaches the owner's callbacks (user moves only), the layout of rows,
// cards and badges, the colours they paint in both themes, the theme button, and widgets that
// are destroyed while registered for theme changes.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_support.h"
#include "ui/hotkey_badge.h"
#include "ui/kit/pack_layout.h"
#include "ui/modern_switch.h"
#include "ui/setting_row.h"
#include "ui/settings_card.h"
#include "ui/snap_slider.h"
#include "ui/theme.h"
#include "ui/theme_toggle_button.h"
#include "widget_probes.h"

namespace {

using config::Role;
using guitest::name;
using guitest::painted;

// Compares as the upper-case hex name, so a mismatch prints two readable colours. ui::color reads
// the theme in force, so this must be called after set_theme to match what a widget paints in that
// theme.
std::string role(Role r) { return name(ui::color(r)); }

// Each test builds its widgets in a fresh host and destroys them before the next test. The theme
// test shows that widgets stay registered for theme changes until they are destroyed.
class Widgets : public ::testing::Test {
protected:
    // Runs before each test: the application first, then the UI components, then the host that
    // every widget in the test is built in.
    void SetUp() override {
        guitest::app();
        // Called in both SetUp and TearDown, so each test starts from the same state whatever
        // theme the previous test left set.
        ui::initialise_ui_components();
        host = std::make_unique<QWidget>();
        // With the fill on, the host paints its palette's Window colour. The colour test sets that
        // colour to bg_primary and then reads it through the theme button, which has no fill of
        // its own.
        host->setAutoFillBackground(true);
        // Width 300 fixes the full width that each placed widget stretches to. The layout tests
        // measure edges against it.
        host->resize(300, 400);
    }
    void TearDown() override {
        // The host and all its children are destroyed before the components are initialised again,
        // so no freed widget is still registered when that happens.
        host.reset();
        ui::initialise_ui_components();
    }

    // Packs w at the top of the host, full width, shows the host and finishes the layout.
    template <class W>
    W* place(W* w) {
        // Fill x stretches w across the host's width. The right-edge checks depend on it: for
        // example, a switch's right edge at sw->width() - 1.
        kit::pack(w, {.fill = kit::Fill::x});
        host->show();
        // Without settling, geometry read right after show would still be the size from before
        // layout, because the shown child and its layout are handled by queued calls.
        guitest::settle(host.get());
        return w;
    }

    std::unique_ptr<QWidget> host;
};

// --- switch -------------------------------------------------------------------------------------

TEST_F(Widgets, SwitchCallsItsCommandOnlyForTheUsersFlipsWithTheVariableAlreadySet) {
    // The variable starts false, so the first program step is a real change that the switch must
    // follow.
    kit::BoolVar var(false);
    std::vector<bool> seen_in_command;
    // The command records var at the moment it runs. A true after the first click proves the
    // variable was set before the command was called.
    auto* sw = place(new ui::ModernSwitch(host.get(), "Scrolling", var, [&] { seen_in_command.push_back(var.get()); }));
    // Clicks go to the inner toggle, not to the ModernSwitch row, because that is the part the
    // user presses.
    kit::ToggleSwitch* toggle = sw->toggle_switch();

    // shown is the expected state of both the toggle and the variable; calls is the expected
    // history of the command, summed over all steps so far.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;
        std::vector<bool> calls;
    };
    // Traced: the two program sets move the toggle but leave the calls empty. The first click
    // gives {true}, the second appends false, and a click on the label changes nothing.
    const std::vector<Step> steps = {
        {"program sets true", [&] { var.set(true); }, true, {}},
        {"program sets false", [&] { var.set(false); }, false, {}},
        {"user click", [&] { QTest::mouseClick(toggle, Qt::LeftButton); }, true, {true}},
        {"second user click", [&] { QTest::mouseClick(toggle, Qt::LeftButton); }, false, {true, false}},
        {"click on the text", [&] { QTest::mouseClick(sw->label(), Qt::LeftButton); }, false, {true, false}},
    };
    // The steps share one switch and one variable, so each step starts where the previous one
    // ended.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(toggle->isChecked(), step.shown);
        EXPECT_EQ(var.get(), step.shown);
        EXPECT_EQ(seen_in_command, step.calls);
    }
    // NoFocus means a click does not move keyboard focus onto the switch.
    EXPECT_EQ(toggle->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(toggle->size(), QSize(52, 28));
    EXPECT_EQ(guitest::rect_in(toggle, sw).right(), sw->width() - 1) << "the switch stands at the right";
}

// The command throws on every call, standing in for a save that fails.
TEST_F(Widgets, ASwitchCommandThatFailsLeavesTheNewValueAndTheWindowGoesOn) {
    kit::BoolVar var(false);
    auto* sw = place(new ui::ModernSwitch(host.get(), "Clicks", var, [] { throw std::runtime_error("save failed"); }));
    // The exception must not leave the click's event delivery. The variable and the toggle then
    // keep the value the user chose.
    EXPECT_NO_THROW(QTest::mouseClick(sw->toggle_switch(), Qt::LeftButton));
    EXPECT_TRUE(var.get());
    EXPECT_TRUE(sw->toggle_switch()->isChecked());
}

// --- step slider --------------------------------------------------------------------------------

void mouse(QWidget* w, QEvent::Type type, double x, Qt::MouseButtons held) {
    // The press lands at x on the widget's vertical centre, so only x decides the level. The
    // global position is derived so that both positions agree.
    const QPointF p(x, w->height() / 2.0);
    // A move event carries NoButton as its own button and the held buttons separately, as Qt
    // reports them; press and release carry LeftButton.
    QMouseEvent event(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A press at the knob centre of each position in turn (a drag when there are several), then the
// release.
void gesture(kit::StepSlider* s, const std::vector<int>& positions) {
    // The press lands on the first position's knob centre; a single-position gesture is just a
    // press and release.
    mouse(s, QEvent::MouseButtonPress, s->knob_center(positions.front()), Qt::LeftButton);
    for (std::size_t i = 1; i < positions.size(); ++i)
        mouse(s, QEvent::MouseMove, s->knob_center(positions[i]), Qt::LeftButton);
    // Released at the last position with nothing held. For {0, 1, 0} that means press at Low, move
    // to Med, move back to Low, release at Low.
    mouse(s, QEvent::MouseButtonRelease, s->knob_center(positions.back()), Qt::NoButton);
}

// Each case starts at a level, runs one gesture, and expects a final level and a number of command
// calls. That number equals the count of level changes along the way.
TEST_F(Widgets, SliderReportsEachChangeByTheUserOnceAndNothingElse) {
    struct Case {
        const char* what;
        int start;
        std::vector<int> positions;
        int final_level;
        int calls;
    };
    // The drag there and back changes the level twice (0 to 1, then 1 to 0), so it gives two
    // calls. A press on the level already shown gives none.
    const std::vector<Case> cases = {
        {"drag from Low to Med", 0, {0, 1}, 1, 1},
        {"press on High from Low", 0, {2}, 2, 1},
        {"press on the level shown", 1, {1}, 1, 0},
        {"drag Low, Med, High", 0, {0, 1, 2}, 2, 2},
        {"drag there and back", 0, {0, 1, 0}, 0, 2},
        {"drag that stays on one level", 2, {2, 2, 2}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::IntVar var(c.start);
        std::vector<std::pair<int, int>> seen;  // (slider, variable) inside the command
        // Declared before construction so the command can capture it by reference. It is assigned
        // before any gesture, so the command always reads a built slider.
        ui::SnapSlider* slider = nullptr;
        slider = place(new ui::SnapSlider(host.get(), "Intensity", var,
                                          [&] { seen.emplace_back(slider->slider()->value(), var.get()); }));
        EXPECT_EQ(slider->slider()->value(), c.start) << "built at the variable's level";
        // Gestures go to the inner step slider; the SnapSlider wraps it with captions.
        gesture(slider->slider(), c.positions);
        EXPECT_EQ(var.get(), c.final_level);
        EXPECT_EQ(slider->slider()->value(), c.final_level);
        // ASSERT stops the case before the loop below reads entries that are not there.
        ASSERT_EQ(static_cast<int>(seen.size()), c.calls);
        for (const auto& [shown, stored] : seen) EXPECT_EQ(shown, stored) << "both hold the level before the command";
        // Deleting each case's slider keeps the next case's widget from stacking below it in the
        // host.
        delete slider;
    }
}

// A press anywhere on the slider, or a drag past its ends, takes the position whose knob centre is
// nearest: a few pixels either side of a centre, one pixel either side of the midpoint between two
// centres, and beyond either end.
TEST_F(Widgets, SliderPressAnywhereTakesTheNearestPosition) {
    kit::IntVar var(0);
    int calls = 0;
    auto* s = place(new ui::SnapSlider(host.get(), "Intensity", var, [&] { ++calls; }));
    kit::StepSlider* bar = s->slider();
    // The knob centres of the three levels in the slider's own x coordinates.
    const double low = bar->knob_center(0), med = bar->knob_center(1), high = bar->knob_center(2);
    // With a gap above 20, a point 3 px from a centre stays nearest that centre, and a point 1 px
    // past a midpoint lands clearly on one side. For example, low 10 and med 40 give a midpoint of
    // 25: x 24 gives Low and x 26 gives Med.
    ASSERT_GT(med - low, 20) << "room for the offsets below";
    const double low_med = (low + med) / 2, med_high = (med + high) / 2;
    // The last pixel column inside the slider. Offsets of 15 past either end test presses that
    // land outside the widget.
    const double right_end = bar->width() - 1;
    struct Case {
        std::string what;
        double x;                     // where the press (or the drag) ends
        int level;                    // the level it gives
        std::optional<double> from;   // a drag that starts here
    };
    const std::vector<Case> cases = {
        {"Low's centre - 3", low - 3, 0, std::nullopt},
        {"Low's centre + 3", low + 3, 0, std::nullopt},
        {"Med's centre - 3", med - 3, 1, std::nullopt},
        {"Med's centre + 3", med + 3, 1, std::nullopt},
        {"High's centre - 3", high - 3, 2, std::nullopt},
        {"High's centre + 3", high + 3, 2, std::nullopt},
        {"Low/Med midpoint - 1", low_med - 1, 0, std::nullopt},
        {"Low/Med midpoint + 1", low_med + 1, 1, std::nullopt},
        {"Med/High midpoint - 1", med_high - 1, 1, std::nullopt},
        {"Med/High midpoint + 1", med_high + 1, 2, std::nullopt},
        {"the left edge", 0, 0, std::nullopt},
        {"left of the slider", -15, 0, std::nullopt},
        {"the right edge", right_end, 2, std::nullopt},
        {"right of the slider", right_end + 15, 2, std::nullopt},
        {"dragged from Med to left of the slider", -15, 0, med},
        {"dragged from Med to right of the slider", right_end + 15, 2, med},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + " (x " + std::to_string(c.x) + " on a slider " + std::to_string(bar->width()) +
                     " wide)");
        // Start from another level, so that every case is one change the user makes; a drag starts
        // on the level shown.
        var.set(c.from ? 1 : (c.level + 1) % 3);
        // The slider is not bound to the variable, so it shows the new start only after refresh.
        s->refresh();
        calls = 0;
        // A drag presses at its start and moves to x while the button is held. A plain press goes
        // straight to x. Both release at x.
        if (c.from) {
            mouse(bar, QEvent::MouseButtonPress, *c.from, Qt::LeftButton);
            mouse(bar, QEvent::MouseMove, c.x, Qt::LeftButton);
        } else {
            mouse(bar, QEvent::MouseButtonPress, c.x, Qt::LeftButton);
        }
        mouse(bar, QEvent::MouseButtonRelease, c.x, Qt::NoButton);
        EXPECT_EQ(var.get(), c.level);
        EXPECT_EQ(bar->value(), c.level);
        // Exactly one call: the start was always chosen so that the gesture makes exactly one
        // change.
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(Widgets, SliderChangesByTheProgramAreSilentAndACommandIsOptional) {
    kit::IntVar var(0);
    int calls = 0;
    auto* s = place(new ui::SnapSlider(host.get(), "WPM", var, [&] { ++calls; }));
    // A change by the program; the slider must neither follow it on its own nor call the command.
    var.set(2);
    EXPECT_EQ(s->slider()->value(), 0) << "not bound: the owner refreshes";
    s->refresh();
    EXPECT_EQ(s->slider()->value(), 2);
    EXPECT_EQ(var.get(), 2);
    EXPECT_EQ(calls, 0);
    // One wheel notch down. The test expects it to leave the level unchanged.
    QWheelEvent wheel(QPointF(10, 4), QPointF(10, 4), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(s->slider(), &wheel);
    EXPECT_EQ(s->slider()->value(), 2) << "the wheel does not move it";

    kit::IntVar alone(0);
    // Built with no command. A user gesture still stores the new level in the variable.
    auto* silent = place(new ui::SnapSlider(host.get(), "Frequency", alone));
    gesture(silent->slider(), {0, 1});
    EXPECT_EQ(alone.get(), 1);
}

// Like the failing switch command: the level the user chose stays, both shown and stored.
TEST_F(Widgets, ASliderCommandThatFailsLeavesSliderAndVariableAtTheNewLevel) {
    kit::IntVar var(0);
    auto* s = place(new ui::SnapSlider(host.get(), "Activity", var, [] { throw std::runtime_error("save failed"); }));
    // A single press on High from Low: one change, whose command throws.
    EXPECT_NO_THROW(gesture(s->slider(), {2}));
    EXPECT_EQ(var.get(), 2);
    EXPECT_EQ(s->slider()->value(), 2);
}

TEST_F(Widgets, SliderReadsCaptionThenLowMedHighOverItsEndsAndMiddle) {
    kit::IntVar var(1);
    auto* s = place(new ui::SnapSlider(host.get(), "Activity", var));
    kit::StepSlider* track = s->slider();
    // Geometry in the SnapSlider's own coordinates, so each edge can be compared with its width.
    const QRect caption = guitest::rect_in(s->label(), s);
    const QRect bar = guitest::rect_in(track, s);
    EXPECT_EQ(caption.x(), 0);
    EXPECT_GE(caption.width(), 70);
    // The bar starts 8 px after the caption's last column.
    EXPECT_EQ(bar.x(), caption.right() + 1 + 8);
    EXPECT_EQ(bar.right(), s->width() - 1) << "the slider takes the remaining width";
    EXPECT_EQ(bar.height(), 8);
    // The three labels, returned in the order Low, Med, High.
    const auto& [low, med, high] = s->intensity_labels();
    EXPECT_EQ(low->text(), "Low");
    EXPECT_EQ(med->text(), "Med");
    EXPECT_EQ(high->text(), "High");
    // Low lines up with the bar's left edge and High with its right edge. Med's centre stays
    // within 1 px of the bar's centre, which allows for rounding.
    EXPECT_EQ(guitest::rect_in(low, s).left(), bar.left());
    EXPECT_EQ(guitest::rect_in(high, s).right(), bar.right());
    EXPECT_NEAR(guitest::rect_in(med, s).center().x(), bar.center().x(), 1);
    // The captions stand above the bar with a 4 px gap between Low's bottom and the bar's top.
    EXPECT_EQ(guitest::rect_in(low, s).bottom() + 1 + 4, bar.top());
    EXPECT_EQ(track->focusPolicy(), Qt::NoFocus);
}

// --- setting row --------------------------------------------------------------------------------

TEST_F(Widgets, RowShowsItsSliderIndentedBelowTheSwitchAndHidesItWithoutTrace) {
    kit::BoolVar on(false);
    kit::IntVar level(2);
    // A row with an intensity level and a caption. Its slider starts hidden.
    auto* row = place(new ui::SettingRow(host.get(), "Tab Switching", on, &level, "Frequency"));
    // The height with only the switch row. Hiding the slider later must return the row to exactly
    // this height.
    const int switch_only = row->height();
    EXPECT_TRUE(row->intensity_frame()->isHidden());
    EXPECT_EQ(switch_only, row->main_row()->height());

    // Showing the frame changes layout, so the host is settled again before anything is measured.
    row->set_intensity_visible(true);
    guitest::settle(host.get());
    const QRect slider = guitest::rect_in(row->intensity_slider(), row);
    // The slider is indented 20 px, reaches the row's right edge, and sits 4 px below the main
    // row.
    EXPECT_EQ(slider.x(), 20);
    EXPECT_EQ(slider.right(), row->width() - 1);
    EXPECT_EQ(slider.top(), row->main_row()->geometry().bottom() + 1 + 4);
    EXPECT_EQ(row->intensity_slider()->slider()->value(), 2);
    EXPECT_EQ(row->intensity_slider()->label()->text(), "Frequency");

    // A second show must leave the geometry as it is.
    row->set_intensity_visible(true);
    guitest::settle(host.get());
    EXPECT_EQ(guitest::rect_in(row->intensity_slider(), row), slider) << "showing it again changes nothing";

    // Refreshed while still shown, then hidden. The last check proves the hidden slider took the
    // new level.
    level.set(0);
    row->refresh_intensity();
    row->set_intensity_visible(false);
    guitest::settle(host.get());
    EXPECT_TRUE(row->intensity_frame()->isHidden());
    EXPECT_EQ(row->height(), switch_only);
    EXPECT_EQ(row->intensity_slider()->slider()->value(), 0) << "a hidden slider keeps following refresh";
}

TEST_F(Widgets, RowWithoutIntensityIgnoresTheSliderCallsAndAnEmptyCaptionReadsIntensity) {
    kit::BoolVar on(true);
    // Built without a level, so the row has no intensity frame or slider at all.
    auto* plain = place(new ui::SettingRow(host.get(), "Mouse Clicks", on));
    const int height = plain->height();
    // Both calls must do nothing on such a row, even with a settle afterwards.
    plain->set_intensity_visible(true);
    plain->refresh_intensity();
    guitest::settle(host.get());
    EXPECT_EQ(plain->intensity_frame(), nullptr);
    EXPECT_EQ(plain->intensity_slider(), nullptr);
    EXPECT_EQ(plain->height(), height);

    kit::IntVar level(1);
    // The empty caption is replaced by "Intensity". The final true shows the slider from
    // construction without a call to set_intensity_visible.
    auto* uncaptioned = place(new ui::SettingRow(host.get(), "Scrolling", on, &level, "", {}, {}, true));
    EXPECT_FALSE(uncaptioned->intensity_frame()->isHidden()) << "shown from the start";
    EXPECT_EQ(uncaptioned->intensity_slider()->label()->text(), "Intensity");
}

// --- card and badge -----------------------------------------------------------------------------

TEST_F(Widgets, CardLeavesItsMarginsAroundTitleAndContent) {
    struct Case {
        const char* what;
        QString title;
        bool titled;
    };
    // An empty title and a null QString both give a card with no title label.
    for (const Case& c : {Case{"titled", "Automation Settings", true}, Case{"empty title", "", false},
                          Case{"no title", QString(), false}}) {
        SCOPED_TRACE(c.what);
        auto* card = new ui::SettingsCard(host.get(), c.title);
        auto* content = new QWidget(card->content_frame());
        // The content's minimum size keeps the content frame from collapsing, so its edges can be
        // measured.
        content->setMinimumSize(100, 50);
        kit::pack(content);
        place(card);
        const QRect inner = guitest::rect_in(card->content_frame(), card);
        EXPECT_EQ(card->title_label() != nullptr, c.titled);
        if (c.titled) {
            const QRect title = guitest::rect_in(card->title_label(), card);
            // Margins are 16 at top and bottom and 20 at left and right; content starts 12 px
            // below the title. Without a title, content starts at the top margin.
            EXPECT_EQ(title.top(), 16);
            EXPECT_EQ(title.left(), 20);
            EXPECT_EQ(title.right(), card->width() - 1 - 20);
            EXPECT_EQ(inner.top(), title.bottom() + 1 + 12);
        } else {
            EXPECT_EQ(inner.top(), 16);
        }
        EXPECT_EQ(inner.left(), 20);
        EXPECT_EQ(inner.right(), card->width() - 1 - 20);
        EXPECT_EQ(inner.bottom(), card->height() - 1 - 16);
        // Each case's card is deleted so the next one is placed at the host's top.
        delete card;
    }
}

TEST_F(Widgets, BadgeCapsStandFourApartAndTheDescriptionSixteenAfterTheLast) {
    // Three caps followed by one description.
    auto* badge = place(new ui::HotkeyBadge(host.get(), {"Ctrl", "Shift", "U"}, "Start"));
    const auto& caps = badge->key_labels();
    ASSERT_EQ(caps.size(), 3u);
    EXPECT_EQ(guitest::rect_in(caps[0], badge).left(), 0);
    for (std::size_t i = 1; i < caps.size(); ++i)
        EXPECT_EQ(guitest::rect_in(caps[i], badge).left(), guitest::rect_in(caps[i - 1], badge).right() + 1 + 4);
    // The description starts 16 px after the last cap.
    EXPECT_EQ(guitest::rect_in(badge->desc_label(), badge).left(), guitest::rect_in(caps[2], badge).right() + 1 + 16);
    EXPECT_EQ(caps[1]->text(), "Shift");
    EXPECT_EQ(badge->desc_label()->text(), "Start");
}

// --- colours in both themes ---------------------------------------------------------------------

TEST_F(Widgets, EachWidgetPaintsThePaletteOfTheThemeInForce) {
    // Each variable is paired with one widget: the switch and slider states decide which part
    // (track, knob, progress) stands at each probe point.
    kit::BoolVar off(false), on(true), row_on(false);
    kit::IntVar low(0), high(2), row_level(1);
    auto* sw_off = place(new ui::ModernSwitch(host.get(), "Off", off));
    auto* sw_on = place(new ui::ModernSwitch(host.get(), "On", on));
    auto* s_low = place(new ui::SnapSlider(host.get(), "Low", low));
    auto* s_high = place(new ui::SnapSlider(host.get(), "High", high));
    auto* card = place(new ui::SettingsCard(host.get(), "Card"));
    auto* badge = place(new ui::HotkeyBadge(host.get(), {"Ctrl"}, "Start"));
    // The theme button is also registered for theme changes; its pixels are read through the host
    // below.
    auto* theme_button = place(new ui::ThemeToggleButton(host.get()));
    // A row whose slider is hidden while the theme changes.
    auto* row = place(new ui::SettingRow(host.get(), "Row", row_on, &row_level));

    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        // The test sets bg_primary into the host palette itself after each set_theme, so the
        // pixels under the theme button have a known colour in either theme.
        ui::set_theme(theme);
        QPalette p = host->palette();
        p.setColor(QPalette::Window, ui::color(Role::bg_primary));
        host->setPalette(p);

        kit::ToggleSwitch* t = sw_off->toggle_switch();
        // The switch is 52 by 28. Off, the knob is at the left: (12,14) is on the knob and (40,14)
        // is on bare track.
        EXPECT_EQ(name(painted(t, {40, 14})), role(Role::border)) << "off track";
        EXPECT_EQ(name(painted(t, {12, 14})), role(Role::text_primary)) << "knob";
        // Enter and leave are sent straight to the widget, because a test pointer does not move.
        // Leave is sent before the next probe so that probe sees the knob without hover.
        guitest::enter(t);
        EXPECT_EQ(name(painted(t, {12, 14})), role(Role::text_secondary)) << "knob under the pointer";
        guitest::leave(t);
        // When the switch is on, the left part (10,14) shows the filled track.
        EXPECT_EQ(name(painted(sw_on->toggle_switch(), {10, 14})), role(Role::button_bg)) << "on track";
        EXPECT_EQ(name(sw_off->label()->text_color()), role(Role::text_primary));

        kit::StepSlider* bar = s_low->slider();
        // At level 0, the point 10 px from the right end is past the knob on bare track. Row 0 is
        // the top border.
        EXPECT_EQ(name(painted(bar, {bar->width() - 10, 4})), role(Role::bg_input)) << "track";
        EXPECT_EQ(name(painted(bar, {bar->width() / 2, 0})), role(Role::border)) << "track border";
        EXPECT_EQ(name(painted(bar, {12, 4})), role(Role::button_bg)) << "knob";
        guitest::enter(bar);
        EXPECT_EQ(name(painted(bar, {12, 4})), role(Role::button_hover)) << "knob under the pointer";
        guitest::leave(bar);
        // Both sliders span the host's width, so the low bar's width also serves for the high one.
        // At level 2, its middle is progress fill.
        EXPECT_EQ(name(painted(s_high->slider(), {bar->width() / 2, 4})), role(Role::button_bg)) << "progress";
        EXPECT_EQ(name(s_low->label()->text_color()), role(Role::text_secondary));
        EXPECT_EQ(name(s_low->intensity_labels()[1]->text_color()), role(Role::text_secondary));

        // (6,6) lies inside the card's border; column 0 at mid-height is the border itself.
        EXPECT_EQ(name(painted(card, {6, 6})), role(Role::bg_secondary)) << "card fill";
        EXPECT_EQ(name(painted(card, {0, card->height() / 2})), role(Role::border)) << "card border";
        EXPECT_EQ(name(card->title_label()->text_color()), role(Role::text_primary));

        kit::Label* cap = badge->key_labels()[0];
        // 3 px in from a cap's left edge lies on the cap's fill.
        EXPECT_EQ(name(painted(cap, {3, cap->height() / 2})), role(Role::bg_input)) << "key cap";
        EXPECT_EQ(name(cap->text_color()), role(Role::text_primary));
        EXPECT_EQ(name(badge->desc_label()->text_color()), role(Role::text_secondary));

        kit::Button* b = theme_button->button();
        // Read from the host's pixels: with no fill of its own, the button shows the host's
        // bg_primary behind it.
        const QPoint corner = guitest::rect_in(b, host.get()).topLeft();
        // At x 0 and y 18, halfway down the 36 px high button, the probe lands on its border.
        EXPECT_EQ(name(painted(host.get(), corner + QPoint(0, 18))), role(Role::border)) << "button border";
        EXPECT_EQ(name(painted(host.get(), corner + QPoint(4, 4))), role(Role::bg_primary)) << "no fill of its own";
        guitest::enter(b);
        EXPECT_EQ(name(painted(host.get(), corner + QPoint(4, 4))), role(Role::bg_input)) << "hover fill";
        guitest::leave(b);
        EXPECT_EQ(name(b->text_color()), role(Role::text_primary));

        // The row's slider stayed hidden through set_theme. Once shown, it must still paint the
        // new theme.
        row->set_intensity_visible(true);
        guitest::settle(host.get());
        kit::StepSlider* row_bar = row->intensity_slider()->slider();
        EXPECT_EQ(name(painted(row_bar, {row_bar->width() - 10, 4})), role(Role::bg_input)) << "slider hidden then";
        // Hidden again, so the next theme change also reaches a hidden slider.
        row->set_intensity_visible(false);
    }
}

// --- theme button -------------------------------------------------------------------------------

TEST_F(Widgets, ThemeButtonSwitchesTheThemeBeforeItReportsAndShowsWhereAClickLeads) {
    // The glyph shows the theme a click leads to: the sun in dark, the moon in light.
    const QString sun = QStringLiteral("\u2600"), moon = QStringLiteral("\u263E");
    struct Case {
        std::string start;
        QString glyph_before;
        std::string after;
        QString glyph_after;
    };
    // As the third case shows, "Dark" with a capital D shows the moon and a click leads to dark,
    // just as for light.
    for (const Case& c : {Case{"dark", sun, "light", moon}, Case{"light", moon, "dark", sun},
                          Case{"Dark", moon, "dark", sun}}) {
        SCOPED_TRACE(c.start);
        // Each case starts again from initialise and its own start theme.
        ui::initialise_ui_components();
        ui::set_theme(c.start);
        QWidget probe_owner;
        std::string seen_by_probe;
        // Registered before the button, so this callback comes earlier in the registry.
        ui::theme_registry().add(&probe_owner, [&] { seen_by_probe = ui::get_current_theme(); });
        std::vector<std::string> reported;
        std::string probe_at_report, theme_at_report;
        QString glyph_at_report;
        ui::ThemeToggleButton* button = nullptr;
        // The report records the theme, the probe and the glyph at the moment it runs. This shows
        // the switch and every registered callback ran before it.
        button = new ui::ThemeToggleButton(host.get(), [&](const std::string& theme) {
            reported.push_back(theme);
            theme_at_report = ui::get_current_theme();
            probe_at_report = seen_by_probe;
            glyph_at_report = button->button()->text();
        });
        EXPECT_EQ(button->button()->text(), c.glyph_before);
        // Size, font and focus are checked in every theme, before and after a click.
        EXPECT_EQ(button->button()->size(), QSize(44, 36));
        EXPECT_EQ(button->button()->font().pixelSize(), 20);
        EXPECT_EQ(button->button()->font().family(), "SF Pro Text");

        QTest::mouseClick(button->button(), Qt::LeftButton);
        EXPECT_EQ(reported, std::vector<std::string>{c.after});
        EXPECT_EQ(theme_at_report, c.after);
        EXPECT_EQ(probe_at_report, c.after) << "a callback registered earlier ran before the report";
        EXPECT_EQ(glyph_at_report, c.glyph_after) << "the button's own callback ran before the report";
        EXPECT_EQ(ui::get_current_theme(), c.after);
        EXPECT_EQ(button->button()->focusPolicy(), Qt::NoFocus);
        // The probe's callback captures this iteration's locals, so it is removed before they go
        // out of scope.
        delete button;
        ui::theme_registry().remove(&probe_owner);
    }

    ui::set_theme("dark");
    // Built without a report callback; a click must still switch from dark to light and update the
    // glyph.
    auto* alone = new ui::ThemeToggleButton(host.get());
    QTest::mouseClick(alone->button(), Qt::LeftButton);
    EXPECT_EQ(ui::get_current_theme(), "light") << "no command: it still switches";
    EXPECT_EQ(alone->button()->text(), moon);
}

// --- destroyed while registered -----------------------------------------------------------------

TEST_F(Widgets, AWidgetDestroyedWhileRegisteredIsNeverCalledAndItsSuccessorIs) {
    ui::ThemeRegistry& registry = ui::theme_registry();
    // Counts are relative, since earlier set-up may leave entries in the registry.
    const std::size_t before = registry.size();
    kit::BoolVar on(true);
    kit::IntVar level(1);
    {
        // Each kind on its own, and a row (two registered widgets) destroyed through its parent.
        auto* parent = new QWidget(host.get());
        // These are owned by the host; the pointers are not kept and the widgets are deleted below
        // as its direct children.
        new ui::ModernSwitch(host.get(), "a", on);
        new ui::SnapSlider(host.get(), "b", level);
        new ui::SettingsCard(host.get(), "c");
        new ui::HotkeyBadge(host.get(), {"Ctrl"}, "d");
        new ui::ThemeToggleButton(host.get());
        new ui::SettingRow(parent, "e", on, &level);
        // Five widgets on the host, plus two for the row (the row and its slider), give seven.
        EXPECT_EQ(registry.size(), before + 7);
        delete parent;
        // Deleting the parent removes the row's two entries.
        EXPECT_EQ(registry.size(), before + 5);
        // Only direct children, so no widget is deleted twice through its parent.
        for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
        EXPECT_EQ(registry.size(), before);
    }
    ui::set_theme("light");  // would reach freed widgets (AddressSanitizer reports it)

    // A new widget, often at the address of the one just freed, is registered on its own.
    for (int i = 0; i < 20; ++i) {
        // Each card replaces the last one freed. The count shows one entry only, and painting
        // shows that the new card itself follows the theme.
        auto* card = new ui::SettingsCard(host.get());
        card->resize(60, 40);
        EXPECT_EQ(registry.size(), before + 1);
        // Alternates dark and light over the 20 rounds, so the theme changes every round.
        ui::set_theme(i % 2 ? "light" : "dark");
        EXPECT_EQ(name(painted(card, {6, 6})), role(Role::bg_secondary));
        delete card;
    }
    // Every card has been deleted, so the registry is back where it started.
    EXPECT_EQ(registry.size(), before);
}

}  // namespace
