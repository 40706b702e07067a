#pragma once
// Lists the other applications or windows that may be brought to the front, brings one of them
// to the front, and names the modifier key of the system's switching shortcut.
#include <string>
#include <vector>

#include "platform/input_devices.h"

class AppSwitcher {
public:
    virtual ~AppSwitcher() = default;
    virtual std::vector<std::string> get_recent_apps(int max_apps = 5) = 0;
    virtual bool switch_to_app(const std::string& app_name) = 0;
    virtual engine::NamedKey get_modifier_key() = 0;
};
