// The platform layer picks the switcher from the system name, builds it once, logs which one
// serves after the switcher's own line, and keeps nothing when a build fails.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/app_switcher_cache.h"
#include "engine/macos_app_switcher.h"
#include "engine/platform_adapter.h"
#include "engine/windows_app_switcher.h"
#include "fakes/fake_window_api.h"
#include "fakes/log_capture.h"
#include "platform/system.h"

namespace {

using engine::NamedKey;
using spdlog::level::info;
using spdlog::level::warn;

struct Line {
    spdlog::level::level_enum level;
    std::string message;
    bool operator==(const Line&) const = default;
};

std::vector<Line> lines_of(const fakes::LogCapture& log) {
    std::vector<Line> out;
    for (const auto& l : log.lines()) out.push_back({l.level, l.message});
    return out;
}

const Line WINDOW_LIST_READY{info, "Windows app switching: window management functions available"};
const Line USING_WINDOWS{info, "Platform adapter: Using Windows app switcher"};
const Line USING_MACOS{info, "Platform adapter: Using macOS app switcher"};

AppSwitcherCache::WindowApiFactory counting_factory(int& built) {
    return [&built] {
        ++built;
        return std::make_unique<fakes::FakeWindowApi>();
    };
}

TEST(PlatformAdapter, SystemNameDecidesVariantNameAndTests) {
    struct Case {
        std::string system;
        bool macos_switcher;
        std::string platform_name;
        bool is_windows;
        bool is_macos;
        NamedKey modifier;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases = {
        {"Darwin", true, "macOS", false, true, NamedKey::Command, {USING_MACOS}},
        {"Windows", false, "Windows", true, false, NamedKey::Alt, {WINDOW_LIST_READY, USING_WINDOWS}},
        {"Linux", false, "Linux", false, false, NamedKey::Alt, {WINDOW_LIST_READY, USING_WINDOWS}},
        {"FreeBSD", false, "FreeBSD", false, false, NamedKey::Alt, {WINDOW_LIST_READY, USING_WINDOWS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        fakes::LogCapture log("platform_adapter");
        int built = 0;
        AppSwitcherCache cache(c.system, counting_factory(built));

        AppSwitcher* switcher = cache.get();
        ASSERT_NE(switcher, nullptr);
        EXPECT_EQ(dynamic_cast<MacOSAppSwitcher*>(switcher) != nullptr, c.macos_switcher);
        EXPECT_EQ(dynamic_cast<WindowsAppSwitcher*>(switcher) != nullptr, !c.macos_switcher);
        EXPECT_EQ(switcher->get_modifier_key(), c.modifier);
        EXPECT_EQ(PlatformAdapter::get_platform_name(c.system), c.platform_name);
        EXPECT_EQ(PlatformAdapter::is_windows(c.system), c.is_windows);
        EXPECT_EQ(PlatformAdapter::is_macos(c.system), c.is_macos);
        EXPECT_EQ(lines_of(log), c.lines);
        EXPECT_EQ(built, c.macos_switcher ? 0 : 1);

        log.clear();
        EXPECT_EQ(cache.get(), switcher);
        EXPECT_EQ(cache.get(), switcher);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(built, c.macos_switcher ? 0 : 1);
    }
}

TEST(PlatformAdapter, WithoutWindowManagementWarnsOnceThenStaysSilent) {
    fakes::LogCapture log("platform_adapter");
    AppSwitcherCache cache("Linux", [] { return std::unique_ptr<engine::WindowApi>(); });
    AppSwitcher* switcher = cache.get();

    const std::vector<fakes::CapturedLine> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, warn);
    EXPECT_EQ(lines[0].message.rfind("Windows app switching: ", 0), 0u) << lines[0].message;
    EXPECT_EQ((Line{lines[1].level, lines[1].message}), USING_WINDOWS);

    log.clear();
    EXPECT_TRUE(switcher->get_recent_apps().empty());
    EXPECT_FALSE(switcher->switch_to_app("Mail"));
    EXPECT_FALSE(switcher->switch_to_app(""));
    EXPECT_EQ(cache.get(), switcher);
    EXPECT_TRUE(log.lines().empty());
}

TEST(PlatformAdapter, FailedBuildReachesCallerAndIsBuiltAgain) {
    fakes::LogCapture log("platform_adapter");
    int attempts = 0;
    AppSwitcherCache cache("Windows", [&attempts]() -> std::unique_ptr<engine::WindowApi> {
        if (++attempts == 1) throw std::runtime_error("window list unreachable");
        return std::make_unique<fakes::FakeWindowApi>();
    });

    EXPECT_THROW(cache.get(), std::runtime_error);
    EXPECT_TRUE(log.lines().empty());

    AppSwitcher* switcher = cache.get();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(lines_of(log), (std::vector<Line>{WINDOW_LIST_READY, USING_WINDOWS}));
    EXPECT_EQ(cache.get(), switcher);
    EXPECT_EQ(attempts, 2);
}

// The process-wide switcher of the running system: one build, its lines once.
TEST(PlatformAdapter, ProcessSwitcherIsBuiltOnceForTheRunningSystem) {
    const std::string system = platform::system_name();
    fakes::LogCapture log("platform_adapter");

    AppSwitcher* switcher = PlatformAdapter::get_app_switcher();
    ASSERT_NE(switcher, nullptr);
    const std::vector<fakes::CapturedLine> lines = log.lines();
    if (system == "Darwin") {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, USING_MACOS.message);
    } else {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].message.rfind("Windows app switching: ", 0), 0u) << lines[0].message;
        EXPECT_EQ((Line{lines[1].level, lines[1].message}), USING_WINDOWS);
        EXPECT_NE(dynamic_cast<WindowsAppSwitcher*>(switcher), nullptr);
    }

    log.clear();
    EXPECT_EQ(PlatformAdapter::get_app_switcher(), switcher);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(PlatformAdapter::is_windows(), system == "Windows");
    EXPECT_EQ(PlatformAdapter::get_platform_name(), PlatformAdapter::get_platform_name(system));
}

}  // namespace
