#pragma once
// The process-wide factory of the platform layer: decides from the system name which variant
// serves and hands out one application switcher for the whole run (never freed).
#include <string>

#include "engine/app_switcher.h"

class PlatformAdapter {
public:
    PlatformAdapter() = delete;

    static bool is_windows();
    static bool is_macos();
    static std::string get_platform_name();
    // Built on first use (a failed build is not kept), the same object afterwards.
    static AppSwitcher* get_app_switcher();

    // The decisions themselves, for a given system name.
    static bool is_windows(const std::string& system);
    static bool is_macos(const std::string& system);
    static std::string get_platform_name(const std::string& system);
};
