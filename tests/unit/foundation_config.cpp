// Configuration: the data folder rules and the detection of the system's light or dark setting.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config.h"
#include "foundation_support.h"
#include "platform/system.h"

namespace {

using namespace nwtest;
using std::chrono::milliseconds;

// Paths are compared after lexical normalisation, so the same folder spelled with extra separators
// or "." parts still compares equal.
fs::path normal(const fs::path& p) { return p.lexically_normal(); }

TEST(DataFolder, RulePerSystem) {
    TempDir tmp{"rules"};
    const fs::path xdg = tmp.path / "xdg" / "data";
    // The home folder is $HOME where the system has one; Windows has its own profile folder.
    set_env("HOME", (tmp.path / "home" / "someone").string());
    fs::path home = tmp.path / "home" / "someone";
    // On Windows home_folder does not follow HOME, so the test takes whatever it reports; on other
    // systems it must equal HOME.
    if (platform::system_name() == "Windows") {
        home = platform::home_folder();
    } else {
        EXPECT_EQ(platform::home_folder(), home);
    }
    struct Row {
        const char* system;
        std::string xdg_data_home;
        fs::path expected;
    };
    // On Linux XDG_DATA_HOME is used only when it is absolute; a relative or empty value falls
    // back to .local/share under home. Darwin ignores it.
    std::vector<Row> rows = {
        {"Linux", xdg.string(), xdg / "Nudgewell"},
        {"Linux", "relative/data", home / ".local" / "share" / "Nudgewell"},
        {"Linux", "", home / ".local" / "share" / "Nudgewell"},
        {"Darwin", xdg.string(), home / "Library" / "Application Support" / "Nudgewell"},
    };
    // The Windows row is added only where a local application data folder is known; there the data
    // folder sits two levels below it.
    if (auto local = platform::local_app_data_folder()) {
        rows.push_back({"Windows", xdg.string(), *local / "Varnel" / "Nudgewell"});
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.system) + " XDG_DATA_HOME=" + row.xdg_data_home);
        set_env("XDG_DATA_HOME", row.xdg_data_home);
        // The rule is called with the row's system name and not the running one, so every row is
        // checked on any machine.
        EXPECT_EQ(normal(config::get_app_data_directory(row.system)), normal(row.expected));
    }
    // An empty value is treated like no value, as the third row shows, so this restores the
    // fallback rule.
    set_env("XDG_DATA_HOME", "");
}

TEST(DataFolder, InitCreatesMissingParentsAndReusesAnExistingFolder) {
    TempDir tmp{"init"};
    const fs::path data = tmp.path / "a" / "b" / "Nudgewell";
    config::init(data);
    EXPECT_TRUE(fs::is_directory(data));
    // Both accessors follow the folder given to init, and the preferences file sits directly
    // inside that folder.
    EXPECT_EQ(config::APP_DATA_DIR(), data);
    EXPECT_EQ(config::PREFERENCES_FILE(), data / "preferences.json");

    write_bytes(data / "preferences.json", "{\"theme\": \"light\"}");
    fs::create_directories(data / "logs");
    // A second init on an existing folder must not throw, and it must leave the files and
    // subfolders already there untouched.
    ASSERT_NO_THROW(config::init(data));
    EXPECT_EQ(read_bytes(data / "preferences.json"), "{\"theme\": \"light\"}");
    EXPECT_TRUE(fs::is_directory(data / "logs"));
}

TEST(DataFolder, InitWithoutAFolderUsesTheSystemRule) {
    TempDir tmp{"init-rule"};
    set_env("XDG_DATA_HOME", (tmp.path / "missing" / "share").string());
    // The XDG folder does not exist yet, so on Linux init has to create the whole chain under it.
    config::init();
    const fs::path expected = config::get_app_data_directory(platform::system_name());
    EXPECT_EQ(config::APP_DATA_DIR(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    if (platform::system_name() == "Linux") {
        EXPECT_EQ(normal(expected), normal(tmp.path / "missing" / "share" / "Nudgewell"));
    }
    set_env("XDG_DATA_HOME", "");
}

TEST(DataFolder, InitFailsWhenAFileBlocksThePath) {
    TempDir tmp{"init-blocked"};
    write_bytes(tmp.path / "file", "not a folder");
    // Init throws filesystem_error both when the folder itself is a file and when a file stands
    // where one of its parents should be.
    for (const fs::path& data : {tmp.path / "file", tmp.path / "file" / "Nudgewell"}) {
        SCOPED_TRACE(utf8(data));
        EXPECT_THROW(config::init(data), fs::filesystem_error);
    }
}

// A command runner and a registry that answer from the test and note how they were asked.
struct FakeSystem {
    struct Call {
        std::vector<std::string> argv;
        std::optional<milliseconds> timeout;
        bool capture;
    };
    std::vector<Call> runs;
    std::vector<std::pair<std::string, std::string>> reads;
    RunResult result;
    bool run_throws = false;
    std::optional<std::uint32_t> value;
    bool read_throws = false;

    // Each call is recorded before the runner may throw, so the rows can check how it was asked
    // even when it fails.
    config::CommandRunner runner() {
        return [this](const std::vector<std::string>& argv, std::optional<milliseconds> timeout, bool capture) {
            runs.push_back({argv, timeout, capture});
            if (run_throws) throw std::runtime_error("cannot run");
            return result;
        };
    }
    config::RegistryReader registry() {
        return [this](const std::string& subkey, const std::string& name) {
            reads.emplace_back(subkey, name);
            if (read_throws) throw std::runtime_error("registry unavailable");
            return value;
        };
    }
};

// Builds the result of a process that started and exited with the given code and output.
RunResult ran(int code, std::string out, std::string err = "") {
    RunResult r;
    r.started = true;
    r.exit_code = code;
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
}

TEST(SystemTheme, DarwinAsksDefaultsWithinTwoSeconds) {
    RunResult timed_out;
    timed_out.started = true;
    timed_out.timed_out = true;
    // The default-constructed result is the row labelled not started.
    RunResult not_started;
    struct Row {
        const char* what;
        RunResult result;
        bool throws;
        const char* expected;
    };
    // Only exit code 0 with Dark on stdout gives dark from an answer. A failure to get any answer
    // (a timeout, a process that never started, or a runner that throws) also gives dark, whereas
    // any other clean answer gives light.
    const std::vector<Row> rows = {
        {"dark", ran(0, "Dark\n"), false, "dark"},
        {"dark without line end", ran(0, "Dark"), false, "dark"},
        {"light answer", ran(0, "Light\n"), false, "light"},
        {"exit 1, nothing set", ran(1, "", "The domain/default pair does not exist\n"), false, "light"},
        {"exit 1 though Dark printed", ran(1, "Dark\n"), false, "light"},
        {"Dark only on stderr", ran(0, "", "Dark\n"), false, "light"},
        {"timed out", timed_out, false, "dark"},
        {"not started", not_started, false, "dark"},
        {"runner fails", RunResult{}, true, "dark"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeSystem sys;
        sys.result = row.result;
        sys.run_throws = row.throws;
        std::string got;
        ASSERT_NO_THROW(got = config::detect_system_theme("Darwin", sys.runner(), sys.registry()));
        EXPECT_EQ(got, row.expected);
        ASSERT_EQ(sys.runs.size(), 1u);
        EXPECT_EQ(sys.runs[0].argv, (std::vector<std::string>{"defaults", "read", "-g", "AppleInterfaceStyle"}));
        // The query is given a 2000 ms timeout and asks for its output to be captured.
        EXPECT_EQ(sys.runs[0].timeout, std::optional<milliseconds>(milliseconds(2000)));
        EXPECT_TRUE(sys.runs[0].capture);
        // Darwin is answered by the command alone and never reads the registry.
        EXPECT_TRUE(sys.reads.empty());
    }
}

TEST(SystemTheme, WindowsReadsAppsUseLightTheme) {
    struct Row {
        std::optional<std::uint32_t> value;
        bool throws;
        const char* expected;
    };
    // Only a value of 1 gives light; 0, 2, a missing value and a failed read all give dark.
    const std::vector<Row> rows = {
        {1u, false, "light"}, {0u, false, "dark"}, {std::nullopt, false, "dark"},
        {2u, false, "dark"},  {std::nullopt, true, "dark"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value ? std::to_string(*row.value) : (row.throws ? "read fails" : "absent"));
        FakeSystem sys;
        sys.value = row.value;
        sys.read_throws = row.throws;
        std::string got;
        ASSERT_NO_THROW(got = config::detect_system_theme("Windows", sys.runner(), sys.registry()));
        EXPECT_EQ(got, row.expected);
        ASSERT_EQ(sys.reads.size(), 1u);
        EXPECT_EQ(sys.reads[0].first, "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
        EXPECT_EQ(sys.reads[0].second, "AppsUseLightTheme");
        EXPECT_TRUE(sys.runs.empty());
    }
}

TEST(SystemTheme, OtherSystemsAreDarkWithoutAsking) {
    // Linux, other systems and an empty name give dark without asking, even though both fakes are
    // set to answer light.
    for (const char* system : {"Linux", "FreeBSD", ""}) {
        SCOPED_TRACE(system);
        FakeSystem sys;
        sys.result = ran(0, "Light");
        sys.value = 1u;
        EXPECT_EQ(config::detect_system_theme(system, sys.runner(), sys.registry()), "dark");
        EXPECT_TRUE(sys.runs.empty());
        EXPECT_TRUE(sys.reads.empty());
    }
    if (platform::system_name() == "Linux") {
        // The default arguments use the real runner and registry, which on Linux also give dark.
        EXPECT_EQ(config::detect_system_theme(), "dark");
    }
}

}  // namespace
