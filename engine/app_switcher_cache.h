#pragma once
// Builds the application switcher of a given system once and keeps it. PlatformAdapter holds one
// for the running system (never freed); tests build their own for any system name.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/app_switcher.h"
#include "platform/window_api.h"

class AppSwitcherCache {
public:
    using WindowApiFactory = std::function<std::unique_ptr<engine::WindowApi>()>;

    // make_window_api is asked for the window-management facility when a window-list switcher
    // is built.
    AppSwitcherCache(std::string system, WindowApiFactory make_window_api);

    // The first call builds the switcher ("Darwin": the macOS switcher; any other system: the
    // window-list switcher) and logs which one serves; later calls return the same object and
    // log nothing. A build that throws keeps nothing: the exception reaches the caller and the
    // next call builds again.
    AppSwitcher* get();

private:
    std::string system_;
    WindowApiFactory make_window_api_;
    std::mutex mutex_;
    std::unique_ptr<AppSwitcher> app_switcher_;
};
