#pragma once
// What the controller needs of the main screen (the main window's content), and the callbacks the
// screen reports the user's actions through. The controller builds the screen through a factory,
// so its tests can put a recording screen in its place.
#include <QWidget>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

class AutomationState;

struct MainScreenCallbacks {
    std::function<void()> on_toggle;
    std::function<void(const std::string& key, bool value)> on_settings_change;
    std::function<void(const std::string& intensity_key, int value)> on_intensity_change;
    std::function<void(bool is_advanced)> on_advanced_mode_change;
    std::function<void(int width, int height)> on_resize;
    std::function<void(const std::string& theme)> on_theme_change;
};

class IMainScreen : public QWidget {
public:
    using QWidget::QWidget;

    // Shows whether the simulation runs (the Start/End button and the status text).
    virtual void update_status(bool running) = 0;
    // Takes the stored values, the view (basic or advanced) and the basic view's activity level.
    virtual void load_settings(const nlohmann::ordered_json& prefs, bool advanced_mode) = 0;
    // The basic view's activity level, 0 to 2.
    virtual int activity_level() const = 0;
};

using MainScreenFactory =
    std::function<IMainScreen*(QWidget* root, AutomationState& state, const MainScreenCallbacks& callbacks)>;
