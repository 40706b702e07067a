// The shared activity state: initial values, updates and their log lines, loading a record.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/automation_state.h"
#include "fakes/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

// The settings record must list its keys in exactly this order, since keys_of compares the
// record's order with this list.
const std::vector<std::string> kSettingKeys = {
    "enable_clicks",   "switch_tabs",     "switch_apps",      "enable_scrolling",
    "enable_mouse_movement", "enable_keyboard_activity", "mouse_intensity", "click_intensity",
    "scroll_intensity", "tab_intensity",  "app_intensity",    "keyboard_intensity"};

// ordered_json keeps keys in the order they were inserted, so this list shows the order in which
// get_settings_dict wrote them.
std::vector<std::string> keys_of(const json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    return keys;
}

// This is the record a new state should report: every switch false and every intensity
// INTENSITY_MEDIUM.
json default_dict() {
    json d = json::object();
    for (const auto& key : kSettingKeys) {
        if (key.find("intensity") != std::string::npos)
            d[key] = INTENSITY_MEDIUM;
        else
            d[key] = false;
    }
    return d;
}

TEST(AutomationStateTest, NewStateIsStoppedActiveWithDefaultsAndLogsItsCreation) {
    // The capture is made before the state, so the line the constructor logs is caught.
    fakes::LogCapture log("automation_engine");
    AutomationState state;
    EXPECT_FALSE(state.automation_running);
    EXPECT_TRUE(state.application_active);
    json dict = state.get_settings_dict();
    EXPECT_EQ(keys_of(dict), kSettingKeys);
    EXPECT_EQ(dict, default_dict());
    EXPECT_EQ(log.messages(spdlog::level::info),
              std::vector<std::string>{"AutomationState initialized with default settings"});
}

TEST(AutomationStateTest, StartStopToggleAndShutdownLogEveryTime) {
    AutomationState state;
    // The capture is made after the state, so its creation line is not counted below.
    fakes::LogCapture log("automation_engine");
    state.toggle();
    EXPECT_TRUE(state.automation_running);
    state.toggle();
    EXPECT_FALSE(state.automation_running);
    state.start();
    state.start();
    state.stop();
    state.stop();
    // start and stop log on every call, even when the flag does not change, so two starts give two
    // started lines.
    EXPECT_EQ(log.messages(spdlog::level::info),
              (std::vector<std::string>{"Automation started", "Automation stopped", "Automation started",
                                        "Automation started", "Automation stopped", "Automation stopped"}));
    state.start();
    // Clearing the capture leaves only the shutdown's warning to check.
    log.clear();
    state.shutdown();
    EXPECT_FALSE(state.automation_running);
    EXPECT_FALSE(state.application_active);
    EXPECT_EQ(log.messages(spdlog::level::warn),
              std::vector<std::string>{"Automation shutdown - application marked inactive"});
    // Nothing undoes a shutdown.
    state.start();
    EXPECT_FALSE(state.application_active);
}

struct UpdateCase {
    const char* name;
    std::function<void(AutomationState&)> update;
    std::optional<std::string> line;  // nullopt: no line at all
    // The case's changes are laid over a record in which every switch is true and every intensity
    // is 1.
    json expected_changes;            // entries of the settings record that differ from the start
};

class AutomationStateUpdateTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(AutomationStateUpdateTest, AppliesGivenValuesInOrderAndLogsThem) {
    const UpdateCase& c = GetParam();
    AutomationState state;
    // Start from a record where every switch is on, so that false is a visible change.
    state.update_settings({true, true, true, true, true, true});
    fakes::LogCapture log("automation_engine");
    c.update(state);

    json expected = state.get_settings_dict();
    // A fresh state's record shows that 1 is the starting intensity, so untouched levels are
    // expected at 1.
    for (const auto& key : kSettingKeys) expected[key] = key.find("intensity") != std::string::npos ? json(1) : json(true);
    for (auto it = c.expected_changes.begin(); it != c.expected_changes.end(); ++it) expected[it.key()] = it.value();
    EXPECT_EQ(state.get_settings_dict(), expected);

    auto lines = log.messages(spdlog::level::info);
    if (c.line)
        EXPECT_EQ(lines, std::vector<std::string>{*c.line});
    else
        EXPECT_TRUE(lines.empty()) << lines.front();
}

// Each case gives the update, the single info line it should log (or none), and the record entries
// it should change.
INSTANTIATE_TEST_SUITE_P(
    Updates, AutomationStateUpdateTest,
    ::testing::Values(
        UpdateCase{"OneSwitchOff", [](AutomationState& s) { s.update_settings({.clicks = false}); },
                   "Settings updated: clicks=False", json{{"enable_clicks", false}}},
        UpdateCase{"AllSwitchesInFieldOrder",
                   [](AutomationState& s) {
                       // Designated initializers must follow declaration order, and the log line
                       // lists the fields in that same order, with True and False capitalised.
                       s.update_settings({.clicks = false, .tabs = true, .apps = false, .scrolling = true,
                                          .movement = false, .keyboard = false});
                   },
                   "Settings updated: clicks=False, tabs=True, apps=False, scrolling=True, movement=False, "
                   "keyboard=False",
                   json{{"enable_clicks", false},
                        {"switch_apps", false},
                        {"enable_mouse_movement", false},
                        {"enable_keyboard_activity", false}}},
        UpdateCase{"NoSwitchGiven", [](AutomationState& s) { s.update_settings({}); }, std::nullopt, json::object()},
        UpdateCase{"LevelsByName", [](AutomationState& s) { s.update_intensity({.mouse = 2, .tab = 0}); },
                   "Intensities updated: mouse=High, tab=Low",
                   json{{"mouse_intensity", 2}, {"tab_intensity", 0}}},
        UpdateCase{"LevelOutsideTableStoredAndWrittenAsNumber",
                   [](AutomationState& s) { s.update_intensity({.click = 5, .app = -1, .keyboard = 1}); },
                   "Intensities updated: click=5, app=-1, keyboard=Medium",
                   json{{"click_intensity", 5}, {"app_intensity", -1}}},
        UpdateCase{"NoLevelGiven", [](AutomationState& s) { s.update_intensity({}); }, std::nullopt,
                   json::object()}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

TEST(AutomationStateTest, SettingsDictIsACopy) {
    AutomationState state;
    json dict = state.get_settings_dict();
    // Changes to the returned record do not reach the state's fields.
    dict["enable_clicks"] = true;
    dict["mouse_intensity"] = 0;
    EXPECT_FALSE(state.enable_clicks);
    EXPECT_EQ(state.mouse_intensity, 1);
}

TEST(AutomationStateTest, LoadingAPartialRecordResetsWhatItLacksAndNeverTouchesTheFlags) {
    AutomationState state;
    state.update_settings({true, true, true, true, true, true});
    state.update_intensity({0, 2, 0, 2, 0, 2});
    state.start();
    fakes::LogCapture log("automation_engine");

    // An empty record puts every setting back to its default, but neither running flag is changed
    // by loading.
    state.load_settings(json::object());
    EXPECT_EQ(state.get_settings_dict(), default_dict());
    EXPECT_TRUE(state.automation_running);
    EXPECT_TRUE(state.application_active);

    state.shutdown();
    // A key the state does not know is ignored, and every setting the record leaves out goes back
    // to its default.
    state.load_settings(json{{"mouse_intensity", 2}, {"advanced_mode", true}});
    json expected = default_dict();
    expected["mouse_intensity"] = 2;
    EXPECT_EQ(state.get_settings_dict(), expected);
    EXPECT_FALSE(state.automation_running);
    EXPECT_FALSE(state.application_active);

    // The debug line prints the record with single quotes and True, as in the message shown.
    EXPECT_EQ(log.messages(spdlog::level::debug),
              (std::vector<std::string>{"Settings loaded: {}",
                                        "Settings loaded: {'mouse_intensity': 2, 'advanced_mode': True}"}));
}

TEST(AutomationStateTest, SettingsRoundTripThroughARecord) {
    AutomationState source;
    source.update_settings({.clicks = true, .apps = true, .keyboard = true});
    // The level 7, which has no name, still survives the round trip unchanged.
    source.update_intensity({.mouse = 0, .scroll = 2, .keyboard = 7});
    AutomationState copy;
    copy.load_settings(source.get_settings_dict());
    EXPECT_EQ(copy.get_settings_dict(), source.get_settings_dict());
}

TEST(AutomationStateTest, HandEditedValuesActByTruthAndOddLevelsAsHigh) {
    AutomationState state;
    // Switches take the truth of their value: "yes" and 1.5 count as on, 0 and an empty array as
    // off.
    state.load_settings(json{{"enable_clicks", "yes"},
                             {"switch_tabs", 0},
                             {"switch_apps", json::array()},
                             {"enable_scrolling", 1.5},
                             {"mouse_intensity", "low"},
                             {"click_intensity", 0.0},
                             {"scroll_intensity", true},
                             {"tab_intensity", 1.25},
                             {"app_intensity", nullptr},
                             {"keyboard_intensity", 9}});
    EXPECT_TRUE(state.enable_clicks);
    EXPECT_FALSE(state.switch_tabs);
    EXPECT_FALSE(state.switch_apps);
    EXPECT_TRUE(state.enable_scrolling);
    // The string "low", null and 1.25 all load as High; 0.0 loads as 0, true as 1, and the whole
    // number 9 stays 9.
    EXPECT_EQ(state.mouse_intensity, INTENSITY_HIGH);
    EXPECT_EQ(state.click_intensity, INTENSITY_LOW);
    EXPECT_EQ(state.scroll_intensity, 1);
    EXPECT_EQ(state.tab_intensity, INTENSITY_HIGH);
    EXPECT_EQ(state.app_intensity, INTENSITY_HIGH);
    EXPECT_EQ(state.keyboard_intensity, 9);
}

TEST(AutomationStateTest, ARecordThatIsNoObjectLoadsAsEmpty) {
    AutomationState state;
    state.update_settings({.clicks = true});
    // A record that is not an object loads as an empty one, so the earlier clicks setting is
    // reset.
    state.load_settings(json::array({1, 2}));
    EXPECT_EQ(state.get_settings_dict(), default_dict());
}

}  // namespace
