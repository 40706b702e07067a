#pragma once
// The window's content until the full main screen is in place: the product name, the hotkeys and
// one Start/End button that reports to the controller's on_toggle.
#include <QAbstractButton>
#include <QLabel>

#include "ui/main_screen_interface.h"

// A filled button that paints itself from the live palette: "Start" in the primary-button colours,
// "End" in the error colour.
class ToggleButton : public QAbstractButton {
public:
    explicit ToggleButton(QWidget* parent);
    void set_running(bool running);
    bool running() const { return running_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool running_ = false;
};

class StartButtonScreen : public IMainScreen {
public:
    StartButtonScreen(QWidget* parent, AutomationState& state, MainScreenCallbacks callbacks);

    void update_status(bool running) override;
    void load_settings(const nlohmann::ordered_json& prefs, bool advanced_mode) override;
    int activity_level() const override { return activity_level_; }

    void on_theme_change();

    ToggleButton* toggle_btn() const { return toggle_btn_; }

private:
    void apply_colors();

    AutomationState& state_;
    MainScreenCallbacks callbacks_;
    QLabel* title_;
    QLabel* status_;
    QLabel* hotkeys_;
    ToggleButton* toggle_btn_;
    int activity_level_ = 1;
};
