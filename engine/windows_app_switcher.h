#pragma once
// Application switching over the system's window list: lists the titles of the visible top-level
// windows and brings a window to the front by its title. Serves on Windows (user32) and on every
// other system that is not macOS (on X11 through the EWMH window manager). Without a
// window-management facility it lists nothing and switches nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/app_switcher.h"
#include "platform/window_api.h"

class WindowsAppSwitcher : public AppSwitcher {
public:
    // api may be null: no window-management facility on this system.
    explicit WindowsAppSwitcher(std::unique_ptr<engine::WindowApi> api);

    std::vector<std::string> get_recent_apps(int max_apps = 5) override;
    bool switch_to_app(const std::string& app_name) override;
    engine::NamedKey get_modifier_key() override;

    bool available() const { return win32_available_; }

private:
    // Brings target to the front, joining the input of the thread in front with the target's
    // around the request; a refused request is made once more on its own.
    void bring_to_front(engine::WindowId target);

    std::unique_ptr<engine::WindowApi> api_;
    bool win32_available_ = false;
};
