// The platform layer picks the switcher from the system name, builds it once, logs which one
// serves after the switcher's own line, and keeps nothing when a build fails.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/app_switcher_cache.h"
#include "engine/macos_app_switcher.h"
#include "engine/onboarding_provider_cache.h"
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
const Line USING_WINDOWS_ONBOARDING{info, "Platform adapter: Using Windows onboarding"};
const Line USING_MACOS_ONBOARDING{info, "Platform adapter: Using macOS onboarding"};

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

// Records what each wizard constructor was given; the windows are stand-ins the engine only
// passes along.
struct RecordingWizards {
    struct Call {
        std::string variant;
        QWidget* parent;
        std::function<void()> on_complete;
    };
    std::vector<Call> calls;
    int macos_window = 0, windows_window = 0;  // their addresses are the "built windows"
    OnboardingWizards wizards;

    RecordingWizards() {
        wizards.macos = [this](QWidget* parent, std::function<void()> on_complete) {
            calls.push_back({"macos", parent, std::move(on_complete)});
            return reinterpret_cast<QWidget*>(&macos_window);
        };
        wizards.windows = [this](QWidget* parent, std::function<void()> on_complete) {
            calls.push_back({"windows", parent, std::move(on_complete)});
            return reinterpret_cast<QWidget*>(&windows_window);
        };
    }
};

TEST(PlatformAdapter, SystemNameDecidesOnboardingProviderAndItsWizard) {
    struct Case {
        std::string system;
        bool wants_onboarding;
        std::string variant;
        Line line;
    };
    const std::vector<Case> cases = {
        {"Darwin", true, "macos", USING_MACOS_ONBOARDING},
        {"Windows", false, "windows", USING_WINDOWS_ONBOARDING},
        {"Linux", false, "windows", USING_WINDOWS_ONBOARDING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        fakes::LogCapture log("platform_adapter");
        RecordingWizards rec;
        OnboardingProviderCache cache(c.system, rec.wizards);

        OnboardingProvider* provider = cache.get();
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(dynamic_cast<MacOSOnboardingProvider*>(provider) != nullptr, c.variant == "macos");
        EXPECT_EQ(provider->should_show_onboarding(), c.wants_onboarding);
        EXPECT_EQ(lines_of(log), std::vector<Line>{c.line});
        log.clear();
        EXPECT_EQ(cache.get(), provider);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_TRUE(rec.calls.empty()) << "a wizard was built before one was asked for";

        // Both arguments reach the variant's constructor unchanged, and its window comes back.
        int parent_window = 0;
        QWidget* parent = reinterpret_cast<QWidget*>(&parent_window);
        int completed = 0;
        QWidget* built = provider->get_onboarding_wizard(parent, [&completed] { ++completed; });
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].variant, c.variant);
        EXPECT_EQ(rec.calls[0].parent, parent);
        EXPECT_EQ(built, reinterpret_cast<QWidget*>(c.variant == "macos" ? &rec.macos_window : &rec.windows_window));
        ASSERT_TRUE(rec.calls[0].on_complete);
        rec.calls[0].on_complete();
        EXPECT_EQ(completed, 1);

        // No completion function stays none.
        provider->get_onboarding_wizard(parent, {});
        ASSERT_EQ(rec.calls.size(), 2u);
        EXPECT_FALSE(rec.calls[1].on_complete);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(PlatformAdapter, ProviderWithoutInstalledWizardsRefusesToBuild) {
    for (const std::string system : {"Darwin", "Windows"}) {
        SCOPED_TRACE(system);
        OnboardingWizards none;
        OnboardingProviderCache cache(system, none);
        EXPECT_THROW(cache.get()->get_onboarding_wizard(nullptr, {}), std::logic_error);

        // Installed afterwards, the same provider builds.
        RecordingWizards rec;
        none = rec.wizards;
        cache.get()->get_onboarding_wizard(nullptr, {});
        EXPECT_EQ(rec.calls.size(), 1u);
    }
}

// The running system's provider: one build, its line once; on every system but macOS no wizard
// is wanted.
TEST(PlatformAdapter, ProcessOnboardingProviderIsBuiltOnceForTheRunningSystem) {
    const std::string system = platform::system_name();
    fakes::LogCapture log("platform_adapter");
    OnboardingProvider* provider = PlatformAdapter::get_onboarding_provider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(lines_of(log), std::vector<Line>{system == "Darwin" ? USING_MACOS_ONBOARDING : USING_WINDOWS_ONBOARDING});
    EXPECT_EQ(provider->should_show_onboarding(), system == "Darwin");
    log.clear();
    EXPECT_EQ(PlatformAdapter::get_onboarding_provider(), provider);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
