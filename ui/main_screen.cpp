#include "ui/main_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QThread>

#include <array>

#include "core/config.h"
#include "core/stored_values.h"
#include "engine/automation_state.h"
#include "platform/system.h"
#include "ui/hotkey_badge.h"
#include "ui/kit/button.h"
#include "ui/kit/fonts.h"
#include "ui/kit/guarded.h"
#include "ui/kit/label.h"
#include "ui/kit/pack_layout.h"
#include "ui/kit/toggle_switch.h"
#include "ui/logo.h"
#include "ui/modern_switch.h"
#include "ui/setting_row.h"
#include "ui/settings_card.h"
#include "ui/snap_slider.h"
#include "ui/theme.h"
#include "ui/theme_toggle_button.h"
#include "ui/themed_image_label.h"

namespace ui {

namespace {

using config::Role;
using kit::Fill;
using kit::Side;

// The six activity rows in display order.
struct RowSpec {
    const char* toggle_key;
    const char* label;
    const char* intensity_key;
    const char* slider_caption;
};
constexpr std::array<RowSpec, 6> SETTINGS{{
    {"enable_mouse_movement", "Mouse Movement", "mouse_intensity", "Activity"},
    {"enable_clicks", "Mouse Clicks", "click_intensity", "Frequency"},
    {"enable_scrolling", "Scrolling", "scroll_intensity", "Intensity"},
    {"switch_tabs", "Tab Switching", "tab_intensity", "Frequency"},
    {"switch_apps", "App Switching", "app_intensity", "Frequency"},
    {"enable_keyboard_activity", "Keyboard Activity", "keyboard_intensity", "WPM"},
}};

// The shortcut badges: the key and what it does.
constexpr std::array<std::pair<const char*, const char*>, 3> HOTKEYS{{
    {"U", "Start"},
    {"K", "Stop"},
    {"0", "Emergency Stop"},
}};

const char* const PERMISSIONS_TEXT_MACOS =
    "If hotkeys aren't working, go to:\nSystem Settings \u2192 Privacy & Security \u2192 Accessibility\n"
    "and add this application.";
const char* const PERMISSIONS_TEXT_OTHER =
    "If hotkeys aren't working, run the app as Administrator\nor check Windows Security settings.";

const QColor RUNNING_HOVER("#CC0000");

// A frame that draws nothing of its own.
QWidget* transparent_frame(QWidget* parent) { return new QWidget(parent); }

QString q(const char* text) { return QString::fromUtf8(text); }

// A level as the screen shows it: a stored value that is no level 0, 1 or 2 acts as High.
int shown_level(const nlohmann::ordered_json& value) {
    const int level = level_value(value);
    return (level >= INTENSITY_LOW && level <= INTENSITY_HIGH) ? level : INTENSITY_HIGH;
}

}  // namespace

ScreenEnv ScreenEnv::production() {
    ScreenEnv env;
    env.system_name = platform::system_name();
    env.assets_folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
    return env;
}

MainScreen::MainScreen(QWidget* parent, AutomationState& state_, MainScreenCallbacks callbacks_, ScreenEnv env)
    : IMainScreen(parent), state(state_), callbacks(std::move(callbacks_)), env_(std::move(env)) {
    fill_ = color(Role::bg_primary);
    advanced_mode = new kit::BoolVar(false, this);
    create_widgets();
    register_theme_callback(this);
}

MainScreen::~MainScreen() = default;

void MainScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
}

void MainScreen::create_widgets() {
    // Two columns of equal weight: each gets what it asks for plus half of what is left.
    left_panel = transparent_frame(this);
    auto* right_panel = transparent_frame(this);
    kit::pack(left_panel, {.side = Side::left, .fill = Fill::both, .expand = true, .padx = {24, 12}, .pady = 24});
    kit::pack(right_panel, {.side = Side::left, .fill = Fill::both, .expand = true, .padx = {12, 24}, .pady = 24});
    create_left_panel();
    create_right_panel(right_panel);
}

void MainScreen::create_logo(QWidget* header) {
    if (const auto logo = load_logo(env_.assets_folder)) {
        logo_label = new ThemedImageLabel(header, logo->light, logo->dark, logo->size);
    } else {
        fallback_heading_ = new kit::Label(q(config::DISPLAY_APP_NAME), header);
        fallback_heading_->setFont(kit::font(config::FONTS(env_.system_name).heading));
        fallback_heading_->set_text_color(color(Role::text_primary));
        fallback_heading_->set_anchor(Qt::AlignLeft);
        logo_label = fallback_heading_;
    }
    kit::pack(logo_label, {.side = Side::left});
}

void MainScreen::create_left_panel() {
    const config::Fonts& fonts = config::FONTS(env_.system_name);

    auto* header = transparent_frame(left_panel);
    kit::pack(header, {.fill = Fill::x, .pady = {0, 16}});
    create_logo(header);
    theme_toggle = new ThemeToggleButton(header, [this](const std::string& theme) { handle_theme_toggle(theme); });
    kit::pack(theme_toggle, {.side = Side::right, .padx = {8, 0}});

    auto* advanced_frame = transparent_frame(left_panel);
    kit::pack(advanced_frame, {.fill = Fill::x, .pady = {0, 12}});
    advanced_label = new kit::Label(QStringLiteral("Advanced Mode"), advanced_frame);
    advanced_label->setFont(kit::font(fonts.body));
    advanced_label->set_text_color(color(Role::text_primary));
    advanced_label->set_anchor(Qt::AlignLeft);
    kit::pack(advanced_label, {.side = Side::left, .fill = Fill::x, .expand = true});
    advanced_switch = new kit::ToggleSwitch(*advanced_mode, [this] { toggle_advanced_mode(); }, advanced_frame);
    advanced_switch->set_colors(switch_colors());
    kit::pack(advanced_switch, {.side = Side::right});

    settings_card = new SettingsCard(left_panel, QStringLiteral("Automation Settings"));
    kit::pack(settings_card, {.fill = Fill::x, .pady = {0, 12}});
    // The state's values, read once, by field name.
    const nlohmann::ordered_json current = state.get_settings_dict();
    for (const RowSpec& spec : SETTINGS) {
        auto* toggle_var = new kit::BoolVar(truthy(current[spec.toggle_key]), this);
        kit::IntVar& level = levels_.emplace_back(shown_level(current[spec.intensity_key]));
        setting_vars.add(spec.toggle_key, toggle_var);
        intensity_vars.add(spec.intensity_key, &level);
        const std::string toggle_key = spec.toggle_key;
        const std::string intensity_key = spec.intensity_key;
        auto* row = new SettingRow(settings_card->content_frame(), q(spec.label), *toggle_var, &level,
                                   q(spec.slider_caption), [this, toggle_key] { on_setting_change(toggle_key); },
                                   [this, intensity_key] { on_intensity_change(intensity_key); }, false);
        kit::pack(row, {.fill = Fill::x, .pady = 4});
        setting_rows.add(spec.toggle_key, row);
    }

    activity_level_frame = transparent_frame(left_panel);
    kit::pack(activity_level_frame, {.fill = Fill::x, .pady = {0, 8}});
    activity_level_slider = new SnapSlider(activity_level_frame, QStringLiteral("Activity Level"), activity_level_var,
                                           [this] { on_activity_level_change(); });
    kit::pack(activity_level_slider, {.fill = Fill::x, .pady = 4});

    toggle_btn = new kit::Button(QStringLiteral("Start"), left_panel);
    toggle_btn->setFont(kit::font(fonts.body_medium));
    toggle_btn->setFixedHeight(48);
    toggle_btn->set_radius(2);
    toggle_btn->set_border(color(Role::button_bg), 2);
    toggle_btn->set_fill(color(Role::button_bg));
    toggle_btn->set_text_color(color(Role::button_text));
    toggle_btn->set_hover_fill(color(Role::button_bg));
    toggle_btn->set_command([this] { toggle(); });
    toggle_btn->on_enter([this] { on_toggle_btn_hover(); });
    toggle_btn->on_leave([this] { on_toggle_btn_leave(); });
    kit::pack(toggle_btn, {.fill = Fill::x});
}

void MainScreen::create_right_panel(QWidget* right_panel) {
    const config::Fonts& fonts = config::FONTS(env_.system_name);
    const bool windows = env_.system_name == "Windows";
    const bool macos = env_.system_name == "Darwin";

    auto* hotkeys_card = new SettingsCard(right_panel, QStringLiteral("Keyboard Shortcuts"));
    kit::pack(hotkeys_card, {.fill = Fill::x, .pady = {44, 16}});
    for (const auto& [key, description] : HOTKEYS) {
        const QStringList caps = windows ? QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift"), q(key)}
                                         : QStringList{QStringLiteral("\u2303"), QStringLiteral("\u21E7"), q(key)};
        auto* badge = new HotkeyBadge(hotkeys_card->content_frame(), caps, q(description));
        kit::pack(badge, {.fill = Fill::x, .pady = 8});
    }

    auto* info_card = new SettingsCard(right_panel, QStringLiteral("Permissions"));
    kit::pack(info_card, {.fill = Fill::x});
    info_label = new kit::Label({}, info_card->content_frame());
    info_label->setFont(kit::font(fonts.small));
    info_label->set_text_color(color(Role::text_secondary));
    info_label->set_anchor(Qt::AlignLeft);
    info_label->set_wrap_length(220);
    info_label->set_text(q(macos ? PERMISSIONS_TEXT_MACOS : PERMISSIONS_TEXT_OTHER));
    kit::pack(info_label, {.fill = Fill::x, .pady = {0, 12}, .anchor = Qt::AlignLeft});

    if (macos) {
        auto* guide_btn_frame = transparent_frame(info_card->content_frame());
        kit::pack(guide_btn_frame, {.fill = Fill::x, .anchor = Qt::AlignRight});
        guide_btn = new kit::Button(QStringLiteral("Guide"), guide_btn_frame);
        guide_btn->setFont(kit::font(fonts.body));
        guide_btn->setFixedSize(80, 32);
        guide_btn->set_radius(2);
        guide_btn->set_border(color(Role::border), 1);
        guide_btn->set_fill(color(Role::bg_secondary));
        guide_btn->set_hover_fill(color(Role::bg_input));
        guide_btn->set_text_color(color(Role::text_primary));
        guide_btn->set_command([this] { open_permissions_guide(); });
        kit::pack(guide_btn, {.side = Side::right});
    }

    support_card = new SettingsCard(right_panel);
    kit::pack(support_card, {.fill = Fill::x, .pady = {12, 0}});
    auto* support_container = transparent_frame(support_card->content_frame());
    kit::pack(support_container, {.fill = Fill::x, .pady = 4});
    support_text_label = new kit::Label(QStringLiteral("Have any questions? Contact "), support_container);
    support_text_label->setFont(kit::font(fonts.small));
    support_text_label->set_text_color(color(Role::text_secondary));
    support_text_label->set_anchor(Qt::AlignLeft);
    kit::pack(support_text_label, {.side = Side::left});
    support_email_label = new kit::Label(q(SUPPORT_ADDRESS), support_container);
    QFont address = kit::font(fonts.small);
    address.setUnderline(true);
    support_email_label->setFont(address);
    support_email_label->set_text_color(color(Role::text_secondary));
    support_email_label->set_anchor(Qt::AlignLeft);
    support_email_label->installEventFilter(this);
    kit::pack(support_email_label, {.side = Side::left});
}

bool MainScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == support_email_label) {
        if (event->type() == QEvent::Enter) guarded([this] { on_support_email_hover(); })();
        if (event->type() == QEvent::Leave) guarded([this] { on_support_email_leave(); })();
    }
    return IMainScreen::eventFilter(watched, event);
}

void MainScreen::on_toggle_btn_hover() {
    if (toggle_btn->text() == QLatin1String("Start")) {
        toggle_btn->set_fill(color(Role::button_text));
        toggle_btn->set_text_color(color(Role::button_bg));
        toggle_btn->set_border_color(color(Role::button_bg));
    } else {
        toggle_btn->set_fill(RUNNING_HOVER);
        toggle_btn->set_border_color(RUNNING_HOVER);
    }
}

void MainScreen::on_toggle_btn_leave() {
    if (toggle_btn->text() == QLatin1String("Start")) {
        toggle_btn->set_fill(color(Role::button_bg));
        toggle_btn->set_text_color(color(Role::button_text));
        toggle_btn->set_border_color(color(Role::button_bg));
    } else {
        toggle_btn->set_fill(color(Role::error));
        toggle_btn->set_border_color(color(Role::error));
    }
}

void MainScreen::on_support_email_hover() {
    support_email_label->set_text_color(color(Role::text_primary));
    QFont f = support_email_label->font();
    f.setUnderline(false);
    support_email_label->setFont(f);
}

void MainScreen::on_support_email_leave() {
    support_email_label->set_text_color(color(Role::text_secondary));
    QFont f = support_email_label->font();
    f.setUnderline(true);
    support_email_label->setFont(f);
}

void MainScreen::open_permissions_guide() {
    if (!env_.make_permissions_guide) return;
    if (QWidget* guide = env_.make_permissions_guide(this)) {
        guide->activateWindow();
        guide->setFocus();
    }
}

void MainScreen::idle_look() {
    toggle_btn->setText(QStringLiteral("Start"));
    toggle_btn->set_fill(color(Role::button_bg));
    toggle_btn->set_text_color(color(Role::button_text));
    toggle_btn->set_hover_fill(color(Role::button_hover));
    toggle_btn->set_border_color(color(Role::button_bg));
}

void MainScreen::on_theme_change() {
    fill_ = color(Role::bg_primary);
    update();
    advanced_label->set_text_color(color(Role::text_primary));
    advanced_switch->set_colors(switch_colors());
    if (toggle_btn->text() == QLatin1String("Start")) {
        idle_look();
    } else {
        toggle_btn->set_fill(color(Role::error));
        toggle_btn->set_border_color(color(Role::error));
        toggle_btn->set_hover_fill(RUNNING_HOVER);
        toggle_btn->set_text_color(color(Role::button_text));
    }
    info_label->set_text_color(color(Role::text_secondary));
    support_card->on_theme_change();
    support_text_label->set_text_color(color(Role::text_secondary));
    support_email_label->set_text_color(color(Role::text_secondary));
    if (guide_btn) {
        guide_btn->set_fill(color(Role::bg_secondary));
        guide_btn->set_hover_fill(color(Role::bg_input));
        guide_btn->set_text_color(color(Role::text_primary));
        guide_btn->set_border_color(color(Role::border));
    }
    // The product name in place of a logo that could not be read follows the theme too; it
    // would otherwise vanish, white on white, in the light theme.
    if (fallback_heading_) fallback_heading_->set_text_color(color(Role::text_primary));
}

// ---------------------------------------------------------------- behaviour

void MainScreen::on_setting_change(const std::string& key) {
    callbacks.on_settings_change(key, setting_vars.at(key)->get());
}

void MainScreen::on_intensity_change(const std::string& intensity_key) {
    callbacks.on_intensity_change(intensity_key, intensity_vars.at(intensity_key)->get());
}

void MainScreen::toggle() { callbacks.on_toggle(); }

void MainScreen::handle_theme_toggle(const std::string& theme) {
    if (callbacks.on_theme_change) callbacks.on_theme_change(theme);
}

void MainScreen::on_activity_level_change() {
    const int level = activity_level_var.get();
    for (const auto& [key, variable] : intensity_vars) {
        variable->set(level);
        callbacks.on_intensity_change(key, level);
    }
    for (const auto& [key, row] : setting_rows) row->refresh_intensity();
}

void MainScreen::show_advanced_layout() {
    activity_level_frame->setVisible(false);
    for (const auto& [key, row] : setting_rows) row->set_intensity_visible(true);
}

void MainScreen::show_basic_layout() {
    for (const auto& [key, row] : setting_rows) row->set_intensity_visible(false);
    // Packed directly above the Start button: shown again, it is back in that place.
    activity_level_frame->setVisible(true);
}

void MainScreen::toggle_advanced_mode() {
    const bool advanced = advanced_mode->get();
    if (advanced) {
        show_advanced_layout();
    } else {
        show_basic_layout();
    }
    if (callbacks.on_advanced_mode_change) callbacks.on_advanced_mode_change(advanced);
    if (callbacks.on_resize) {
        if (advanced) {
            callbacks.on_resize(WINDOW_WIDTH_ADVANCED, WINDOW_HEIGHT_ADVANCED);
        } else {
            callbacks.on_resize(WINDOW_WIDTH_BASIC, WINDOW_HEIGHT_BASIC);
        }
    }
}

void MainScreen::update_status(bool running) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (running) {
        toggle_btn->setText(QStringLiteral("End"));
        toggle_btn->set_fill(color(Role::error));
        toggle_btn->set_hover_fill(RUNNING_HOVER);
        toggle_btn->set_border_color(color(Role::error));
    } else {
        idle_look();
    }
}

void MainScreen::load_settings(const nlohmann::ordered_json& settings, bool advanced) {
    const bool is_record = settings.is_object();
    auto find = [&](const std::string& key) { return is_record ? settings.find(key) : settings.end(); };
    for (const auto& [key, variable] : setting_vars) {
        if (auto it = find(key); it != settings.end()) variable->set(truthy(*it));
    }
    for (const auto& [key, variable] : intensity_vars) {
        if (auto it = find(key); it != settings.end()) variable->set(shown_level(*it));
    }
    for (const auto& [key, row] : setting_rows) row->refresh_intensity();

    if (advanced) {
        advanced_mode->set(true);
        show_advanced_layout();
        return;
    }
    if (auto it = find("activity_level"); it != settings.end()) {
        activity_level_var.set(shown_level(*it));
    } else {
        int sum = 0;
        for (const auto& [key, variable] : intensity_vars) sum += variable->get();
        activity_level_var.set(sum / static_cast<int>(intensity_vars.size()));
    }
    activity_level_slider->refresh();
    activity_level_frame->setVisible(true);
}

int MainScreen::activity_level() const { return activity_level_var.get(); }

}  // namespace ui
