// The macOS switcher against a fake `osascript` put first on PATH. The fake records its
// arguments byte for byte, then prints a scripted output, exits with a scripted status or hangs.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/macos_app_switcher.h"
#include "fakes/log_capture.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const std::string LISTING_SCRIPT =
    "\n"
    "            tell application \"System Events\"\n"
    "                set appList to name of every application process whose visible is true\n"
    "            end tell\n"
    "            return appList\n"
    "            ";
const std::string ACTIVATION_HEAD = "\n            tell application \"";
const std::string ACTIVATION_TAIL = "\"\n                activate\n            end tell\n            ";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class MacOSAppSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nw-osascript-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ / "bin");
        const char* path = getenv("PATH");
        old_path_ = path ? path : "";
        setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
    }

    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(dir_);
    }

    // Installs the fake: it records argv, then prints `out` (and `err` on standard error) and
    // exits with `status`, or hangs.
    void fake_osascript(const std::string& out, int status, bool hang = false, const std::string& err = "") {
        write_file(dir_ / "out", out);
        write_file(dir_ / "err", err);
        fs::remove(dir_ / "argc");
        const std::string d = dir_.string();
        std::string script =
            "#!/bin/sh\n"
            "echo $$ > '" + d + "/pid'\n"
            "i=0\n"
            "for a in \"$@\"; do printf '%s' \"$a\" > '" + d + "/arg'$i; i=$((i+1)); done\n"
            "echo $i > '" + d + "/argc'\n"
            "cat '" + d + "/out'\n"
            "cat '" + d + "/err' >&2\n";
        script += hang ? "exec sleep 30\n" : "exit " + std::to_string(status) + "\n";
        const fs::path program = dir_ / "bin" / "osascript";
        write_file(program, script);
        fs::permissions(program, fs::perms::owner_all);
    }

    Names recorded_argv() const {
        Names argv;
        const int argc = std::stoi(read_file(dir_ / "argc"));
        for (int i = 0; i < argc; ++i) argv.push_back(read_file(dir_ / ("arg" + std::to_string(i))));
        return argv;
    }

    // The child of a timed-out call was ended and reaped: its pid no longer exists at all.
    void expect_child_reaped() const {
        const pid_t pid = static_cast<pid_t>(std::stol(read_file(dir_ / "pid")));
        errno = 0;
        EXPECT_EQ(kill(pid, 0), -1) << "osascript (pid " << pid << ") still exists";
        EXPECT_EQ(errno, ESRCH);
    }

    fs::path dir_;
    std::string old_path_;
    MacOSAppSwitcher switcher_;
};

TEST_F(MacOSAppSwitcherTest, ListingRunsTheScriptAsOneArgument) {
    fake_osascript("Safari\n", 0);
    EXPECT_EQ(switcher_.get_recent_apps(), Names{"Safari"});
    EXPECT_EQ(recorded_argv(), (Names{"-e", LISTING_SCRIPT}));
}

TEST_F(MacOSAppSwitcherTest, ListingSplitsTrimsAndExcludes) {
    struct Case {
        const char* what;
        std::string out;
        int max_apps;
        Names apps;
    };
    const std::vector<Case> cases = {
        {"system apps and the program itself are left out", "Finder, Safari, Terminal, Nudgewell, Notes\n", 5,
         {"Safari", "Terminal", "Notes"}},
        {"the exclusion is exact", "finder, Finder, System Settings, System Preferences, nudgewell\n", 5,
         {"finder", "nudgewell"}},
        {"a name holding a comma becomes two", "Mail, Foo, Bar Studio\n", 5, {"Mail", "Foo", "Bar Studio"}},
        {"an empty piece stays", "Mail,,Notes", 5, {"Mail", "", "Notes"}},
        {"duplicates stay", "Mail, Mail", 5, {"Mail", "Mail"}},
        {"white space around names", "  Mail ,\tNotes\u00a0,  Café  \n\n", 5, {"Mail", "Notes", "Café"}},
        {"the first max_apps after the exclusion", "Finder, A, B, C, D, E, F, G, H\n", 5, {"A", "B", "C", "D", "E"}},
        {"everything excluded", "Finder, Nudgewell\n", 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_osascript(c.out, 0);
        EXPECT_EQ(switcher_.get_recent_apps(c.max_apps), c.apps);
    }
}

TEST_F(MacOSAppSwitcherTest, ListingLogLines) {
    struct Case {
        const char* what;
        std::string out;
        int status;
        Names lines;
    };
    const std::vector<Case> cases = {
        {"listed", "Finder, Safari, Café Reader\n", 0, {"Available apps for switching: ['Safari', 'Café Reader']"}},
        {"nothing left", "Finder\n", 0, {"Available apps for switching: []"}},
        {"empty output is silent", " \n\t\n", 0, {}},
        {"a failing script", "", 1, {"Failed to get app list via AppleScript"}},
        {"a failing script with output", "Safari\n", 2, {"Failed to get app list via AppleScript"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_osascript(c.out, c.status);
        fakes::LogCapture log("platform_adapter");
        const Names apps = switcher_.get_recent_apps();
        if (c.status != 0) {
            EXPECT_TRUE(apps.empty());
        }
        EXPECT_EQ(log.messages(spdlog::level::debug), c.lines);
    }
}

// Both output streams are read as text before the exit status is looked at: bytes that are not
// UTF-8 on either make the call fail with its error line, whatever the status.
TEST_F(MacOSAppSwitcherTest, OutputThatIsNotTextIsAnError) {
    struct Case {
        const char* what;
        std::string out;
        std::string err;
        int status;
    };
    const std::vector<Case> cases = {
        {"standard output", "Safari, \xff\xfe\n", "", 0},
        {"standard output of a failing run", "Safari, \xc3\n", "", 1},
        {"standard error", "Safari\n", "warning \xe9t\xe9\n", 0},
        {"standard error of a failing run", "", "execution error: \xff\n", 1},
        {"a cut-off character", "Safari, Caf\xc3", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_osascript(c.out, c.status, false, c.err);
        fakes::LogCapture log("platform_adapter");
        EXPECT_TRUE(switcher_.get_recent_apps().empty());
        EXPECT_FALSE(switcher_.switch_to_app("Safari"));
        const Names lines = log.messages(spdlog::level::debug);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("Error getting app list: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("Error switching to Safari: ", 0), 0u) << lines[1];
    }
}

TEST_F(MacOSAppSwitcherTest, TextOnStandardErrorIsNotUsed) {
    fake_osascript("Safari, Notes\n", 0, false, "2024-01-01 osascript[1] caf\xc3\xa9 note\n");
    EXPECT_EQ(switcher_.get_recent_apps(), (Names{"Safari", "Notes"}));
    fake_osascript("", 0, false, "caf\xc3\xa9\n");
    EXPECT_TRUE(switcher_.switch_to_app("Safari"));
}

TEST_F(MacOSAppSwitcherTest, MissingOsascriptIsAnError) {
    setenv("PATH", (dir_ / "bin").c_str(), 1);  // holds no osascript
    fakes::LogCapture log("platform_adapter");
    EXPECT_TRUE(switcher_.get_recent_apps().empty());
    EXPECT_FALSE(switcher_.switch_to_app("Safari"));
    const Names lines = log.messages(spdlog::level::debug);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Error getting app list: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Error switching to Safari: ", 0), 0u) << lines[1];
}

TEST_F(MacOSAppSwitcherTest, HangingListingIsEndedAfterTwoSeconds) {
    fake_osascript("Safari\n", 0, /*hang=*/true);
    fakes::LogCapture log("platform_adapter");
    const auto start = Clock::now();
    EXPECT_TRUE(switcher_.get_recent_apps().empty());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 15.0);  // ended at the time-out, long before the script would end
    expect_child_reaped();
    const Names lines = log.messages(spdlog::level::debug);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error getting app list: ", 0), 0u) << lines[0];
}

// Decodes an AppleScript string literal's body; fails on a quote that would end it early.
::testing::AssertionResult decode_literal(const std::string& body, std::string& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '"') return ::testing::AssertionFailure() << "bare quote at " << i << " in " << body;
        if (body[i] == '\\') {
            if (++i == body.size()) return ::testing::AssertionFailure() << "dangling backslash in " << body;
            if (body[i] != '\\' && body[i] != '"') return ::testing::AssertionFailure() << "escape \\" << body[i];
        }
        decoded += body[i];
    }
    return ::testing::AssertionSuccess();
}

TEST_F(MacOSAppSwitcherTest, ActivationKeepsAnyNameOneStringLiteral) {
    const Names names = {
        "Safari",
        "a\"b",
        "a\\b",
        "x\"; do shell script \"id",
        "ends with \\",
        "\\\"",
        "two\nlines",
        "Café Ünïcödé 日本語",
        "$(id) `id` 'q' | cat",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fake_osascript("", 0);
        fakes::LogCapture log("platform_adapter");
        EXPECT_TRUE(switcher_.switch_to_app(name));

        const Names argv = recorded_argv();
        ASSERT_EQ(argv.size(), 2u);
        EXPECT_EQ(argv[0], "-e");
        const std::string& script = argv[1];
        ASSERT_GE(script.size(), ACTIVATION_HEAD.size() + ACTIVATION_TAIL.size());
        EXPECT_EQ(script.substr(0, ACTIVATION_HEAD.size()), ACTIVATION_HEAD);
        EXPECT_EQ(script.substr(script.size() - ACTIVATION_TAIL.size()), ACTIVATION_TAIL);
        const std::string body =
            script.substr(ACTIVATION_HEAD.size(), script.size() - ACTIVATION_HEAD.size() - ACTIVATION_TAIL.size());
        std::string decoded;
        EXPECT_TRUE(decode_literal(body, decoded));
        EXPECT_EQ(decoded, name);
        EXPECT_EQ(log.messages(spdlog::level::debug), Names{"Switched to app: " + name});
    }
}

// A NUL byte would end the argument early and run a cut-off script: nothing runs at all.
TEST_F(MacOSAppSwitcherTest, NameHoldingANulByteIsAnError) {
    fake_osascript("", 0);
    const std::string name("Safari\0\" activate", 17);
    fakes::LogCapture log("platform_adapter");
    EXPECT_FALSE(switcher_.switch_to_app(name));
    EXPECT_FALSE(fs::exists(dir_ / "argc")) << "osascript ran";
    const Names lines = log.messages(spdlog::level::debug);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error switching to " + name + ": ", 0), 0u) << lines[0];
}

TEST_F(MacOSAppSwitcherTest, ActivationThatFailsAnswersFalse) {
    fake_osascript("execution error: Can't get application \"Nope\".\n", 1);
    fakes::LogCapture log("platform_adapter");
    EXPECT_FALSE(switcher_.switch_to_app("Nope \"x\""));
    EXPECT_EQ(log.messages(spdlog::level::debug), Names{"Failed to switch to app: Nope \"x\""});
}

TEST_F(MacOSAppSwitcherTest, HangingActivationIsEndedAfterTwoSeconds) {
    fake_osascript("", 0, /*hang=*/true);
    fakes::LogCapture log("platform_adapter");
    const auto start = Clock::now();
    EXPECT_FALSE(switcher_.switch_to_app("Safari"));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 15.0);  // ended at the time-out, long before the script would end
    expect_child_reaped();
    const Names lines = log.messages(spdlog::level::debug);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error switching to Safari: ", 0), 0u) << lines[0];
}

}  // namespace
