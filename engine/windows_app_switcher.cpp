#include "engine/windows_app_switcher.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

#include "core/config.h"
#include "core/logger.h"
#include "core/record_form.h"
#include "engine/switcher_text.h"
#include "platform/text.h"

namespace {

std::shared_ptr<spdlog::logger> logger() {
    static const auto log = get_logger("platform_adapter");
    return log;
}

// The program's own main window is never offered and never switched to.
bool is_own_window(const std::string& title) {
    return title == config::DISPLAY_APP_NAME;
}

}  // namespace

WindowsAppSwitcher::WindowsAppSwitcher(std::unique_ptr<engine::WindowApi> api) : api_(std::move(api)) {
    win32_available_ = api_ != nullptr;
    if (win32_available_) {
        logger()->info(std::string("Windows app switching: window management functions available"));
    } else {
        logger()->warn(std::string(
            "Windows app switching: window management functions not available, "
            "only keyboard shortcuts will be used"));
    }
}

std::vector<std::string> WindowsAppSwitcher::get_recent_apps(int max_apps) {
    if (!win32_available_) return {};
    try {
        std::vector<std::string> apps;
        std::set<std::string> seen_titles;
        for (const engine::WindowId window : api_->top_level_windows()) {
            try {
                if (!api_->is_visible(window)) continue;
                const std::string window_title = api_->title(window);
                if (engine::strip_white_space(window_title).empty() || is_own_window(window_title) ||
                    seen_titles.count(window_title) != 0) {
                    continue;
                }
                std::optional<bool> tool;
                try {
                    tool = api_->is_tool_window(window);
                } catch (const engine::WindowGone&) {
                    throw;
                } catch (const std::exception&) {
                    // An unreadable style counts as an ordinary window.
                }
                if (tool.value_or(false)) continue;
                apps.push_back(window_title);
                seen_titles.insert(window_title);
            } catch (const engine::WindowGone&) {
                // Closed while the list was being read: not offered.
            }
        }
        apps.resize(std::min(apps.size(), static_cast<std::size_t>(std::max(max_apps, 0))));
        logger()->debug("Available windows for switching: " + py_list(apps));
        return apps;
    } catch (const std::exception& e) {
        logger()->debug(std::string("Error getting window list: ") + e.what());
        return {};
    }
}

bool WindowsAppSwitcher::switch_to_app(const std::string& app_name) {
    if (!win32_available_) return false;
    try {
        const std::string wanted = platform::lower_text(app_name);
        std::optional<engine::WindowId> target_hwnd;
        for (const engine::WindowId window : api_->top_level_windows()) {
            try {
                if (!api_->is_visible(window)) continue;
                const std::string window_title = api_->title(window);
                if (is_own_window(window_title)) continue;
                // The last match in the system's order wins.
                if (platform::lower_text(window_title).find(wanted) != std::string::npos) {
                    target_hwnd = window;
                }
            } catch (const engine::WindowGone&) {
                // Closed while the list was being read: cannot be the target.
            }
        }
        if (!target_hwnd) {
            logger()->debug("Window not found: " + app_name);
            return false;
        }
        if (api_->is_minimised(*target_hwnd)) api_->restore(*target_hwnd);
        bring_to_front(*target_hwnd);
        logger()->debug("Switched to window: " + app_name);
        return true;
    } catch (const std::exception& e) {
        logger()->debug("Error switching to " + app_name + ": " + e.what());
        return false;
    }
}

void WindowsAppSwitcher::bring_to_front(engine::WindowId target) {
    bool brought = false;
    try {
        const engine::WindowId foreground_hwnd = api_->foreground_window();
        const engine::ThreadId foreground_tid = api_->window_thread(foreground_hwnd);
        const engine::ThreadId target_tid = api_->window_thread(target);
        if (foreground_tid != target_tid) {
            api_->attach_input(foreground_tid, target_tid, true);
            try {
                brought = api_->set_foreground(target);
            } catch (...) {
                api_->attach_input(foreground_tid, target_tid, false);
                throw;
            }
            api_->attach_input(foreground_tid, target_tid, false);
        } else {
            brought = api_->set_foreground(target);
        }
    } catch (const std::exception&) {
        brought = false;
    }
    if (!brought) {
        try {
            api_->set_foreground(target);
        } catch (const std::exception&) {
            // The outcome of the second request is not used.
        }
    }
}

engine::NamedKey WindowsAppSwitcher::get_modifier_key() {
    return engine::NamedKey::Alt;
}
