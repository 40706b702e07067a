// The main screen on Qt's offscreen platform, in a host window like the controller's: what it
// shows after it is built from the state, each system's variant in both views with nothing
// clipped, every text in its column, the sizes, margins and fonts, the logo, which callback each
// control calls and with what, the Start/End looks, the theme recolouring, the Activity Level
// burst, the view switch, load_settings and the failure paths when a callback throws.
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/automation_state.h"
#include "fakes/log_capture.h"
#include "gui_support.h"
#include "ui/hotkey_badge.h"
#include "ui/kit/button.h"
#include "ui/kit/label.h"
#include "ui/kit/step_slider.h"
#include "ui/kit/toggle_switch.h"
#include "ui/main_screen.h"
#include "ui/modern_switch.h"
#include "ui/setting_row.h"
#include "ui/settings_card.h"
#include "ui/snap_slider.h"
#include "ui/theme.h"
#include "ui/theme_toggle_button.h"
#include "ui/themed_image_label.h"
#include "widget_probes.h"

namespace {

using config::Role;
using guitest::painted;
using json = nlohmann::ordered_json;

// The six rows' switch keys in row order; INTENSITY_KEYS holds the same rows' level keys at the
// same indexes.
const std::vector<std::string> TOGGLE_KEYS = {"enable_mouse_movement", "enable_clicks", "enable_scrolling",
                                              "switch_tabs",           "switch_apps",   "enable_keyboard_activity"};
const std::vector<std::string> INTENSITY_KEYS = {"mouse_intensity", "click_intensity", "scroll_intensity",
                                                 "tab_intensity",   "app_intensity",   "keyboard_intensity"};
// The fixture state, in row order: switches and levels.
const std::vector<bool> FIXTURE_SWITCHES = {true, true, false, true, false, true};
// These levels sum to 7, and the floor of 7 / 6 is 1, which is the Activity Level the built screen
// is expected to show.
const std::vector<int> FIXTURE_LEVELS = {2, 1, 0, 1, 2, 1};

// Reads the role's colour in the theme current at the call, so results change after a theme
// switch.
QColor role(Role r) { return ui::color(r); }

// The colour painted inside a widget at p (its own coordinates).
QColor at(QWidget* w, QPoint p) { return painted(w, p); }
// Inside the left end of a filled widget, clear of its text and border.
QColor fill_of(QWidget* w) { return at(w, {6, w->height() / 2}); }

// The widgets of one class below root, in creation order (the widgets declare no Qt meta
// object, so findChildren cannot tell them apart).
template <class T>
std::vector<T*> all_of(QWidget* root) {
    // The dynamic_cast keeps only widgets of type T, including those derived from it.
    std::vector<T*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
// Clicks at the x of the knob's centre for that step, so the slider moves the way a user would
// move it.
void slide_to(kit::StepSlider* slider, int position) {
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->knob_center(position), slider->height() / 2));
}

// Choices for one build. The assets default is the build's asset folder. With optional_callbacks
// false, the advanced-mode, resize and theme callbacks are left unset.
struct Options {
    std::string system = "Linux";
    QString assets = QStringLiteral(NW_ASSETS_DIR);
    bool optional_callbacks = true;
    // The controller's answer to on_toggle: show the other status.
    bool toggle_answers = true;
};

class MainScreenTest : public ::testing::Test {
protected:
    // Re-initialising the UI components lets each test start from the same shared UI state,
    // whatever the last test left.
    void SetUp() override {
        guitest::app();
        ui::initialise_ui_components();
        json settings = json::object();
        for (std::size_t i = 0; i < 6; ++i) {
            settings[TOGGLE_KEYS[i]] = FIXTURE_SWITCHES[i];
            settings[INTENSITY_KEYS[i]] = FIXTURE_LEVELS[i];
        }
        // Loaded before any build, since the screen takes its switches and levels from the state
        // when it is built.
        state.load_settings(settings);
    }

    void TearDown() override {
        // Deleting the host deletes the screen and every widget under it. After that the theme
        // registry must be empty, or some widget's recolouring callback was never removed.
        host.reset();
        EXPECT_EQ(ui::theme_registry().size(), 0u) << "a theme callback outlived its widget";
        ui::initialise_ui_components();
    }

    // Builds the screen in a host window the size of the basic view and shows it.
    ui::MainScreen* build(const Options& options = {}) {
        // Replaces any earlier host, which destroys that host's screen.
        host = std::make_unique<QWidget>();
        host->setWindowTitle(QStringLiteral("Nudgewell"));
        host->setFixedSize(ui::WINDOW_WIDTH_BASIC, ui::WINDOW_HEIGHT_BASIC);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        MainScreenCallbacks callbacks;
        // Answers as the controller does: Start on the button means idle, so it shows running; End
        // means it shows idle.
        callbacks.on_toggle = [this, options] {
            events.push_back("toggle");
            if (options.toggle_answers) screen->update_status(screen->toggle_btn->text() == "Start");
        };
        callbacks.on_settings_change = [this](const std::string& key, bool value) {
            events.push_back("setting " + key + "=" + (value ? "true" : "false"));
        };
        callbacks.on_intensity_change = [this](const std::string& key, int value) {
            events.push_back("intensity " + key + "=" + std::to_string(value));
            // Lets a test inspect the screen in the middle of a burst of reports, or throw from
            // inside the callback.
            if (inside_intensity) inside_intensity();
        };
        if (options.optional_callbacks) {
            callbacks.on_advanced_mode_change = [this](bool advanced) {
                events.push_back(std::string("advanced ") + (advanced ? "true" : "false"));
                if (inside_advanced) inside_advanced();
            };
            callbacks.on_resize = [this](int w, int h) {
                events.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
                // Applies the requested size to the host as the controller would. Without this
                // callback nothing resizes the window.
                host->setFixedSize(w, h);
            };
            // Records what the screen looks like at the moment of the report, so a test can tell
            // whether recolouring happened before it.
            callbacks.on_theme_change = [this](const std::string& theme) {
                events.push_back("theme " + theme);
                theme_at_report = ui::get_current_theme();
                glyph_at_report = screen->theme_toggle->button()->text();
                background_at_report = at(screen, {4, 4});
            };
        }
        ui::ScreenEnv env;
        env.system_name = options.system;
        env.assets_folder = options.assets;
        // Returns no widget, so only the parents are recorded and each call can be counted.
        env.make_permissions_guide = [this](QWidget* parent) -> QWidget* {
            guide_parents.push_back(parent);
            return nullptr;
        };
        screen = new ui::MainScreen(host.get(), state, callbacks, env);
        layout->addWidget(screen);
        host->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get(), 30000));
        settle();
        return screen;
    }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            guitest::settle(host.get());
            QCoreApplication::processEvents();
        }
    }

    // Every visible widget without visible children lies inside the window and has at least the
    // width it asks for (a squeezed label cuts its text).
    void expect_nothing_clipped(const std::string& where) {
        settle();
        // Only leaves are checked; a widget with a visible child is covered through that child.
        for (QWidget* w : host->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            bool leaf = true;
            // Direct children only: a deeper visible descendant already makes one of the direct
            // children visible.
            for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisible()) leaf = false;
            if (!leaf) continue;
            const QRect r = guitest::rect_in(w, host.get());
            const std::string what = where + ": " + w->metaObject()->className() + " " +
                                     (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text().toStdString() : "");
            EXPECT_TRUE(host->rect().contains(r)) << what << " lies outside the window";
            // A width below the size hint means a layout squeezed the widget, which cuts its text.
            EXPECT_GE(w->width(), w->sizeHint().width()) << what << " is squeezed";
        }
    }

    // Tests compare this with tables written in row order, so they rely on the container iterating
    // in row order.
    std::vector<int> levels() const {
        std::vector<int> out;
        for (const auto& [key, variable] : screen->intensity_vars) out.push_back(variable->get());
        return out;
    }
    std::vector<int> row_slider_positions() const {
        std::vector<int> out;
        for (const auto& [key, row] : screen->setting_rows) out.push_back(row->intensity_slider()->slider()->value());
        return out;
    }
    // Uses isHidden rather than isVisible, so the answer is the row's own state, whatever its
    // ancestors show. When rows are mixed, both this and the next helper return false.
    bool row_sliders_shown() const {
        for (const auto& [key, row] : screen->setting_rows)
            if (row->intensity_frame()->isHidden()) return false;
        return true;
    }
    bool row_sliders_hidden() const {
        for (const auto& [key, row] : screen->setting_rows)
            if (!row->intensity_frame()->isHidden()) return false;
        return true;
    }

    AutomationState state;
    std::unique_ptr<QWidget> host;
    ui::MainScreen* screen = nullptr;
    // Every callback appends here in call order, and tests compare whole sequences, so both extra
    // and reordered calls fail.
    std::vector<std::string> events;
    std::function<void()> inside_intensity;
    std::function<void()> inside_advanced;
    std::vector<QWidget*> guide_parents;
    // Filled only by the theme callback, with the values seen at the time of its report.
    std::string theme_at_report;
    QString glyph_at_report;
    QColor background_at_report;
};

// ---------------------------------------------------------------- layout

TEST_F(MainScreenTest, BuiltFromTheStateInTheBasicLayoutWithoutCallingAnything) {
    build();
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(TOGGLE_KEYS[i]);
        ui::SettingRow* row = screen->setting_rows.at(TOGGLE_KEYS[i]);
        EXPECT_EQ(row->modern_switch()->toggle_switch()->isChecked(), FIXTURE_SWITCHES[i]);
        EXPECT_EQ(screen->setting_vars.at(TOGGLE_KEYS[i])->get(), FIXTURE_SWITCHES[i]);
        EXPECT_EQ(screen->intensity_vars.at(INTENSITY_KEYS[i])->get(), FIXTURE_LEVELS[i]);
        EXPECT_EQ(row->intensity_slider()->slider()->value(), FIXTURE_LEVELS[i]);
        // The basic view hides every row's slider; the Activity Level stands in for all of them.
        EXPECT_TRUE(row->intensity_frame()->isHidden());
    }
    // The floor of 7 / 6, from the fixture levels.
    EXPECT_EQ(screen->activity_level(), 1);
    EXPECT_EQ(screen->activity_level_slider->slider()->value(), 1);
    EXPECT_TRUE(screen->activity_level_frame->isVisible());
    EXPECT_FALSE(screen->advanced_mode->get());
    EXPECT_FALSE(screen->advanced_switch->isChecked());
    EXPECT_EQ(screen->toggle_btn->text(), "Start");
    EXPECT_EQ(fill_of(screen->toggle_btn), role(Role::button_bg));
    // In the built look the hover fill equals the plain fill; after the first pointer event it
    // takes the button_hover role.
    EXPECT_EQ(screen->toggle_btn->hover_fill(), role(Role::button_bg)) << "the built look";
    EXPECT_EQ(at(screen, {4, 4}), role(Role::bg_primary));
    // Building reads the state but calls no callback.
    EXPECT_TRUE(events.empty());
}

TEST_F(MainScreenTest, EachSystemsVariantFitsTheWindowInBothViews) {
    struct Row {
        std::string system;
        QStringList caps;
        QString permissions;
        bool guide;
    };
    const QString admin = "If hotkeys aren't working, run the app as Administrator\nor check Windows Security settings.";
    const std::vector<Row> rows = {
        {"Windows", {"Ctrl", "Shift", "U"}, admin, false},
        {"Darwin", {"\u2303", "\u21E7", "U"},
         "If hotkeys aren't working, go to:\nSystem Settings \u2192 Privacy & Security \u2192 Accessibility\n"
         "and add this application.",
         true},
        {"Linux", {"\u2303", "\u21E7", "U"}, admin, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.system);
        events.clear();
        // The build replaces the previous system's host.
        build({.system = row.system});
        const std::vector<ui::HotkeyBadge*> badges = all_of<ui::HotkeyBadge>(screen);
        ASSERT_EQ(badges.size(), 3u);
        const std::vector<std::pair<QString, QString>> shortcuts = {{"U", "Start"}, {"K", "Stop"}, {"0", "Emergency Stop"}};
        for (int b = 0; b < 3; ++b) {
            QStringList caps;
            for (kit::Label* cap : badges[static_cast<std::size_t>(b)]->key_labels()) caps << cap->text();
            // The row gives the Start shortcut's caps, and only the last cap differs between
            // shortcuts. On Windows, for example, {"Ctrl", "Shift", "U"} becomes {"Ctrl", "Shift",
            // "K"} for Stop.
            QStringList expected = row.caps;
            expected.back() = shortcuts[static_cast<std::size_t>(b)].first;
            EXPECT_EQ(caps, expected);
            EXPECT_EQ(badges[static_cast<std::size_t>(b)]->desc_label()->text(), shortcuts[static_cast<std::size_t>(b)].second);
        }
        EXPECT_EQ(screen->info_label->source_text(), row.permissions);
        EXPECT_EQ(screen->guide_btn != nullptr, row.guide);
        expect_nothing_clipped(row.system + " basic");
        click(screen->advanced_switch);
        // The advanced switch asks for 750 by 780 through the resize callback, which applies it to
        // the host.
        EXPECT_EQ(host->size(), QSize(750, 780));
        expect_nothing_clipped(row.system + " advanced");
        host.reset();
    }
}

// Every text of the screen (labels and buttons, the hidden row sliders' included), column by
// column in the order they were built.
struct ScreenTexts {
    std::vector<std::string> left, right;
};
// Labels give their source text, the text before any wrapping, so the wrapped permissions text
// still matches its table entry. Widgets are sorted by whether the left column contains them.
ScreenTexts texts_of(ui::MainScreen* screen) {
    ScreenTexts out;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = dynamic_cast<kit::Label*>(w)) {
            text = label->source_text();
        } else if (auto* button = dynamic_cast<kit::Button*>(w)) {
            text = button->text();
        }
        // Widgets with no text are left out of both lists.
        if (text.isEmpty()) continue;
        (screen->left_panel->isAncestorOf(w) ? out.left : out.right).push_back(text.toStdString());
    }
    return out;
}

TEST_F(MainScreenTest, EveryTextOfEachSystemsVariantInItsColumn) {
    struct Row {
        std::string system;
        std::string ctrl, shift;
        std::string permissions;
        bool guide;
    };
    const std::string admin =
        "If hotkeys aren't working, run the app as Administrator\nor check Windows Security settings.";
    const std::vector<Row> rows = {
        {"Windows", "Ctrl", "Shift", admin, false},
        {"Darwin", "\u2303", "\u21E7",
         "If hotkeys aren't working, go to:\nSystem Settings \u2192 Privacy & Security \u2192 Accessibility\n"
         "and add this application.",
         true},
        {"Linux", "\u2303", "\u21E7", admin, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.system);
        build({.system = row.system});
        const ScreenTexts texts = texts_of(screen);
        const std::vector<std::string> left = {
            "\u2600",  // the theme button while dark
            "Advanced Mode",
            "Automation Settings",
            "Mouse Movement", "Activity", "Low", "Med", "High",
            "Mouse Clicks", "Frequency", "Low", "Med", "High",
            "Scrolling", "Intensity", "Low", "Med", "High",
            "Tab Switching", "Frequency", "Low", "Med", "High",
            "App Switching", "Frequency", "Low", "Med", "High",
            "Keyboard Activity", "WPM", "Low", "Med", "High",
            "Activity Level", "Low", "Med", "High",
            "Start",
        };
        std::vector<std::string> right = {
            "Keyboard Shortcuts",
            row.ctrl, row.shift, "U", "Start",
            row.ctrl, row.shift, "K", "Stop",
            row.ctrl, row.shift, "0", "Emergency Stop",
            "Permissions",
            row.permissions,
        };
        // The Guide button is built for Darwin only, between the permissions text and the support
        // line.
        if (row.guide) right.push_back("Guide");
        right.push_back("Have any questions? Contact ");
        right.push_back(ui::SUPPORT_ADDRESS);
        EXPECT_EQ(texts.left, left);
        EXPECT_EQ(texts.right, right);
        host.reset();
    }
}

// The sizes and margins of the screen, read from the built widgets, in both views.
TEST_F(MainScreenTest, SizesAndMarginsOfEachSystemsVariant) {
    for (const std::string system : {"Darwin", "Windows", "Linux"}) {
        SCOPED_TRACE(system);
        build({.system = system});
        for (const bool advanced : {false, true}) {
            SCOPED_TRACE(advanced ? "advanced view" : "basic view");
            // The basic view is measured first, then the same screen after one click of the
            // switch.
            if (advanced) click(screen->advanced_switch);
            settle();
            QWidget* header = screen->theme_toggle->parentWidget();
            QWidget* advanced_frame = screen->advanced_label->parentWidget();
            // In creation order the four cards are settings, shortcuts, permissions and support;
            // the two asserts pin the ends.
            const std::vector<ui::SettingsCard*> cards = all_of<ui::SettingsCard>(screen);
            ASSERT_EQ(cards.size(), 4u);
            ui::SettingsCard* hotkeys_card = cards[1];
            ui::SettingsCard* info_card = cards[2];
            ASSERT_EQ(cards[0], screen->settings_card);
            ASSERT_EQ(cards[3], screen->support_card);
            QWidget* right_panel = hotkeys_card->parentWidget();
            const QRect left = screen->left_panel->geometry(), right = right_panel->geometry();
            // The space between two stacked widgets, and what a widget leaves at its container's right.
            auto gap = [](QWidget* above, QWidget* below) {
                // QRect's bottom is top plus height minus 1, hence the extra 1. With above's
                // bottom at 99 and below's top at 112 the gap is 12.
                return below->geometry().top() - above->geometry().bottom() - 1;
            };
            auto right_of = [](QWidget* w, QWidget* container) {
                // width minus 1 is the container's last column, so 0 means the widget touches the
                // right edge.
                return container->width() - 1 - guitest::rect_in(w, container).right();
            };
            struct Measure {
                const char* what;
                int actual;
                int expected;
            };
            std::vector<Measure> measures = {
                {"Start: height", screen->toggle_btn->height(), 48},
                {"Start: border width", screen->toggle_btn->border_width(), 2},
                {"Advanced Mode switch: width", screen->advanced_switch->width(), 52},
                {"Advanced Mode switch: height", screen->advanced_switch->height(), 28},
                {"Advanced Mode switch: at the right", right_of(screen->advanced_switch, advanced_frame), 0},
                {"left column: left margin", left.left(), 24},
                {"left column: top margin", left.top(), 24},
                {"left column: bottom margin", screen->height() - 1 - left.bottom(), 24},
                {"between the columns", right.left() - left.right() - 1, 12 + 12},
                {"right column: right margin", screen->width() - 1 - right.right(), 24},
                {"right column: top margin", right.top(), 24},
                {"right column: bottom margin", screen->height() - 1 - right.bottom(), 24},
                {"header: at the column's top", header->geometry().top(), 0},
                {"header to Advanced Mode", gap(header, advanced_frame), 16},
                {"theme button: at the header's right", right_of(screen->theme_toggle, header), 0},
                {"Advanced Mode to the settings card", gap(advanced_frame, screen->settings_card), 12},
                {"Start: full width", screen->toggle_btn->width(), left.width()},
                {"shortcuts card: top margin", hotkeys_card->geometry().top(), 44},
                {"shortcuts card to the permissions card", gap(hotkeys_card, info_card), 16},
                {"permissions card to the support card", gap(info_card, screen->support_card), 12},
            };
            // In the advanced view the Activity Level is hidden, so the settings card sits
            // directly above Start.
            if (advanced) {
                measures.push_back({"settings card to Start", gap(screen->settings_card, screen->toggle_btn), 12});
            } else {
                measures.push_back(
                    {"settings card to Activity Level", gap(screen->settings_card, screen->activity_level_frame), 12});
                measures.push_back(
                    {"Activity Level to Start", gap(screen->activity_level_frame, screen->toggle_btn), 8});
            }
            if (kit::Button* guide = screen->guide_btn) {
                measures.push_back({"Guide: width", guide->width(), 80});
                measures.push_back({"Guide: height", guide->height(), 32});
                measures.push_back({"Guide: border width", guide->border_width(), 1});
                measures.push_back({"Guide: at the right of the card", right_of(guide, info_card->content_frame()), 0});
            }
            for (const Measure& m : measures) EXPECT_EQ(m.actual, m.expected) << m.what;

            // The permissions text is broken into lines no wider than 220, each as long as the next
            // word allows.
            const QFontMetrics fm = screen->info_label->fontMetrics();
            const QStringList paragraphs = screen->info_label->source_text().split('\n');
            const QStringList lines = screen->info_label->text().split('\n');
            // More lines than paragraphs proves at least one paragraph was broken.
            EXPECT_GT(lines.size(), paragraphs.size()) << "the text is wrapped";
            qsizetype paragraph = 0;
            QString so_far;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE(lines[i].toStdString());
                EXPECT_LE(fm.horizontalAdvance(lines[i]), 220);
                // Rejoins the lines with single spaces until they equal the next paragraph, then
                // starts on the paragraph after it.
                so_far = so_far.isEmpty() ? lines[i] : so_far + ' ' + lines[i];
                if (paragraph < paragraphs.size() && so_far == paragraphs[paragraph]) {
                    ++paragraph;
                    so_far.clear();
                    continue;
                }
                // A line that does not end a paragraph must be followed by another line.
                ASSERT_LT(i + 1, lines.size()) << "a paragraph was cut";
                // Adding the next line's first word to this line must pass 220 pixels, or a greedy
                // wrap would have kept that word here.
                EXPECT_GT(fm.horizontalAdvance(lines[i] + ' ' + lines[i + 1].section(' ', 0, 0)), 220)
                    << "the next word would have fit";
            }
            // Every paragraph must have been matched, in order.
            EXPECT_EQ(paragraph, paragraphs.size());
        }
        host.reset();
    }
}

// Both overloads produce the same text for the same font, so a built widget's font can be compared
// with a configured style.
std::string font_text(const QFont& f) {
    return f.family().toStdString() + " " + std::to_string(f.pixelSize()) + "px" + (f.bold() ? " bold" : "") +
           (f.underline() ? " underlined" : "");
}
std::string font_text(const config::FontStyle& style, bool underlined = false) {
    return style.family + " " + std::to_string(style.size) + "px" + (style.weight == "bold" ? " bold" : "") +
           (underlined ? " underlined" : "");
}

// The font of every text by its role, and the key caps' inner spacing.
TEST_F(MainScreenTest, FontsByRoleAndTheKeyCapsInnerSpacing) {
    build();
    const config::Fonts& fonts = config::FONTS();
    ASSERT_EQ(&fonts, &config::FONTS("Linux")) << "the variant built is the running system's";
    struct Expect {
        std::string what;
        QWidget* widget;
        std::string font;
    };
    std::vector<Expect> expects = {
        {"Advanced Mode", screen->advanced_label, font_text(fonts.body)},
        {"Start", screen->toggle_btn, font_text(fonts.body_medium)},
        {"the permissions text", screen->info_label, font_text(fonts.small)},
        {"the support text", screen->support_text_label, font_text(fonts.small)},
        {"the support address", screen->support_email_label, font_text(fonts.small, true)},
    };
    std::vector<ui::SnapSlider*> sliders = {screen->activity_level_slider};
    for (const auto& [key, row] : screen->setting_rows) {
        expects.push_back({key + ": label", row->modern_switch()->label(), font_text(fonts.body)});
        sliders.push_back(row->intensity_slider());
    }
    for (ui::SnapSlider* slider : sliders) {
        const std::string caption = slider->label()->text().toStdString();
        expects.push_back({caption + ": caption", slider->label(), font_text(fonts.small)});
        for (kit::Label* position : slider->intensity_labels())
            expects.push_back({caption + ": " + position->text().toStdString(), position, font_text(fonts.caption)});
    }
    for (ui::SettingsCard* card : all_of<ui::SettingsCard>(screen)) {
        if (card->title_label())
            expects.push_back(
                {card->title_label()->text().toStdString(), card->title_label(), font_text(fonts.subheading)});
    }
    for (ui::HotkeyBadge* badge : all_of<ui::HotkeyBadge>(screen)) {
        const std::string shortcut = badge->desc_label()->text().toStdString();
        expects.push_back({shortcut + ": description", badge->desc_label(), font_text(fonts.small)});
        for (kit::Label* cap : badge->key_labels())
            expects.push_back({shortcut + ": cap " + cap->text().toStdString(), cap, font_text(fonts.mono)});
    }
    // 5 fixed texts, 6 row labels, 7 sliders with a caption and 3 positions each (28), 3 card
    // titles and 3 badges with a description and 3 caps each (12) make 54. Only three of the four
    // cards have a title.
    EXPECT_EQ(expects.size(), 5u + 6 + 7 * 4 + 3 + 3 * 4);
    for (const Expect& e : expects) EXPECT_EQ(font_text(e.widget->font()), e.font) << e.what;

    // Each cap leaves 8 at the left and right and 4 above and below between its caption and its
    // edge.
    for (ui::HotkeyBadge* badge : all_of<ui::HotkeyBadge>(screen)) {
        for (kit::Label* cap : badge->key_labels()) {
            SCOPED_TRACE(badge->desc_label()->text().toStdString() + ": cap " + cap->text().toStdString());
            // The contents rectangle is inset by the label's margins, so its offsets from the
            // edges are the cap's inner spacing.
            const QRect inner = cap->contentsRect();
            EXPECT_EQ(inner.left(), 8);
            EXPECT_EQ(cap->width() - 1 - inner.right(), 8);
            EXPECT_EQ(inner.top(), 4);
            EXPECT_EQ(cap->height() - 1 - inner.bottom(), 4);
            EXPECT_GE(inner.width(), cap->fontMetrics().horizontalAdvance(cap->text())) << "the caption fits inside";
        }
    }
    host.reset();

    // The Guide button (macOS only) takes the body font, as "Advanced Mode" does.
    build({.system = "Darwin"});
    ASSERT_NE(screen->guide_btn, nullptr);
    EXPECT_EQ(font_text(screen->guide_btn->font()), font_text(screen->advanced_label->font()));
    EXPECT_EQ(font_text(screen->guide_btn->font()), font_text(config::FONTS("Darwin").body));
}

TEST_F(MainScreenTest, TheLogoFollowsTheThemeAndAnyUnreadablePairGivesTheProductNameThatFollowsItToo) {
    struct Row {
        const char* name;
        std::optional<QSize> dark, light;  // nullopt: no file
        std::optional<QSize> shown;        // nullopt: the product name
    };
    // A 300 by 100 dark logo shown at height 64 is 192 by 64, whatever the light file's
    // proportions.
    const std::vector<Row> rows = {
        {"different proportions", QSize(300, 100), QSize(200, 100), QSize(192, 64)},
        {"both missing", std::nullopt, std::nullopt, std::nullopt},
        {"the light one missing", QSize(300, 100), std::nullopt, std::nullopt},
        {"no width at height 64", QSize(1, 100), QSize(1, 100), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row may have switched to light, so each row starts again from the dark
        // theme.
        ui::initialise_ui_components();
        guitest::TempDir dir("logo");
        auto write = [&](const char* file, std::optional<QSize> size, QColor c) {
            // An empty size leaves that file absent.
            if (!size) return;
            QImage img(*size, QImage::Format_ARGB32);
            img.fill(c);
            ASSERT_TRUE(img.save(QString::fromStdString((dir.path / file).string())));
        };
        write("logo_dark.png", row.dark, Qt::red);
        write("logo_light.png", row.light, Qt::blue);
        build({.assets = QString::fromStdString(dir.path.string())});
        if (row.shown) {
            auto* logo = dynamic_cast<ui::ThemedImageLabel*>(screen->logo_label);
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->size(), *row.shown);
            // Half of the logo's 64-pixel height.
            const QPoint middle(logo->width() / 2, 32);
            EXPECT_EQ(at(logo, middle), QColor(Qt::red));
            // After switching to light the same point must show the light file, which is blue.
            click(screen->theme_toggle->button());
            EXPECT_EQ(at(logo, middle), QColor(Qt::blue));
        } else {
            auto* heading = dynamic_cast<kit::Label*>(screen->logo_label);
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(heading->text(), "Nudgewell");
            EXPECT_EQ(heading->font().pixelSize(), config::FONTS().heading.size);
            EXPECT_TRUE(heading->font().bold());
            EXPECT_EQ(heading->text_color(), role(Role::text_primary));
            click(screen->theme_toggle->button());
            EXPECT_EQ(heading->text_color(), QColor("#000000")) << "white on white after a switch to light";
        }
        host.reset();
    }
}

TEST_F(MainScreenTest, EachRowsSwitchAndSliderReportThatRowsKeys) {
    build();
    for (std::size_t i = 0; i < 6; ++i) {
        events.clear();
        // Each click flips the switch, so the report carries the opposite of the fixture value.
        click(screen->setting_rows.at(TOGGLE_KEYS[i])->modern_switch()->toggle_switch());
        EXPECT_EQ(events, (std::vector<std::string>{"setting " + TOGGLE_KEYS[i] + "=" +
                                                    (FIXTURE_SWITCHES[i] ? "false" : "true")}));
    }
    // The row sliders are hidden in the basic view and cannot take clicks until the view is
    // advanced.
    click(screen->advanced_switch);
    settle();
    for (std::size_t i = 0; i < 6; ++i) {
        events.clear();
        // Always a different step from the current one (2 to 0, 1 to 2, 0 to 1), since a click on
        // the level already shown reports nothing.
        const int to = (FIXTURE_LEVELS[i] + 1) % 3;
        slide_to(screen->setting_rows.at(TOGGLE_KEYS[i])->intensity_slider()->slider(), to);
        EXPECT_EQ(events, (std::vector<std::string>{"intensity " + INTENSITY_KEYS[i] + "=" + std::to_string(to)}));
        EXPECT_EQ(screen->intensity_vars.at(INTENSITY_KEYS[i])->get(), to);
    }
}

TEST_F(MainScreenTest, TheStartEndButtonShowsTheLookOfItsStateAndOfThePointer) {
    build();
    kit::Button* button = screen->toggle_btn;
    using Colour = std::function<QColor()>;
    // Colours are read when each step is checked, not when the table is built, because some steps
    // switch the theme.
    auto of = [](Role r) -> Colour { return [r] { return ui::color(r); }; };
    // The running look's hover fill is this fixed colour in both themes.
    const Colour cc0000 = [] { return QColor("#CC0000"); };
    struct Step {
        const char* what;
        std::function<void()> act;
        QString text;
        Colour fill, text_colour;
    };
    const std::vector<Step> steps = {
        {"built", [] {}, "Start", of(Role::button_bg), of(Role::button_text)},
        {"pointer enters", [&] { guitest::enter(button); }, "Start", of(Role::button_text), of(Role::button_bg)},
        {"pointer leaves", [&] { guitest::leave(button); }, "Start", of(Role::button_bg), of(Role::button_text)},
        {"a start by hotkey, pointer elsewhere", [&] { screen->update_status(true); }, "End", of(Role::error),
         of(Role::button_text)},
        {"stopped again", [&] { screen->update_status(false); }, "Start", of(Role::button_bg), of(Role::button_text)},
        {"a click under the pointer: plain running look, inverted text kept",
         [&] {
             // The click calls the toggle callback, which answers by showing running, all while
             // the pointer is still over the button.
             guitest::enter(button);
             button->click();
         },
         "End", of(Role::error), of(Role::button_bg)},
        {"pointer enters End", [&] { guitest::enter(button); }, "End", cc0000, of(Role::button_bg)},
        {"pointer leaves End", [&] { guitest::leave(button); }, "End", of(Role::error), of(Role::button_bg)},
        {"theme switch while running", [&] { ui::set_theme("light"); }, "End", of(Role::error), of(Role::button_text)},
        {"stopped", [&] { screen->update_status(false); }, "Start", of(Role::button_bg), of(Role::button_text)},
        {"theme switch while idle", [&] { ui::set_theme("dark"); }, "Start", of(Role::button_bg), of(Role::button_text)},
    };
    // Each step builds on the previous one, so the order of the table matters.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(button->text(), step.text);
        EXPECT_EQ(fill_of(button), step.fill());
        EXPECT_EQ(button->text_color(), step.text_colour());
    }
    // Once a pointer has passed over it, the idle look's hover fill is button_hover, unlike the
    // built look.
    EXPECT_EQ(button->hover_fill(), role(Role::button_hover)) << "the idle look's hover fill";
    screen->update_status(true);
    EXPECT_EQ(button->hover_fill(), QColor("#CC0000"));
    EXPECT_EQ(button->border_color(), role(Role::error));
}

TEST_F(MainScreenTest, TheSupportAddressLosesItsUnderlineAndBrightensUnderThePointer) {
    build();
    kit::Label* address = screen->support_email_label;
    EXPECT_EQ(address->text(), ui::SUPPORT_ADDRESS);
    EXPECT_TRUE(address->font().underline());
    guitest::enter(address);
    EXPECT_FALSE(address->font().underline());
    EXPECT_EQ(address->text_color(), role(Role::text_primary));
    guitest::leave(address);
    EXPECT_TRUE(address->font().underline());
    EXPECT_EQ(address->text_color(), role(Role::text_secondary));
    // No callback is tied to the address, so a click on it reports nothing.
    click(address);
    EXPECT_TRUE(events.empty()) << "the address is text only";
}

TEST_F(MainScreenTest, AThemeSwitchRecoloursEveryPartIncludingARowSliderThatWasHidden) {
    build({.system = "Darwin"});
    ui::SettingsCard* card = screen->settings_card;
    kit::Label* cap = all_of<ui::HotkeyBadge>(screen).front()->key_labels().front();
    // Scrolling is off in the fixture, so the right end of its track shows the off colour.
    kit::ToggleSwitch* off_switch = screen->setting_rows.at("enable_scrolling")->modern_switch()->toggle_switch();
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        click(screen->theme_toggle->button());
        EXPECT_EQ(ui::get_current_theme(), theme);
        EXPECT_EQ(screen->theme_toggle->button()->text(), std::string(theme) == "light" ? "\u263E" : "\u2600");
        EXPECT_EQ(at(screen, {4, 4}), role(Role::bg_primary));
        EXPECT_EQ(at(card, {8, card->height() / 2}), role(Role::bg_secondary));
        EXPECT_EQ(at(cap, {3, cap->height() / 2}), role(Role::bg_input));
        EXPECT_EQ(fill_of(screen->toggle_btn), role(Role::button_bg));
        EXPECT_EQ(at(off_switch, {off_switch->width() - 10, off_switch->height() / 2}), role(Role::border));
        using guitest::name;
        kit::ToggleSwitch* advanced = screen->advanced_switch;
        EXPECT_EQ(name(at(advanced, {advanced->width() - 10, advanced->height() / 2})), name(role(Role::border)))
            << "the Advanced Mode switch's track, off";
        // Off places the knob at the left end.
        EXPECT_EQ(name(at(advanced, {12, advanced->height() / 2})), name(role(Role::text_primary))) << "its knob";
        EXPECT_EQ(name(advanced->colors().track_on), name(role(Role::button_bg)));
        EXPECT_EQ(name(advanced->colors().knob_hover), name(role(Role::text_secondary)));
        EXPECT_EQ(fill_of(screen->guide_btn), role(Role::bg_secondary));
        EXPECT_EQ(screen->advanced_label->text_color(), role(Role::text_primary));
        EXPECT_EQ(screen->info_label->text_color(), role(Role::text_secondary));
        EXPECT_EQ(screen->support_text_label->text_color(), role(Role::text_secondary));
        EXPECT_EQ(screen->support_email_label->text_color(), role(Role::text_secondary));
    }
    // The loop ended on dark, so this click makes the theme light while every row slider is still
    // hidden.
    click(screen->theme_toggle->button());  // light, with the row sliders hidden
    click(screen->advanced_switch);
    settle();
    kit::StepSlider* low = screen->setting_rows.at("enable_scrolling")->intensity_slider()->slider();
    // The slider that was hidden during the switch must show the light colour once shown.
    EXPECT_EQ(at(low, {low->width() - 6, low->height() / 2}), QColor("#F5F5F5")) << "the light bg_input";
}

TEST_F(MainScreenTest, TheGuideButtonBuildsANewGuideOverTheScreenAtEveryClickOnMacOSOnly) {
    build({.system = "Darwin"});
    ASSERT_NE(screen->guide_btn, nullptr);
    click(screen->guide_btn);
    click(screen->guide_btn);
    // A new guide is requested at each click, each time over the screen itself.
    EXPECT_EQ(guide_parents, (std::vector<QWidget*>{screen, screen}));
    EXPECT_TRUE(events.empty());
}

// ---------------------------------------------------------------- behaviour

TEST_F(MainScreenTest, TheActivityLevelSetsAndReportsEachRowInTurnThenRefreshesTheRows) {
    build();
    std::vector<std::vector<int>> seen;
    // Records every row's level at each report, to show which rows were already set when it was
    // made.
    inside_intensity = [&] { seen.push_back(levels()); };
    slide_to(screen->activity_level_slider->slider(), 2);
    std::vector<std::string> expected;
    for (const std::string& key : INTENSITY_KEYS) expected.push_back("intensity " + key + "=2");
    EXPECT_EQ(events, expected);
    ASSERT_EQ(seen.size(), 6u);
    // Each row is set just before its own report. At the third call (k = 2) the levels are {2, 2,
    // 2, 1, 2, 1}.
    for (std::size_t k = 0; k < 6; ++k) {
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(seen[k][i], i <= k ? 2 : FIXTURE_LEVELS[i]) << "at call " << k + 1 << ", row " << i + 1;
    }
    // The row sliders are refreshed only after the whole burst.
    EXPECT_EQ(row_slider_positions(), std::vector<int>(6, 2));
    EXPECT_EQ(screen->activity_level(), 2);
    events.clear();
    slide_to(screen->activity_level_slider->slider(), 2);
    EXPECT_TRUE(events.empty()) << "a click on the level shown reports nothing";
}

TEST_F(MainScreenTest, TheAdvancedSwitchChangesTheLayoutBeforeItReportsThenAsksForTheSize) {
    build();
    bool layout_switched_first = false;
    // Runs inside the report, so it sees whether the layout changed before the report was made.
    inside_advanced = [&] {
        layout_switched_first = screen->advanced_mode->get() ? screen->activity_level_frame->isHidden() && row_sliders_shown()
                                                             : !screen->activity_level_frame->isHidden() && row_sliders_hidden();
    };
    click(screen->advanced_switch);
    // Reports the view first, then asks for the advanced size.
    EXPECT_EQ(events, (std::vector<std::string>{"advanced true", "resize 750x780"}));
    EXPECT_TRUE(layout_switched_first);
    EXPECT_EQ(host->size(), QSize(750, 780));
    expect_nothing_clipped("advanced");

    events.clear();
    layout_switched_first = false;
    click(screen->advanced_switch);
    EXPECT_EQ(events, (std::vector<std::string>{"advanced false", "resize 715x570"}));
    EXPECT_TRUE(layout_switched_first);
    settle();
    // The same 8-pixel gap as in the basic view of the sizes test.
    EXPECT_EQ(screen->activity_level_frame->geometry().bottom() + 1 + 8, screen->toggle_btn->geometry().top())
        << "the Activity Level is back directly above Start";
    EXPECT_EQ(screen->activity_level(), 1) << "the level is not recomputed";
    expect_nothing_clipped("basic again");
}

TEST_F(MainScreenTest, WithoutTheOptionalCallbacksTheViewAndTheThemeStillSwitch) {
    build({.optional_callbacks = false});
    click(screen->advanced_switch);
    EXPECT_TRUE(screen->activity_level_frame->isHidden());
    EXPECT_TRUE(row_sliders_shown());
    // With no resize callback nothing resizes the host, so it keeps the basic size while the
    // layout switches.
    EXPECT_EQ(host->size(), QSize(715, 570));
    click(screen->theme_toggle->button());
    EXPECT_EQ(ui::get_current_theme(), "light");
    EXPECT_TRUE(events.empty());
}

TEST_F(MainScreenTest, TheThemeButtonReportsTheNewThemeAfterSwitchingIt) {
    build();
    click(screen->theme_toggle->button());
    EXPECT_EQ(events, (std::vector<std::string>{"theme light"}));
    EXPECT_EQ(theme_at_report, "light");
    EXPECT_EQ(glyph_at_report, "\u263E");
    // White is the light theme's background here: the screen was recoloured before the callback
    // ran.
    EXPECT_EQ(background_at_report, QColor("#FFFFFF")) << "the screen is recoloured before the report";
}

TEST_F(MainScreenTest, LoadSettingsTakesTheStoredValuesAndTheViewAndCallsNothing) {
    struct Row {
        const char* name;
        std::string stored;
        bool advanced;
        std::vector<int> levels;
        std::vector<bool> switches;
        int activity_level;
    };
    const std::vector<bool> fixture = FIXTURE_SWITCHES;
    // Worked levels: 11 / 6 floors to 1; {0, 0, 0, 1, 1, 1} gives 3 / 6, which is 0; the untouched
    // fixture gives 7 / 6, which is 1. A stored level is taken as given, and a stored -1 acts as
    // High.
    const std::vector<Row> rows = {
        {"the floor of the mean: 11 / 6",
         R"({"mouse_intensity": 2, "click_intensity": 2, "scroll_intensity": 2, "tab_intensity": 2,
             "app_intensity": 2, "keyboard_intensity": 1})",
         false, {2, 2, 2, 2, 2, 1}, fixture, 1},
        {"all High",
         R"({"mouse_intensity": 2, "click_intensity": 2, "scroll_intensity": 2, "tab_intensity": 2,
             "app_intensity": 2, "keyboard_intensity": 2})",
         false, {2, 2, 2, 2, 2, 2}, fixture, 2},
        {"three Low, three Medium",
         R"({"mouse_intensity": 0, "click_intensity": 0, "scroll_intensity": 0, "tab_intensity": 1,
             "app_intensity": 1, "keyboard_intensity": 1})",
         false, {0, 0, 0, 1, 1, 1}, fixture, 0},
        {"a stored level wins over the rows",
         R"({"mouse_intensity": 2, "click_intensity": 2, "scroll_intensity": 2, "tab_intensity": 2,
             "app_intensity": 2, "keyboard_intensity": 2, "activity_level": 0})",
         false, {2, 2, 2, 2, 2, 2}, fixture, 0},
        {"switches; absent keys keep the state's values",
         R"({"enable_scrolling": true, "enable_mouse_movement": false})", false, FIXTURE_LEVELS,
         {false, true, true, true, false, true}, 7 / 6},
        {"hand-edited kinds: a number as a switch, levels out of range act as High",
         R"({"switch_apps": 1, "enable_clicks": 0, "mouse_intensity": 7, "scroll_intensity": "x", "activity_level": -1})",
         false, {2, 1, 2, 1, 2, 1}, {true, false, false, true, true, true}, 2},
        {"the advanced view ignores the stored level",
         R"({"mouse_intensity": 0, "activity_level": 2})", true, {0, 1, 0, 1, 2, 1}, fixture, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        build();
        screen->load_settings(json::parse(row.stored), row.advanced);
        settle();
        // Loading reports nothing and asks for no size, even when it switches to the advanced
        // view.
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(host->size(), QSize(715, 570));
        EXPECT_EQ(levels(), row.levels);
        EXPECT_EQ(row_slider_positions(), row.levels);
        std::vector<bool> switches;
        for (const std::string& key : TOGGLE_KEYS) switches.push_back(screen->setting_vars.at(key)->get());
        EXPECT_EQ(switches, row.switches);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(screen->setting_rows.at(TOGGLE_KEYS[i])->modern_switch()->toggle_switch()->isChecked(),
                      row.switches[i]);
        EXPECT_EQ(screen->activity_level(), row.activity_level);
        EXPECT_EQ(screen->activity_level_slider->slider()->value(), row.activity_level);
        EXPECT_EQ(screen->advanced_switch->isChecked(), row.advanced);
        EXPECT_EQ(screen->activity_level_frame->isHidden(), row.advanced);
        EXPECT_EQ(row_sliders_shown(), row.advanced);
        host.reset();
    }
}

TEST_F(MainScreenTest, ACallbackThatThrowsIsReportedAndStopsOnlyItsOwnAction) {
    build();
    fakes::LogCapture log("__main__");
    int calls = 0;
    inside_intensity = [&] {
        // The third report throws. The first three rows are already at 2, because each row is set
        // before its report, and the rest keep the fixture levels.
        if (++calls == 3) throw std::runtime_error("cannot save");
    };
    testing::internal::CaptureStderr();
    slide_to(screen->activity_level_slider->slider(), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    // The message goes both to stderr and to the "__main__" logger at error level.
    EXPECT_EQ(err, "Exception in event handler: cannot save\n");
    EXPECT_EQ(log.messages(spdlog::level::err), (std::vector<std::string>{"Exception in event handler: cannot save"}));
    EXPECT_EQ(levels(), (std::vector<int>{2, 2, 2, 1, 2, 1})) << "rows after the failing call keep their levels";
    EXPECT_EQ(row_slider_positions(), FIXTURE_LEVELS) << "the rows are not refreshed";

    // The window goes on: the next move works.
    inside_intensity = nullptr;
    events.clear();
    // With the hook cleared, all six rows report and the sliders refresh, so the earlier failure
    // left no lasting state.
    slide_to(screen->activity_level_slider->slider(), 0);
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(row_slider_positions(), std::vector<int>(6, 0));

    // A failing view report leaves the layout switched and asks for no size.
    events.clear();
    inside_advanced = [] { throw std::runtime_error("cannot save the view"); };
    testing::internal::CaptureStderr();
    click(screen->advanced_switch);
    // The captured text is discarded; this part checks only the events and the layout.
    testing::internal::GetCapturedStderr();
    // The resize request that normally follows the view report never comes, so the host keeps its
    // basic size.
    EXPECT_EQ(events, (std::vector<std::string>{"advanced true"}));
    EXPECT_TRUE(row_sliders_shown());
    EXPECT_TRUE(screen->activity_level_frame->isHidden());
    EXPECT_EQ(host->size(), QSize(715, 570));
}

}  // namespace
