// Preferences storage: reading every kind of file, the exact bytes written, merging, the
// onboarding flag, and what a failed write or an unreadable file leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/storage_manager.h"
#include "fakes/log_capture.h"
#include "foundation_support.h"
#include "platform/system.h"

namespace {

using namespace nwtest;
using nlohmann::ordered_json;
using spdlog::level::level_enum;
namespace sm = storage_manager;

// "LEVEL message" for every storage_manager line, in order.
std::vector<std::string> level_and_message(const fakes::LogCapture& capture) {
    std::vector<std::string> out;
    for (const auto& l : capture.lines()) {
        const char* level = l.level == spdlog::level::debug  ? "DEBUG"
                            : l.level == spdlog::level::info ? "INFO"
                            : l.level == spdlog::level::err  ? "ERROR"
                                                             : "OTHER";
        out.push_back(std::string(level) + " " + l.message);
    }
    return out;
}

class Preferences : public ::testing::Test {
protected:
    void SetUp() override { config::init(data); }

    fs::path prefs() const { return data / "preferences.json"; }
    fs::path temp() const { return data / "preferences.json.tmp"; }
    fs::path bad() const { return data / "preferences.json.bad"; }
    std::string not_found_line() const {
        return "DEBUG Preferences file not found: " + utf8(prefs()) + ", returning empty dict";
    }

    TempDir dir{"prefs"};
    fs::path data = dir.path / "Nudgewell";
};

TEST_F(Preferences, PathIsInTheDataFolder) {
    EXPECT_EQ(config::APP_DATA_DIR(), data);
    EXPECT_EQ(config::PREFERENCES_FILE(), prefs());
}

// Each row leaves something (or nothing) at the preferences path; load answers a record and
// writes exactly one line.
TEST_F(Preferences, LoadTable) {
    const std::regex failed("^ERROR Failed to load preferences: .+, returning empty dict$");
    struct Row {
        const char* what;
        std::function<void()> make;
        ordered_json record;
        std::string line;  // empty: the ERROR line
    };
    auto file = [&](std::string bytes) { return [this, bytes] { write_bytes(prefs(), bytes); }; };
    const std::vector<Row> rows = {
        {"absent", [] {}, ordered_json::object(), not_found_line()},
        {"empty object", file("{}"), ordered_json::object(), "INFO Preferences loaded: {}"},
        {"duplicate key", file(R"({"theme": "light", "level": 1, "theme": "dark"})"),
         ordered_json{{"theme", "dark"}, {"level", 1}}, "INFO Preferences loaded: {'theme': 'dark', 'level': 1}"},
        {"CR LF", file("{\r\n  \"zz\": [1, 2.5],\r\n  \"advanced_mode\": true,\r\n  \"theme\": \"light\"\r\n}"),
         ordered_json{{"zz", {1, 2.5}}, {"advanced_mode", true}, {"theme", "light"}},
         "INFO Preferences loaded: {'zz': [1, 2.5], 'advanced_mode': True, 'theme': 'light'}"},
        {"a list", file("[1, 2]"), ordered_json::object(), ""},
        {"a number", file("42"), ordered_json::object(), ""},
        {"garbage", file("not json at all {"), ordered_json::object(), ""},
        {"cut short", file("{\"theme\": \"da"), ordered_json::object(), ""},
        {"invalid UTF-8", file("{\"theme\": \"caf\xE9\"}"), ordered_json::object(), ""},
        {"empty file", file(""), ordered_json::object(), ""},
        {"a directory", [this] { fs::create_directories(prefs() / "inside"); }, ordered_json::object(), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(prefs());
        row.make();
        fakes::LogCapture capture("storage_manager");
        ordered_json got;
        ASSERT_NO_THROW(got = sm::load_preferences());
        EXPECT_EQ(got.dump(), row.record.dump());
        EXPECT_TRUE(got.is_object());
        const auto lines = level_and_message(capture);
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        if (row.line.empty()) EXPECT_TRUE(std::regex_match(lines[0], failed)) << lines[0];
        else EXPECT_EQ(lines[0], row.line);
    }
}

TEST_F(Preferences, TwoSavesWriteExactBytes) {
    sm::save_preferences({{"advanced_mode", false}, {"theme", "dark"}});
    sm::save_preferences({{"activity_level", 2}});
    EXPECT_EQ(read_bytes(prefs()),
              with_system_line_ends("{\n  \"advanced_mode\": false,\n  \"theme\": \"dark\",\n  \"activity_level\": 2\n}"));
    EXPECT_FALSE(fs::exists(temp()));
    EXPECT_FALSE(fs::exists(bad()));
    EXPECT_EQ(sm::load_preferences().dump(), R"({"advanced_mode":false,"theme":"dark","activity_level":2})");
}

TEST_F(Preferences, EachSaveLogsItsLoadBeforeTheSavedLine) {
    fakes::LogCapture capture("storage_manager");
    sm::save_preferences({{"advanced_mode", false}, {"theme", "dark"}});
    sm::save_preferences({{"activity_level", 2}});
    EXPECT_EQ(level_and_message(capture),
              (std::vector<std::string>{
                  not_found_line(),
                  "INFO Preferences saved: {'advanced_mode': False, 'theme': 'dark'}",
                  "INFO Preferences loaded: {'advanced_mode': False, 'theme': 'dark'}",
                  "INFO Preferences saved: {'advanced_mode': False, 'theme': 'dark', 'activity_level': 2}",
              }));
}

TEST_F(Preferences, NonAsciiTextIsEscapedAndReadsBackEqual) {
    const std::string text = "caf\xC3\xA9 \xF0\x9F\x98\x80";  // "café 😀" in UTF-8
    fakes::LogCapture capture("storage_manager");
    sm::save_preferences({{"theme", text}});
    const std::string bytes = read_bytes(prefs());
    for (unsigned char c : bytes) ASSERT_LT(c, 0x80) << bytes;
    EXPECT_EQ(bytes, with_system_line_ends("{\n  \"theme\": \"caf\\u00e9 \\ud83d\\ude00\"\n}"));
    EXPECT_EQ(sm::load_preferences()["theme"].get<std::string>(), text);
    EXPECT_TRUE(capture.contains("Preferences saved: {'theme': '" + text + "'}"));
}

TEST_F(Preferences, UnknownKeySurvivesAtItsPlace) {
    write_bytes(prefs(), R"({"zz": {"note": "kept", "n": [1, 2]}, "theme": "dark", "activity_level": 0})");
    sm::save_preferences({{"enable_clicks", true}, {"theme", "light"}, {"advanced_mode", true}, {"activity_level", 1}});
    // An advanced-view save leaves activity_level out: the stored one stays.
    sm::save_preferences({{"enable_clicks", false}, {"advanced_mode", false}, {"theme", "dark"}});
    EXPECT_EQ(read_bytes(prefs()), with_system_line_ends(R"({
  "zz": {
    "note": "kept",
    "n": [
      1,
      2
    ]
  },
  "theme": "dark",
  "activity_level": 1,
  "enable_clicks": false,
  "advanced_mode": false
})"));
}

TEST_F(Preferences, OnboardingFlag) {
    fakes::LogCapture capture("storage_manager");
    EXPECT_FALSE(sm::is_onboarding_complete());
    EXPECT_EQ(level_and_message(capture), (std::vector<std::string>{not_found_line(), "DEBUG Onboarding complete: False"}));

    capture.clear();
    sm::set_onboarding_complete();
    EXPECT_EQ(read_bytes(prefs()), with_system_line_ends("{\n  \"onboarding_complete\": true\n}"));
    EXPECT_EQ(level_and_message(capture), (std::vector<std::string>{
                                              not_found_line(),
                                              not_found_line(),
                                              "INFO Preferences saved: {'onboarding_complete': True}",
                                              "INFO Onboarding marked as complete",
                                          }));

    capture.clear();
    EXPECT_TRUE(sm::is_onboarding_complete());
    EXPECT_EQ(capture.messages().back(), "Onboarding complete: True");
}

TEST_F(Preferences, SetOnboardingCompleteKeepsOtherKeys) {
    write_bytes(prefs(), R"({"theme": "light", "onboarding_complete": false, "activity_level": 0})");
    sm::set_onboarding_complete();
    EXPECT_EQ(read_bytes(prefs()),
              with_system_line_ends(
                  "{\n  \"theme\": \"light\",\n  \"onboarding_complete\": true,\n  \"activity_level\": 0\n}"));
}

// A hand-edited flag is read by its truth value and never makes the read fail.
TEST_F(Preferences, OnboardingFlagOfAnyTypeIsReadByItsTruth) {
    const std::vector<std::pair<ordered_json, bool>> rows = {
        {true, true}, {false, false}, {1, true},         {0, false},        {0.0, false},
        {"yes", true}, {"", false},   {nullptr, false},  {ordered_json::array(), false},
        {ordered_json::object(), false}, {ordered_json{{"a", 1}}, true}, {ordered_json::array({0}), true},
    };
    for (const auto& [value, expected] : rows) {
        SCOPED_TRACE(value.dump());
        write_bytes(prefs(), ordered_json{{"onboarding_complete", value}}.dump());
        bool got = !expected;
        ASSERT_NO_THROW(got = sm::is_onboarding_complete());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(Preferences, FailedWriteKeepsTheOldFile) {
    sm::save_preferences({{"theme", "dark"}});
    const std::string old_bytes = read_bytes(prefs());
    // A folder (not empty) where the temp file goes makes the write fail, also for root.
    fs::create_directories(temp() / "blocker");

    fakes::LogCapture capture("storage_manager");
    EXPECT_ANY_THROW(sm::save_preferences({{"theme", "light"}, {"activity_level", 0}}));
    EXPECT_EQ(read_bytes(prefs()), old_bytes);
    for (const auto& message : capture.messages()) EXPECT_EQ(message.find("Preferences saved"), std::string::npos) << message;
}

TEST_F(Preferences, FileThatCannotBeReadFailsTheSave) {
    // Something at the path that exists but cannot be read as a file.
    fs::create_directories(prefs() / "blocker");
    fakes::LogCapture capture("storage_manager");
    EXPECT_ANY_THROW(sm::save_preferences({{"theme", "light"}}));
    EXPECT_TRUE(fs::is_directory(prefs() / "blocker"));
    for (const auto& message : capture.messages()) EXPECT_EQ(message.find("Preferences saved"), std::string::npos) << message;
}

// A file that was read but is not a JSON object is kept aside before the new record replaces it.
TEST_F(Preferences, InvalidFileIsKeptAsBadCopy) {
    for (const std::string old_bytes : {"not json {", "[1, 2]", "{\"theme\": \"caf\xE9\"}"}) {
        SCOPED_TRACE(old_bytes);
        fs::remove(bad());
        write_bytes(prefs(), old_bytes);
        sm::save_preferences({{"theme", "light"}});
        EXPECT_EQ(read_bytes(bad()), old_bytes);
        EXPECT_EQ(read_bytes(prefs()), with_system_line_ends("{\n  \"theme\": \"light\"\n}"));
    }
    // A valid file leaves no copy behind.
    fs::remove(bad());
    sm::save_preferences({{"theme", "dark"}});
    EXPECT_FALSE(fs::exists(bad()));
}

}  // namespace
