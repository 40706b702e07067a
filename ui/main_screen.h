#pragma once
// The main window's content: on the left the logo and the theme button, the Advanced Mode switch,
// the six activity rows, the basic view's Activity Level and the Start/End button; on the right
// the keyboard shortcuts, the permissions hint (with a Guide button on macOS) and the support line.
// Every user action leaves the screen through one of the controller's callbacks; the screen itself
// changes neither the state nor the preferences.
#include <QColor>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/kit/variables.h"
#include "ui/main_screen_interface.h"

class AutomationState;

namespace kit {
class Button;
class Label;
class ToggleSwitch;
}  // namespace kit

namespace ui {

class SettingRow;
class SettingsCard;
class SnapSlider;
class ThemeToggleButton;

// The support address shown under the shortcuts; text only, never opened.
inline constexpr const char* SUPPORT_ADDRESS = "help@example.com";

// What the screen takes from its surroundings, decided outside so that every system's variant can
// be built anywhere.
struct ScreenEnv {
    // The operating system's name: "Windows" takes the word key captions, "Darwin" the macOS
    // permissions text and the Guide button.
    std::string system_name;
    // The folder holding logo_dark.png and logo_light.png.
    QString assets_folder;
    // Builds the permissions guide over the given parent (macOS Guide button); may return null.
    std::function<QWidget*(QWidget* parent)> make_permissions_guide;

    // This system's name and the assets folder beside the program; no guide.
    static ScreenEnv production();
};

// Items kept in row order, looked up by key.
template <class V>
class RowOrder {
public:
    void add(std::string key, V value) { items_.emplace_back(std::move(key), std::move(value)); }
    const V& at(const std::string& key) const {
        for (const auto& item : items_)
            if (item.first == key) return item.second;
        throw std::out_of_range("no row " + key);
    }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<std::pair<std::string, V>> items_;
};

class MainScreen : public IMainScreen {
public:
    MainScreen(QWidget* parent, AutomationState& state, MainScreenCallbacks callbacks,
               ScreenEnv env = ScreenEnv::production());
    ~MainScreen() override;

    // Called by the controller after every start or stop, on the UI thread.
    void update_status(bool running) override;
    // The stored switches and levels, the view, and in the basic view the Activity Level (the
    // stored one, else the floor of the six levels' mean). Calls no callback.
    void load_settings(const nlohmann::ordered_json& settings, bool advanced) override;
    int activity_level() const override;

    void on_theme_change();

    // The shared state, read only while the rows are built.
    AutomationState& state;
    // on_toggle, on_settings_change and on_intensity_change are required; the others may be empty.
    MainScreenCallbacks callbacks;

    RowOrder<kit::BoolVar*> setting_vars;   // toggle key -> the row switch's variable
    RowOrder<kit::IntVar*> intensity_vars;  // intensity key -> the row slider's level
    RowOrder<SettingRow*> setting_rows;     // toggle key -> row
    kit::BoolVar* advanced_mode = nullptr;  // bound to the Advanced Mode switch
    kit::IntVar activity_level_var{1};      // the Activity Level slider's level

    QWidget* left_panel = nullptr;
    QWidget* logo_label = nullptr;  // the picture pair, or the product name when it cannot be read
    ThemeToggleButton* theme_toggle = nullptr;
    kit::Label* advanced_label = nullptr;
    kit::ToggleSwitch* advanced_switch = nullptr;
    SettingsCard* settings_card = nullptr;
    QWidget* activity_level_frame = nullptr;
    SnapSlider* activity_level_slider = nullptr;
    kit::Button* toggle_btn = nullptr;
    kit::Label* info_label = nullptr;
    kit::Button* guide_btn = nullptr;  // only on macOS
    SettingsCard* support_card = nullptr;
    kit::Label* support_text_label = nullptr;
    kit::Label* support_email_label = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The user's actions.
    void on_setting_change(const std::string& key);
    void on_intensity_change(const std::string& intensity_key);
    void toggle();
    void handle_theme_toggle(const std::string& theme);
    void on_activity_level_change();
    void toggle_advanced_mode();
    void open_permissions_guide();
    void on_toggle_btn_hover();
    void on_toggle_btn_leave();
    void on_support_email_hover();
    void on_support_email_leave();

    void create_widgets();
    void create_left_panel();
    void create_right_panel(QWidget* right_panel);
    void create_logo(QWidget* header);
    // The layouts: the Activity Level above Start, or a slider under every row.
    void show_advanced_layout();
    void show_basic_layout();
    void idle_look();

    ScreenEnv env_;
    std::deque<kit::IntVar> levels_;  // the rows' levels (stable addresses)
    QColor fill_;
    kit::Label* fallback_heading_ = nullptr;
};

}  // namespace ui
