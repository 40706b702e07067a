// Logging: line formats, the debug switch, the rotating file, several threads at once and the
// record logged right before the process ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "foundation_support.h"
#include "platform/system.h"

namespace {

using namespace nwtest;
using spdlog::level::level_enum;
namespace chr = std::chrono;

// 2026-01-02 00:04:05.987 UTC: with the zone pinned three hours east of UTC, 03:04:05 local.
chr::system_clock::time_point fixed_time() {
    return chr::sys_days{chr::year{2026} / 1 / 2} + chr::minutes{4} + chr::seconds{5} + chr::milliseconds{987};
}
const char* const kFixedLocal = "2026-01-02 03:04:05";

void pin_time_zone() {
    set_env("TZ", "XYZ-3");
    // tzset makes the C library read TZ again; without it a zone taken in earlier could still
    // decide the local time that kFixedLocal is compared with.
    tzset();
}

// The text with every system line end removed: what is left must hold no CR and no LF.
bool only_system_line_ends(std::string text) {
    const std::string le = platform::line_ending();
    std::string rest;
    // Each full occurrence of the system line end is skipped and every other byte is kept. With CR
    // LF as the system end, "a\r\nb\n" leaves "ab\n", so the answer is false.
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, le.size(), le) == 0) {
            i += le.size();
        } else {
            rest += text[i++];
        }
    }
    return rest.find_first_of("\r\n") == std::string::npos;
}

// The string form is what setup writes in its "Log file: " line, so the expected message is built
// from it.
std::string log_path(const fs::path& data_dir) { return utf8(data_dir / "logs" / "nudgewell.log"); }

// A temp data folder; logging is switched off again at the end, which closes the log file.
class Logging : public ::testing::Test {
protected:
    // Pointing the config at a fresh temp folder before each test makes setup_logging open its log
    // under that folder and nowhere shared.
    void SetUp() override { config::init(dir.path); }
    void TearDown() override { setup_logging(false); }

    fs::path log_file() const { return dir.path / "logs" / "nudgewell.log"; }

    TempDir dir{"logging"};
};

struct LevelRow {
    level_enum level;
    const char* name;  // nullptr: a non-standard level, whose name is free
    const char* colour;
};

// The trace row has no fixed name, so its expected name comes from level_name at run time.
const LevelRow kLevels[] = {
    {spdlog::level::debug, "DEBUG", "\x1b[36m"},  {spdlog::level::info, "INFO", "\x1b[32m"},
    {spdlog::level::warn, "WARNING", "\x1b[33m"}, {spdlog::level::err, "ERROR", "\x1b[31m"},
    {spdlog::level::critical, "CRITICAL", "\x1b[35m"}, {spdlog::level::trace, nullptr, "\x1b[0m"},
};

TEST(LogFormat, FileAndConsoleLinesForEveryLevel) {
    pin_time_zone();
    // The message holds braces, {0} and a percent sign. The expected lines below carry it
    // unchanged, so a message is never used as a format string.
    const std::string message = "disk {0} at 100% {} {'theme': 'dark'}";
    for (const auto& row : kLevels) {
        SCOPED_TRACE(level_name(row.level));
        // A non-standard level must get a name that is not empty, is none of the five standard
        // names, and has no bracket or escape byte, since the console tag wraps it in [ ].
        std::string name = row.name ? row.name : level_name(row.level);
        if (!row.name) {
            EXPECT_FALSE(name.empty());
            for (const char* standard : {"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"}) EXPECT_NE(name, standard);
            EXPECT_EQ(name.find_first_of("[]\x1b"), std::string::npos);
        }
        const LogRecord record{row.level, fixed_time(), "formatter_check", message};
        // A file line is NAME, a space, the local time in whole seconds, " - ", the logger name, "
        // - " and the message. The console line differs only in the coloured [NAME] tag before
        // this.
        const std::string rest = std::string(" ") + kFixedLocal + " - formatter_check - " + message;
        EXPECT_EQ(format_record(record), name + rest);
        EXPECT_EQ(ColoredFormatter::format(record), std::string(row.colour) + "[" + name + "]\x1b[0m" + rest);
        // The record itself is left as it was.
        EXPECT_EQ(record.message, message);
    }
}

TEST(LogFormat, MultiLineMessagePassesThroughUnchanged) {
    pin_time_zone();
    const LogRecord record{spdlog::level::err, fixed_time(), "__main__",
                           "Unhandled exception in main: boom\nTraceback line one\n  line two"};
    // The text after each newline gets no level, time or name of its own; the record is one string
    // with its breaks kept.
    EXPECT_EQ(format_record(record), std::string("ERROR ") + kFixedLocal +
                                         " - __main__ - Unhandled exception in main: boom\nTraceback line one\n  line two");
    EXPECT_EQ(ColoredFormatter::format(record), std::string("\x1b[31m[ERROR]\x1b[0m ") + kFixedLocal +
                                                    " - __main__ - Unhandled exception in main: boom\nTraceback line one\n  line two");
}

TEST_F(Logging, FirstThreeLinesAreTheLoggerLines) {
    // Capture of standard output starts before set-up so that the start-up lines printed to the
    // console are caught too.
    FdCapture capture(1);
    setup_logging(true);
    const std::string console = capture.finish();

    EXPECT_EQ(current_log_file(), log_file());
    const std::vector<std::string> messages = {"Nudgewell DEBUG LOGGING ENABLED", "Log file: " + log_path(dir.path),
                                               std::string(60, '=')};
    const auto lines = parse_log(read_bytes(log_file()));
    // The data folder is new, so the file holds only the three lines that set-up itself writes.
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].parsed);
        EXPECT_EQ(lines[i].level, "INFO");
        EXPECT_EQ(lines[i].name, "logger");
        EXPECT_EQ(lines[i].message, messages[i]);
    }
    const auto console_lines = split_lines(console);
    ASSERT_EQ(console_lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The time is taken from the parsed file line so the test does not hang on the clock. It
        // also requires that both outputs carry the same time text.
        EXPECT_EQ(console_lines[i], "\x1b[32m[INFO]\x1b[0m " + lines[i].time + " - logger - " + messages[i]);
    }
    EXPECT_TRUE(only_system_line_ends(read_bytes(log_file())));
    EXPECT_TRUE(only_system_line_ends(console));
}

TEST_F(Logging, FileShowsBareLevelAndConsoleTheColouredTag) {
    pin_time_zone();
    setup_logging(true);
    // Only bytes after this offset are compared, so set-up's own lines are left out of
    // file_expected.
    const auto before = file_size_or_zero(log_file());
    const std::string le = platform::line_ending();
    auto lg = get_logger("sink_check");

    std::string file_expected, console_expected;
    // The capture begins after set-up, so its console lines are not part of console_expected.
    FdCapture console_capture(1);
    for (const auto& row : kLevels) {
        const std::string message = std::string("record at {} ") + (row.name ? row.name : "custom");
        // Passing the time point sets the record's time to fixed_time, which makes every line's
        // time kFixedLocal.
        lg->log(fixed_time(), spdlog::source_loc{}, row.level, message);
        const std::string name = row.name ? row.name : level_name(row.level);
        // Each record ends with the system line end in both outputs.
        const std::string rest = std::string(" ") + kFixedLocal + " - sink_check - " + message + le;
        file_expected += name + rest;
        console_expected += std::string(row.colour) + "[" + name + "]\x1b[0m" + rest;
    }
    const std::string console = console_capture.finish();

    EXPECT_EQ(read_bytes(log_file()).substr(before), file_expected);
    EXPECT_EQ(console, console_expected);
}

TEST_F(Logging, MultiLineRecordKeepsItsLinesInTheFile) {
    pin_time_zone();
    setup_logging(true);
    const auto before = file_size_or_zero(log_file());
    FdCapture quiet(1);
    get_logger("__main__")->log(fixed_time(), spdlog::source_loc{}, spdlog::level::err,
                                "Unhandled exception in main: boom\nsecond line");
    quiet.finish();
    // The second line is bare: the record's own newline splits it in the file, and no prefix is
    // added to the part after it.
    const auto lines = split_lines(read_bytes(log_file()).substr(before));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         std::string("ERROR ") + kFixedLocal + " - __main__ - Unhandled exception in main: boom",
                         "second line"}));
}

TEST_F(Logging, SecondSetupAppendsAndNeverDoublesLines) {
    FdCapture quiet(1);
    setup_logging(true);
    get_logger("twice")->info("written before the second set-up");
    // A second set-up while logging is on must not attach a second pair of sinks to loggers that
    // already exist.
    setup_logging(true);
    quiet.finish();

    FdCapture console_capture(1);
    get_logger("twice")->info("written once");
    const std::string console = console_capture.finish();

    const auto lines = parse_log(read_bytes(log_file()));
    auto count = [&](const std::string& message) {
        return std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.message == message; });
    };
    EXPECT_EQ(count("written before the second set-up"), 1);
    EXPECT_EQ(count("written once"), 1);
    EXPECT_EQ(count("Nudgewell DEBUG LOGGING ENABLED"), 2);  // the second set-up appends
    // There are 3 start-up lines from the first set-up, 1 record, 3 more start-up lines from the
    // second set-up and the final record: 3 + 1 + 3 + 1 = 8.
    EXPECT_EQ(lines.size(), 8u);
    // One console line for one record shows that the console sink was not doubled.
    EXPECT_EQ(split_lines(console).size(), 1u);
    EXPECT_NE(console.find("written once"), std::string::npos);
}

TEST_F(Logging, LoggerTakenBeforeSetupWritesAfterwards) {
    auto early = get_logger("early_bird");
    // get_logger gives back the same shared logger for a name it has seen, so a handle kept before
    // set-up is the one set-up configures.
    EXPECT_EQ(early, get_logger("early_bird"));
    FdCapture console_capture(1);
    setup_logging(true);
    early->warn("taken before logging was set up");
    const std::string console = console_capture.finish();

    const auto lines = parse_log(read_bytes(log_file()));
    // The 3 start-up lines plus the warning make 4, so the early handle writes into the file that
    // was opened after it was taken.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].level, "WARNING");
    EXPECT_EQ(lines[3].name, "early_bird");
    EXPECT_EQ(lines[3].message, "taken before logging was set up");
    EXPECT_NE(console.find("\x1b[33m[WARNING]\x1b[0m"), std::string::npos);
}

TEST_F(Logging, OffWritesNothingAnywhere) {
    FdCapture quiet(1);
    setup_logging(true);
    get_logger("quiet")->info("while debug logging is on");
    quiet.finish();
    const std::string on_bytes = read_bytes(log_file());

    // A second data folder: one without a logs folder, one whose old log must stay untouched.
    TempDir other{"logging-off"};
    const fs::path fresh = other.path / "fresh";
    const fs::path used = other.path / "used";
    fs::create_directories(used / "logs");
    write_bytes(used / "logs" / "nudgewell.log", "an old line\n");

    for (const fs::path& data : {fresh, used}) {
        SCOPED_TRACE(utf8(data));
        // This switches the data folder. Turning logging off then must neither create a logs
        // folder in it nor touch a log already there.
        config::init(data);
        FdCapture stdout_capture(1);
        FdCapture stderr_capture(2);
        setup_logging(false);
        for (const char* name : {"quiet", "logger", "__main__", "storage_manager"}) {
            for (const auto& row : kLevels) get_logger(name)->log(row.level, "must go nowhere");
        }
        // The flush makes sure that anything buffered would have reached a capture before it is
        // read.
        flush_logging();
        const std::string out = stdout_capture.finish();
        const std::string err = stderr_capture.finish();
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
    }
    EXPECT_FALSE(fs::exists(fresh / "logs"));
    EXPECT_EQ(read_bytes(used / "logs" / "nudgewell.log"), "an old line\n");
    // The first folder's log also stays as it was once logging went off.
    EXPECT_EQ(read_bytes(log_file()), on_bytes);
}

TEST_F(Logging, LogFolderThatCannotBeCreatedMakesSetupFail) {
    // A plain file named logs stands where the log folder must go, so creating the folder fails
    // and set-up throws.
    write_bytes(dir.path / "logs", "a file where the log folder belongs");
    FdCapture quiet(1);
    EXPECT_ANY_THROW(setup_logging(true));
    quiet.finish();
}

TEST_F(Logging, RotationKeepsFiveBackupsEachUnderTheLimit) {
    FdCapture quiet(1);
    // The second argument sets the size limit in bytes, here 300. Sixty records pass it many
    // times, more than five backups can hold.
    setup_logging(true, 300);
    std::vector<std::string> written = {"Nudgewell DEBUG LOGGING ENABLED", "Log file: " + log_path(dir.path),
                                        std::string(60, '=')};
    for (int i = 0; i < 60; ++i) {
        char message[32];
        std::snprintf(message, sizeof message, "record %02d", i);
        get_logger("rotation")->info(std::string(message));
        written.push_back(message);
    }
    quiet.finish();

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path / "logs")) names.insert(utf8(entry.path().filename()));
    EXPECT_EQ(names, (std::set<std::string>{"nudgewell.log", "nudgewell.log.1", "nudgewell.log.2", "nudgewell.log.3",
                                            "nudgewell.log.4", "nudgewell.log.5"}));

    // Oldest first: .5 ... .1, then the current file. Together they are the newest records, in order.
    std::vector<std::string> kept;
    for (const char* suffix : {".5", ".4", ".3", ".2", ".1", ""}) {
        const fs::path file = dir.path / "logs" / (std::string("nudgewell.log") + suffix);
        SCOPED_TRACE(utf8(file));
        const auto size = file_size_or_zero(file);
        EXPECT_GT(size, 0u);
        // Every file, backups included, stays under the 300-byte limit.
        EXPECT_LT(size, 300u);
        const std::string bytes = read_bytes(file);
        const std::string le = platform::line_ending();
        // Each file ending with a line end shows that rotation happens only between records.
        EXPECT_TRUE(bytes.size() >= le.size() && bytes.compare(bytes.size() - le.size(), le.size(), le) == 0)
            << "a record split across files";
        for (const auto& line : parse_log(bytes)) {
            EXPECT_TRUE(line.parsed);
            kept.push_back(line.message);
        }
    }
    // Fewer records kept than written means the oldest were dropped once all five backups were in
    // use.
    ASSERT_LT(kept.size(), written.size());
    // The kept records must be exactly the tail of the written list, in the same order.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), written.end() - kept.size()))
        << "the kept records are not the newest ones in order";
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "record 59");
}

TEST_F(Logging, RotationHappensWhenARecordWouldReachTheLimitExactly) {
    pin_time_zone();
    const std::uintmax_t limit = 1000;
    FdCapture quiet(1);
    setup_logging(true, limit);
    const std::string le = platform::line_ending();
    auto lg = get_logger("edge");
    auto line = [&](const std::string& message) {
        return std::string("INFO ") + kFixedLocal + " - edge - " + message + le;
    };
    auto message_of_length = [&](char fill, std::uintmax_t line_length) {
        // The overhead is the length of a line with an empty message. "INFO " (5) + time (19) + "
        // - edge - " (10) + line end gives 35 with a one-byte end, so an 80-byte line needs a
        // 45-byte message.
        const std::uintmax_t overhead = line("").size();
        return std::string(static_cast<std::size_t>(line_length - overhead), fill);
    };
    auto write = [&](const std::string& message) { lg->log(fixed_time(), spdlog::source_loc{}, spdlog::level::info, message); };
    const fs::path base = log_file(), one = base.string() + ".1", two = base.string() + ".2";

    const std::uintmax_t start = file_size_or_zero(base);
    ASSERT_GT(start, 0u);
    // At least 200 bytes must be left before the limit, so the messages computed below have
    // positive lengths.
    ASSERT_LT(start + 200, limit);
    ASSERT_FALSE(fs::exists(one));

    const std::string b = message_of_length('b', 80);
    // The message is sized so that the start plus this line is limit - 80 bytes, leaving exactly
    // room for b's 80-byte line.
    const std::string a = message_of_length('a', limit - 80 - start);
    write(a);  // the file now holds limit - 80 bytes: no rotation
    EXPECT_FALSE(fs::exists(one));
    EXPECT_EQ(file_size_or_zero(base), limit - 80);

    write(b);  // would bring the file to exactly the limit: rotate first
    EXPECT_EQ(file_size_or_zero(one), limit - 80);
    EXPECT_EQ(read_bytes(base), line(b));

    // After b's 80 bytes, c's line of limit - 81 bytes brings the file to limit - 1, just under
    // the limit.
    const std::string c = message_of_length('c', limit - 1 - 80);
    write(c);  // one byte short of the limit: no rotation
    EXPECT_FALSE(fs::exists(two));
    EXPECT_EQ(read_bytes(base), line(b) + line(c));

    // Adding "d" would pass the limit, so the files shift: the old .1 (limit - 80 bytes) becomes
    // .2 and the current file becomes .1.
    write("d");
    quiet.finish();
    EXPECT_EQ(file_size_or_zero(two), limit - 80);
    EXPECT_EQ(read_bytes(one), line(b) + line(c));
    EXPECT_EQ(read_bytes(base), line("d"));
}

TEST_F(Logging, EightThreadsNeverBreakALine) {
    setup_logging(true);
    const auto before = file_size_or_zero(log_file());
    constexpr int kThreads = 8, kRecords = 500;

    FdCapture console_capture(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes through a logger of its own name, so the name in a line tells which
        // thread wrote it.
        threads.emplace_back([t] {
            auto lg = get_logger("worker_" + std::to_string(t));
            for (int i = 0; i < kRecords; ++i) {
                // The braces in the message must come out literally in every line.
                lg->info("record " + std::to_string(i) + " from worker " + std::to_string(t) + " {} {0}");
            }
        });
    }
    for (auto& th : threads) th.join();
    const std::string console = console_capture.finish();

    const std::string file = read_bytes(log_file()).substr(before);
    EXPECT_TRUE(only_system_line_ends(file));
    EXPECT_TRUE(only_system_line_ends(console));

    static const std::regex file_line(
        R"(^INFO \d{4}-\d\d-\d\d \d\d:\d\d:\d\d - worker_(\d) - record (\d+) from worker \1 \{\} \{0\}$)");
    static const std::regex console_line(
        "^\x1b\\[32m\\[INFO\\]\x1b\\[0m \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - worker_(\\d) - record (\\d+) from "
        "worker \\1 \\{\\} \\{0\\}$");
    for (const auto* output : {&file, &console}) {
        const bool is_file = output == &file;
        SCOPED_TRACE(is_file ? "file" : "console");
        const auto lines = split_lines(*output);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRecords));
        std::map<int, int> next;  // each worker's records arrive in its own order
        int broken = 0;
        for (const auto& l : lines) {
            std::smatch m;
            if (!std::regex_match(l, m, is_file ? file_line : console_line)) {
                // Only the first three broken lines are reported, so one fault does not flood the
                // output.
                if (++broken <= 3) ADD_FAILURE() << "broken line: " << l;
                continue;
            }
            const int worker = std::stoi(m[1]), record = std::stoi(m[2]);
            EXPECT_EQ(record, next[worker]) << "worker " << worker;
            next[worker] = record + 1;
        }
        EXPECT_EQ(broken, 0);
        // Each worker's next expected record having reached 500 shows that no record was lost.
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kRecords);
    }
}

// The death test's child runs in a process of its own (on Windows it starts the program anew), so
// the folder is handed over through the environment.
fs::path exit_test_folder() {
    // The child finds the parent's folder here. Only the first call in the parent makes a folder.
    if (const char* known = std::getenv("NW_EXIT_TEST_DIR"); known && *known) return fs::path(known);
    static TempDir dir{"exit"};  // removed when the parent process ends
    // Setting the variable before the child starts passes the folder to it.
    set_env("NW_EXIT_TEST_DIR", dir.path.string());
    return dir.path;
}

TEST(ProcessExit, RecordLoggedRightBeforeExitIsInTheFile) {
    const fs::path data = exit_test_folder();
    const fs::path file = data / "logs" / "nudgewell.log";
    EXPECT_EXIT(
        {
            config::init(data);
            setup_logging(true);
            set_exit_quiesce([] { get_logger("exit_check")->info("keyboard quiesced"); });
            get_logger("exit_check")->critical("last record before exit");
            terminate_process(7);
        },
        ::testing::ExitedWithCode(7), "");

    // The parent reads the file only after the child has exited, so only what the child flushed
    // before ending is there.
    const auto lines = parse_log(read_bytes(file));
    std::vector<std::string> mine;
    for (const auto& l : lines) {
        if (l.name == "exit_check") mine.push_back(l.level + " " + l.message);
    }
    // The quiesce callback's record comes after the critical one, and both reach the file:
    // terminate_process runs the callback and the log still ends up whole.
    EXPECT_EQ(mine, (std::vector<std::string>{"CRITICAL last record before exit", "INFO keyboard quiesced"}));
}

// The keyboard's wait comes first and the flush after it: text still buffered when the process
// decides to end is written out only once the wait is over, together with what the wait wrote.
TEST(ProcessExit, TheKeyboardWaitComesBeforeTheFlush) {
    // A subfolder of its own gives this child a separate log file and standard output file, apart
    // from the previous test's log.
    const fs::path data = exit_test_folder() / "order";
    const fs::path out = data / "standard output";
    const fs::path file = data / "logs" / "nudgewell.log";
    EXPECT_EXIT(
        {
            config::init(data);
            setup_logging(true);
            // Standard output into a file with a buffer of its own: nothing reaches the file
            // before a flush.
            if (!std::freopen(out.string().c_str(), "w", stdout)) std::_Exit(90);
            std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
            std::fputs("buffered before the exit\n", stdout);
            set_exit_quiesce([out] {
                // A non-empty output file here would mean standard output was flushed before the
                // callback ran.
                const bool flushed = file_size_or_zero(out) > 0;
                // Whichever message is chosen is what the parent reads back and checks, so the
                // message records the order seen.
                get_logger("exit_check")->info(flushed ? "flushed before the keyboard wait" : "still buffered during the keyboard wait");
            });
            terminate_process(5);
        },
        ::testing::ExitedWithCode(5), "");

    std::vector<std::string> mine;
    for (const auto& l : parse_log(read_bytes(file))) {
        if (l.name == "exit_check") mine.push_back(l.message);
    }
    EXPECT_EQ(mine, std::vector<std::string>{"still buffered during the keyboard wait"});
    const std::string written = read_bytes(out);
    // rfind with position 0 tests for a prefix: the buffered line must be first in the output.
    EXPECT_EQ(written.rfind(with_system_line_ends("buffered before the exit\n"), 0), 0u) << written;
    // The console copy of the record logged during the wait also reaches the redirected standard
    // output, after the buffered line.
    EXPECT_NE(written.find("still buffered during the keyboard wait"), std::string::npos) << written;
}

// An end that quiesces the keyboard before it shows anything (a fatal error's) still leaves through
// terminate_process: the keyboard, whose quiesce keeps its lock for good, is not quiesced again by
// the thread that already holds that lock.
TEST(ProcessExit, AKeyboardQuiescedBeforeTheEndIsNotQuiescedAgain) {
    EXPECT_EXIT(
        {
            set_exit_quiesce([] {
                // The static counter lives across calls of the callback, so a second quiesce in
                // the same process is seen.
                static int runs = 0;
                if (++runs > 1) {
                    std::fputs("the keyboard was quiesced twice\n", stderr);
                    // Leaving with 9 instead of 6 makes ExitedWithCode(6) fail if
                    // terminate_process runs the callback a second time.
                    std::_Exit(9);
                }
            });
            quiesce_for_process_end();
            terminate_process(6);
        },
        ::testing::ExitedWithCode(6), "");
}

}  // namespace
