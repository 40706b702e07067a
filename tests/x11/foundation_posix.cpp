// Foundation behaviour that needs real POSIX processes: child programs run with a deadline, the
// theme read through a program on PATH, logging switched off in a fresh process, the flush on the
// way out, a console that cannot be written, a save killed at random moments, saves through
// symbolic links and of files with their own permissions, and the signals that ask the process to
// end.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "core/storage_manager.h"
#include "fakes/log_capture.h"
#include "fakes/recording_files.h"
#include "platform/end_requests.h"
#include "platform/files.h"
#include "platform/process_start.h"
#include "platform/run_command.h"
#include "platform/system.h"
#include "unit/foundation_support.h"

namespace {

using namespace nwtest;
using std::chrono::milliseconds;
using nlohmann::ordered_json;
namespace sm = storage_manager;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

bool no_child_left() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

struct Child {
    int status = -1;
    std::string out, err;
};

// Runs body in a forked child with its standard output and error on pipes; the body ends the
// child itself (terminate_process) or it exits with 0.
Child run_in_child(const std::function<void()>& body, const char* stdout_file = nullptr) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (stdout_file) {
            int fd = open(stdout_file, O_WRONLY);
            dup2(fd, 1);
        } else {
            dup2(out[1], 1);
        }
        dup2(err[1], 2);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        try {
            body();
        } catch (...) {
            _exit(99);
        }
        _exit(0);
    }
    close(out[1]);
    close(err[1]);
    Child result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0 && poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    waitpid(pid, &result.status, 0);
    return result;
}

// ---------------------------------------------------------------- child programs

TEST(RunCommand, RealProcesses) {
    struct Row {
        const char* what;
        std::vector<std::string> argv;
        std::optional<milliseconds> timeout;
        bool started, timed_out;
        int exit_code;
        std::string out, err;
        double min_seconds, max_seconds;
    };
    const std::string a(300000, 'a'), b(200000, 'b');
    const std::vector<Row> rows = {
        // A command that ends by itself returns long before its time-out, which only a hang
        // reaches; one that does not end returns at its time-out, long before it would end.
        {"output", {"echo", "hello world"}, milliseconds(60000), true, false, 0, "hello world\n", "", 0, 30},
        {"exit status and both streams",
         {"sh", "-c", "echo out; echo err >&2; exit 3"}, milliseconds(60000), true, false, 3, "out\n", "err\n", 0, 30},
        {"missing program", {"nudgewell-no-such-program"}, milliseconds(60000), false, false, -1, "", "", 0, 30},
        {"time-out", {"sleep", "120"}, milliseconds(2000), true, true, -1, "", "", 1.9, 30},
        {"grandchild keeps the pipe open",
         {"sh", "-c", "sleep 60 & echo Dark"}, milliseconds(60000), true, false, 0, "Dark\n", "", 0, 30},
        {"killed by a signal", {"sh", "-c", "kill -9 $$"}, milliseconds(60000), true, false, -1, "", "", 0, 30},
        {"more output than a pipe holds",
         {"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' a; head -c 200000 /dev/zero | tr '\\0' b >&2"},
         milliseconds(60000), true, false, 0, a, b, 0, 30},
        {"no time-out waits", {"sh", "-c", "sleep 0.3; exit 4"}, std::nullopt, true, false, 4, "", "", 0.29, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int fds_before = open_descriptors();
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run_command(row.argv, row.timeout, true);
        const double took = seconds_since(start);
        EXPECT_EQ(r.started, row.started);
        EXPECT_EQ(r.timed_out, row.timed_out);
        EXPECT_EQ(r.exit_code, row.exit_code);
        EXPECT_EQ(r.out.size(), row.out.size());
        EXPECT_TRUE(r.out == row.out) << r.out.substr(0, 200);
        EXPECT_TRUE(r.err == row.err) << r.err.substr(0, 200);
        EXPECT_GE(took, row.min_seconds);
        EXPECT_LT(took, row.max_seconds);
        EXPECT_TRUE(no_child_left()) << "a child was left unreaped";
        EXPECT_EQ(open_descriptors(), fds_before) << "descriptors leaked";
    }
}

TEST(RunCommand, WithoutCaptureTheOutputGoesNowhere) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const RunResult r = run_command({"sh", "-c", "echo leaked; echo leaked >&2; exit 5"}, std::nullopt, false);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(out.find("leaked"), std::string::npos);
    EXPECT_EQ(err.find("leaked"), std::string::npos);
    EXPECT_TRUE(no_child_left());
}

// The production path on macOS, with a stand-in `defaults` as the only program on PATH.
TEST(SystemTheme, DarwinRunsDefaultsFromPath) {
    TempDir bin{"bin"};
    const std::string argv_file = (bin.path / "argv").string();
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    set_env("PATH", bin.path.string());
    struct Row {
        const char* body;  // nullptr: no such program
        const char* expected;
        double max_seconds;
    };
    const std::vector<Row> rows = {
        {"echo Dark", "dark", 1.5},     {"echo Light", "light", 1.5},     {"exit 1", "light", 1.5},
        {"echo Dark; exit 1", "light", 1.5}, {"/bin/sleep 60", "dark", 30}, {nullptr, "dark", 1.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body ? row.body : "no program");
        fs::remove(bin.path / "defaults");
        fs::remove(argv_file);
        if (row.body) {
            write_bytes(bin.path / "defaults",
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argv_file + "'\n" + row.body + "\n");
            chmod((bin.path / "defaults").c_str(), 0755);
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(config::detect_system_theme("Darwin", run_command, platform::read_current_user_dword), row.expected);
        EXPECT_LT(seconds_since(start), row.max_seconds);
        if (row.body) {
            EXPECT_EQ(read_bytes(argv_file), "read\n-g\nAppleInterfaceStyle\n");
        }
    }
    set_env("PATH", old_path);
}

// ---------------------------------------------------------------- logging in a process of its own

TEST(LoggingProcess, WithoutDebugNothingIsWrittenAnywhere) {
    TempDir dir{"quiet"};
    fs::create_directories(dir.path / "used" / "logs");
    write_bytes(dir.path / "used" / "logs" / "nudgewell.log", "an old line\n");
    struct Row {
        const char* what;
        fs::path data;
        bool set_up;
    };
    const std::vector<Row> rows = {
        {"logging switched off", dir.path / "fresh", true},
        {"logging switched off, old log present", dir.path / "used", true},
        {"logging never set up", dir.path / "never", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Child child = run_in_child([&] {
            config::init(row.data);
            if (row.set_up) setup_logging(false);
            for (const char* name : {"__main__", "automation_engine", "storage_manager", "logger"}) {
                auto lg = get_logger(name);
                lg->debug("d");
                lg->info("i");
                lg->warn("w");
                lg->error("e");
                lg->critical("c");
            }
            terminate_process(0);
        });
        EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
        EXPECT_EQ(child.out, "");
        EXPECT_EQ(child.err, "");
    }
    EXPECT_FALSE(fs::exists(dir.path / "fresh" / "logs"));
    EXPECT_FALSE(fs::exists(dir.path / "never" / "logs"));
    EXPECT_EQ(read_bytes(dir.path / "used" / "logs" / "nudgewell.log"), "an old line\n");
}

TEST(LoggingProcess, ExitFlushesTheLogAndStandardOutput) {
    TempDir dir{"exit-flush"};
    const Child child = run_in_child([&] {
        config::init(dir.path);
        setup_logging(true);
        get_logger("exit_check")->info("last words");
        std::fputs("tail without a line end", stdout);
        terminate_process(3);
    });
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 3);
    const auto console = split_lines(child.out);
    ASSERT_EQ(console.size(), 5u) << child.out;
    EXPECT_TRUE(std::regex_match(console[3], std::regex("^\x1b\\[32m\\[INFO\\]\x1b\\[0m [-0-9]+ [:0-9]+ - exit_check - last words$")))
        << console[3];
    EXPECT_EQ(console[4], "tail without a line end");
    const auto lines = parse_log(read_bytes(dir.path / "logs" / "nudgewell.log"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].name, "exit_check");
    EXPECT_EQ(lines[3].message, "last words");
}

// A console that cannot be written loses only the console line: the report goes to standard
// error, the file keeps every record and the program goes on.
TEST(LoggingProcess, ConsoleThatCannotBeWrittenDoesNotStopTheProgram) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    TempDir dir{"full"};
    const Child child = run_in_child(
        [&] {
            config::init(dir.path);
            setup_logging(true);
            get_logger("full_check")->info("first record");
            get_logger("full_check")->info("second record");
            terminate_process(0);
        },
        "/dev/full");
    ASSERT_TRUE(WIFEXITED(child.status)) << "status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    EXPECT_NE(child.err, "");
    std::vector<std::string> mine;
    for (const auto& l : parse_log(read_bytes(dir.path / "logs" / "nudgewell.log"))) {
        if (l.name == "full_check") mine.push_back(l.message);
    }
    EXPECT_EQ(mine, (std::vector<std::string>{"first record", "second record"}));
}

// A log file that cannot be written (a full disk) loses only the file's lines: the console keeps
// every record on standard output, the file's failure is reported once, on standard error (where
// it shows also when standard output goes nowhere), and the program goes on.
TEST(LoggingProcess, LogFileThatCannotBeWrittenKeepsTheConsoleLines) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    TempDir dir{"full-file"};
    fs::create_directories(dir.path / "logs");
    fs::create_symlink("/dev/full", dir.path / "logs" / "nudgewell.log");
    const Child child = run_in_child([&] {
        config::init(dir.path);
        setup_logging(true);
        for (const char* message : {"first record", "second record", "third record"}) {
            get_logger("full_check")->info(message);
        }
        terminate_process(0);
    });
    ASSERT_TRUE(WIFEXITED(child.status)) << "status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    std::vector<std::string> mine;
    for (const auto& line : split_lines(child.out)) {
        const std::size_t at = line.find(" - full_check - ");
        if (at != std::string::npos) mine.push_back(line.substr(at + 16));
    }
    EXPECT_EQ(mine, (std::vector<std::string>{"first record", "second record", "third record"})) << child.out;
    EXPECT_EQ(child.out.find("cannot write to the log file"), std::string::npos) << child.out;
    const auto errors = split_lines(child.err);
    ASSERT_EQ(errors.size(), 1u) << child.err;
    EXPECT_TRUE(std::regex_match(errors[0], std::regex("^ERROR [-0-9]+ [:0-9]+ - logger - cannot write to the log "
                                                       "file .*nudgewell\\.log; its later failures are not "
                                                       "reported$")))
        << errors[0];
}

// A console whose reader has gone (glidestone --debug | head -1): after the process start's
// preparation a console line fails like any other failed write; the process goes on, the file
// keeps every record, and the exit is the program's own.
TEST(LoggingProcess, ConsoleWhoseReaderHasGoneDoesNotEndTheProcess) {
    TempDir dir{"pipe"};
    const Child child = run_in_child([&] {
        platform::prepare_process_start();
        int reader_gone[2];
        if (pipe(reader_gone) != 0) _exit(90);
        close(reader_gone[0]);
        dup2(reader_gone[1], 1);
        config::init(dir.path);
        setup_logging(true);
        get_logger("pipe_check")->info("first record");
        get_logger("pipe_check")->info("second record");
        terminate_process(4);
    });
    ASSERT_TRUE(WIFEXITED(child.status)) << (WIFSIGNALED(child.status) ? "ended by signal " : "status ")
                                         << (WIFSIGNALED(child.status) ? WTERMSIG(child.status) : child.status);
    EXPECT_EQ(WEXITSTATUS(child.status), 4);
    EXPECT_NE(child.err.find("cannot write to standard output"), std::string::npos) << child.err;
    std::vector<std::string> mine;
    for (const auto& l : parse_log(read_bytes(dir.path / "logs" / "nudgewell.log"))) {
        if (l.name == "pipe_check") mine.push_back(l.message);
    }
    EXPECT_EQ(mine, (std::vector<std::string>{"first record", "second record"}));
}

// The program ignores SIGPIPE for its own writes; a program it starts has the default back.
TEST(RunCommand, StartedProgramsDoNotInheritTheIgnoredBrokenPipeSignal) {
    const Child child = run_in_child([] {
        platform::prepare_process_start();
        const RunResult r = run_command({"cat", "/proc/self/status"}, milliseconds(5000), true);
        std::printf("%s", r.out.c_str());
        std::fflush(stdout);
    });
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(child.out, m, std::regex("SigIgn:\\s*([0-9a-fA-F]+)"))) << child.out;
    const unsigned long long ignored = std::stoull(m[1], nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "the started program ignores SIGPIPE: " << m[1];
}

// ---------------------------------------------------------------- requests to end

// One line from fd, or what came before the bound ran out (only a hang takes that long).
std::string read_line(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line + " (no end of line)";
}

// The descriptors open in this process, other than the one that lists them.
std::set<int> descriptors() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return fds;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(dir)) fds.insert(fd);
    }
    closedir(dir);
    return fds;
}

// SIGTERM, SIGINT and SIGHUP run the orderly end on a thread of its own, not in the signal
// handler, and the process then ends by that signal; a second signal while the orderly end runs
// changes nothing, and a signal ignored when the process started stays ignored. An orderly end
// that never returns (it waits on something outside the process) is cut short by the bound: the
// process ends by the signal all the same. What the watching opens, a program the process starts
// does not inherit (close-on-exec). The children start with the three signals at their default
// action, whatever the test itself was started with (nohup, a background job).
TEST(EndRequests, EachSignalRunsTheOrderlyEndOnItsOwnThreadThenEndsTheProcessByThatSignal) {
    struct Row {
        const char* what;
        int ignored_at_start;  // 0: none
        std::vector<int> sent_first;
        int ending;
        const char* name;
        int sent_during;
        bool orderly_end_returns;
    };
    const Row rows[] = {
        {"SIGTERM", 0, {}, SIGTERM, "SIGTERM", SIGINT, true},
        {"SIGINT", 0, {}, SIGINT, "SIGINT", SIGTERM, true},
        {"SIGHUP", 0, {}, SIGHUP, "SIGHUP", SIGINT, true},
        {"SIGHUP ignored at start (nohup)", SIGHUP, {SIGHUP}, SIGTERM, "SIGTERM", SIGHUP, true},
        {"SIGTERM, the orderly end never returns", 0, {}, SIGTERM, "SIGTERM", SIGINT, false},
        {"SIGINT, the orderly end never returns", 0, {}, SIGINT, "SIGINT", SIGHUP, false},
        {"SIGHUP, the orderly end never returns", 0, {}, SIGHUP, "SIGHUP", SIGTERM, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int report[2], go[2];
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(go), 0);
        fflush(stdout);
        fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            close(go[1]);
            for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
            if (row.ignored_at_start != 0) signal(row.ignored_at_start, SIG_IGN);
            const pthread_t main_thread = pthread_self();
            const int out = report[1], in = go[0];
            const std::set<int> before = descriptors();
            // An orderly end that returns is given all the time a busy machine may need; one
            // that never returns meets the bound of the program.
            platform::on_end_request(
                [main_thread, out, in](const char* name) {
                    const std::string begin = std::string("begin ") + name +
                                              (pthread_equal(pthread_self(), main_thread) ? " on the main thread\n" : "\n");
                    if (write(out, begin.data(), begin.size()) < 0) _exit(91);
                    char c = 0;
                    if (read(in, &c, 1) != 1) _exit(92);
                    if (write(out, "end\n", 4) < 0) _exit(93);
                },
                row.orderly_end_returns ? std::chrono::milliseconds(600000) : platform::END_REQUEST_BOUND);
            // The watching thread may still be starting, and the runtime may hold a file open
            // for a moment while it does (under a sanitizer, on a busy machine): an inheritable
            // descriptor counts only while it stays, and the requests' own are kept for good.
            int opened = 0, inherited = 0;
            std::string names;
            for (int tries = 0; tries < 100; ++tries) {
                opened = inherited = 0;
                names.clear();
                for (int fd : descriptors()) {
                    if (before.count(fd) != 0) continue;
                    ++opened;
                    if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) continue;
                    ++inherited;
                    char target[256] = {};
                    const std::string link = "/proc/self/fd/" + std::to_string(fd);
                    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
                    names += " " + std::to_string(fd) + "=" + (n > 0 ? std::string(target, n) : "?");
                }
                if (inherited == 0) break;
                usleep(100000);
            }
            const std::string ready = "ready, opened " + std::to_string(opened) + ", inherited " +
                                      std::to_string(inherited) + names + "\n";
            if (write(out, ready.data(), ready.size()) < 0) _exit(94);
            for (int i = 0; i < 600; ++i) usleep(100000);  // only a hang gets past this
            _exit(3);
        }
        close(report[1]);
        close(go[0]);
        const std::string ready = read_line(report[0]);
        int opened = -1, inherited = -1;
        ASSERT_EQ(std::sscanf(ready.c_str(), "ready, opened %d, inherited %d", &opened, &inherited), 2) << ready;
        EXPECT_GT(opened, 0) << "the requests are watched through no descriptor";
        EXPECT_EQ(inherited, 0) << "descriptors that a started program inherits: " << ready;
        // What the child catches and ignores, as the system has it.
        const std::string proc_status = read_bytes("/proc/" + std::to_string(pid) + "/status");
        auto mask = [&proc_status](const char* field) {
            std::smatch m;
            const bool found = std::regex_search(proc_status, m, std::regex(std::string(field) + ":\\s*([0-9a-fA-F]+)"));
            return found ? std::stoull(m[1], nullptr, 16) : 0ull;
        };
        auto bit = [](int sig) { return 1ull << (sig - 1); };
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            const bool ignored = sig == row.ignored_at_start;
            EXPECT_EQ((mask("SigCgt") & bit(sig)) != 0, !ignored) << "caught: " << sig;
            EXPECT_EQ((mask("SigIgn") & bit(sig)) != 0, ignored) << "ignored: " << sig;
        }
        for (int sig : row.sent_first) kill(pid, sig);
        kill(pid, row.ending);
        EXPECT_EQ(read_line(report[0]), std::string("begin ") + row.name);
        kill(pid, row.sent_during);
        if (row.orderly_end_returns) {
            EXPECT_EQ(write(go[1], "g", 1), 1);
            EXPECT_EQ(read_line(report[0]), "end");
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the process did not end";
                break;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.ending)
            << (WIFSIGNALED(status) ? "ended by signal " : "exit status ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        close(report[0]);
        close(go[1]);
    }
}

// ---------------------------------------------------------------- preferences file

// A FIFO at the preferences path would block an ordinary read for ever and a link to /dev/zero
// would be read without end: both are refused like an unreadable file (an ERROR line, the
// defaults, never written over). Each runs in a child that an alarm ends should it hang.
TEST(PreferencesProcess, OnlyARegularFileIsRead) {
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> unchanged;
    };
    const std::vector<Row> rows = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir{"special"};
        const fs::path prefs = dir.path / "preferences.json";
        row.make(prefs);
        const Child child = run_in_child([&] {
            alarm(30);
            config::init(dir.path);
            fakes::LogCapture capture("storage_manager");
            const ordered_json loaded = sm::load_preferences();
            bool save_refused = false;
            try {
                sm::save_preferences({{"theme", "light"}});
            } catch (const std::exception&) {
                save_refused = true;
            }
            std::printf("loaded %s\nsave refused %d\n", loaded.dump().c_str(), save_refused);
            for (const auto& line : capture.lines()) {
                std::printf("%s %s\n", line.level == spdlog::level::err ? "ERROR" : "OTHER", line.message.c_str());
            }
            std::fflush(stdout);
        });
        ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
            << "the child hung or failed: status " << child.status;
        const auto lines = split_lines(child.out);
        ASSERT_GE(lines.size(), 3u) << child.out;
        EXPECT_EQ(lines[0], "loaded {}");
        EXPECT_EQ(lines[1], "save refused 1");
        EXPECT_EQ(lines[2], "ERROR Failed to load preferences: " + prefs.string() +
                                " is not a regular file, returning empty dict");
        for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i].find("Preferences saved"), std::string::npos);
        EXPECT_TRUE(row.unchanged(prefs));
        EXPECT_FALSE(fs::exists(dir.path / "preferences.json.tmp"));
        EXPECT_FALSE(fs::exists(dir.path / "preferences.json.bad"));
    }
}

TEST(PreferencesProcess, KillDuringSaveLeavesTheOldOrTheNewRecord) {
    TempDir dir{"kill"};
    config::init(dir.path);
    ordered_json a, b;
    for (int i = 0; i < 200; ++i) {
        const std::string key = "key_" + std::to_string(i);
        a[key] = std::string(2000, 'a');
        b[key] = std::string(2000, 'b');
    }
    sm::save_preferences(a);
    const fs::path prefs = dir.path / "preferences.json";
    std::mt19937 rng(20260102);
    std::uniform_int_distribution<int> wait_ms(1, 20);
    int seen_a = 0, seen_b = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (;;) {
                sm::save_preferences(b);
                sm::save_preferences(a);
            }
        }
        std::this_thread::sleep_for(milliseconds(wait_ms(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const std::string text = read_bytes(prefs);
        ordered_json got;
        ASSERT_NO_THROW(got = ordered_json::parse(text)) << "round " << round << ": " << text.size() << " bytes";
        if (got == a) ++seen_a;
        else if (got == b) ++seen_b;
        else {
            FAIL() << "round " << round << ": a mixture of the two records";
        }
    }
    EXPECT_EQ(seen_a + seen_b, 100);
    // A temp file left by a killed save does not get in the way of the next one.
    sm::save_preferences(b);
    EXPECT_EQ(ordered_json::parse(read_bytes(prefs)), b);
    EXPECT_FALSE(fs::exists(dir.path / "preferences.json.tmp"));
}

// A socket at the path exists but cannot be opened (also for root): it reads as an empty record,
// and a save fails rather than replace what it could not read.
TEST(PreferencesProcess, PresentButUnreadableFileFailsTheSave) {
    TempDir dir{"sock"};
    config::init(dir.path);
    const fs::path prefs = dir.path / "preferences.json";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(prefs.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, prefs.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);

    fakes::LogCapture capture("storage_manager");
    EXPECT_EQ(sm::load_preferences(), ordered_json::object());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, spdlog::level::err);
    EXPECT_TRUE(std::regex_match(capture.lines()[0].message,
                                 std::regex("^Failed to load preferences: .+, returning empty dict$")))
        << capture.lines()[0].message;

    capture.clear();
    EXPECT_ANY_THROW(sm::save_preferences({{"theme", "light"}}));
    EXPECT_TRUE(fs::is_socket(prefs));
    for (const auto& message : capture.messages()) EXPECT_EQ(message.find("Preferences saved"), std::string::npos);
    close(fd);
}

// ---------------------------------------------------------------- links and permissions

// Puts a file layer in place for the storage while it lives.
class UsingFiles {
public:
    explicit UsingFiles(platform::FileSystem& files) { sm::use_file_system(&files); }
    ~UsingFiles() { sm::use_file_system(nullptr); }
    UsingFiles(const UsingFiles&) = delete;
    UsingFiles& operator=(const UsingFiles&) = delete;
};

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Every file or link under folder whose name ends in ".tmp".
std::vector<std::string> temporary_files(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().extension() == ".tmp") found.push_back(e.path().string());
    }
    return found;
}

// Who makes a save: whoever runs the test; a user who is not root (a test run as root hands the
// test's folder to the unprivileged user nobody and becomes that user in the child that saves);
// root (only a test run as root can show what root may do).
enum class Saver { Anyone, NotRoot, Root };

constexpr uid_t unprivileged_user = 65534;  // nobody

// What a save made in a child process showed: its error ("" none), the files the file layer
// created as replacements and the renames it made, in order, and whether a save was reported.
struct SaveReport {
    std::string error;
    std::vector<fs::path> created;
    std::vector<std::pair<fs::path, fs::path>> renamed;
    bool reported = false;
};

// Saves {"theme": "light"} in a forked child, as the saver says, and reads back its report.
SaveReport save_in_child(Saver saver, const fs::path& folder) {
    const bool become_unprivileged = saver == Saver::NotRoot && geteuid() == 0;
    const Child child = run_in_child([&] {
        alarm(30);
        if (become_unprivileged) {
            if (lchown(folder.c_str(), unprivileged_user, unprivileged_user) != 0) _exit(70);
            for (const auto& e : fs::recursive_directory_iterator(folder)) {
                if (lchown(e.path().c_str(), unprivileged_user, unprivileged_user) != 0) _exit(70);
            }
            if (setgroups(0, nullptr) != 0 || setgid(unprivileged_user) != 0 || setuid(unprivileged_user) != 0)
                _exit(71);
        }
        if (saver == Saver::NotRoot && (geteuid() == 0 || getegid() == 0)) _exit(72);
        fakes::RecordingFiles files(platform::system_file_system());
        UsingFiles use(files);
        fakes::LogCapture capture("storage_manager");
        std::string error;
        try {
            sm::save_preferences({{"theme", "light"}});
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::printf("report:error\t%s\n", error.c_str());
        for (const auto& path : files.created) std::printf("report:created\t%s\n", path.c_str());
        for (const auto& [from, to] : files.renamed) std::printf("report:renamed\t%s\t%s\n", from.c_str(), to.c_str());
        for (const auto& message : capture.messages()) {
            if (message.find("Preferences saved") != std::string::npos) std::printf("report:saved\t\n");
        }
        std::fflush(stdout);
    });
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << "the saving child failed: status " << child.status << "\n" << child.err;
    SaveReport report;
    for (const std::string& line : split_lines(child.out)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
        if (kind == "report:error") report.error = rest;
        else if (kind == "report:created") report.created.emplace_back(rest);
        else if (kind == "report:renamed") report.renamed.emplace_back(rest.substr(0, rest.find('\t')), rest.substr(rest.find('\t') + 1));
        else if (kind == "report:saved") report.reported = true;
    }
    return report;
}

// A save through what stands at the preferences path (data/preferences.json): a link to a file, a
// relative link to a link to a file, a link that names no file yet, a link that cannot be
// followed, a file of a given mode, something left at the temporary file's name. A save that
// works replaces the file at the end of the links (or makes it, in the folder the last link
// names), its temporary file made afresh beside that one, every link staying as it was and the
// file keeping its read, write and execute bits (the umask does not apply); a new file gets the
// mode of any new file, and the copy kept of a file that holds no record gets that file's bits. A
// file the saver may not write is not replaced. A save that fails leaves every file and link
// whole, leaves no temporary file and reports no save, and its error (the text of the handler's
// ERROR line) says why.
TEST(PreferencesLinks, ASaveGoesThroughLinksAndKeepsThePermissions) {
    const std::string prefs = "data/preferences.json";
    const std::string old_bytes = R"({"theme": "dark", "kept": 1})";
    const std::string new_bytes = "{\n  \"theme\": \"light\",\n  \"kept\": 1\n}";
    const std::string fresh_bytes = "{\n  \"theme\": \"light\"\n}";
    enum class Left { Nothing, ReadOnlyFile, LinkToAnotherFile };  // at the temporary file's name
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links = {};  // name -> target; "@/": the test folder
        std::string file = "";   // the file the record is in; "" none
        mode_t mode = 0;         // its mode before the save
        mode_t kept = 0;         // the mode of the file a save that works leaves
        std::string bytes = "";  // what the file holds; "" a record
        std::string made = "";   // the file a save makes where there was none; "" the preferences path
        Left left = Left::Nothing;
        Saver saver = Saver::Anyone;
        bool block = false;      // the file's folder cannot take a new file
        std::string error = "";  // "" the save works; else a part of its error
    };
    const std::vector<Row> rows = {
        {.what = "link to a file", .links = {{prefs, "@/kept/real.json"}}, .file = "kept/real.json", .mode = 0640,
         .kept = 0640},
        {.what = "relative link to a link to a file",
         .links = {{prefs, "next.json"}, {"data/next.json", "../kept/real.json"}},
         .file = "kept/real.json", .mode = 0644, .kept = 0644},
        {.what = "link to a read-only file, saved by root", .links = {{prefs, "@/kept/real.json"}},
         .file = "kept/real.json", .mode = 0444, .kept = 0444, .saver = Saver::Root},
        {.what = "link to a read-only file, saved by a user who may not write it",
         .links = {{prefs, "@/kept/real.json"}}, .file = "kept/real.json", .mode = 0444, .saver = Saver::NotRoot,
         .error = "cannot write @/kept/real.json: Permission denied"},
        {.what = "read-only file, saved by root", .file = prefs, .mode = 0444, .kept = 0444, .saver = Saver::Root},
        {.what = "read-only file, saved by a user who may not write it", .file = prefs, .mode = 0444,
         .saver = Saver::NotRoot, .error = "cannot write @/" + prefs + ": Permission denied"},
        {.what = "private file", .file = prefs, .mode = 0600, .kept = 0600},
        {.what = "group-writable file", .file = prefs, .mode = 0664, .kept = 0664},
        {.what = "file with execute bits and none for others", .file = prefs, .mode = 0750, .kept = 0750},
        {.what = "set-group-ID file: that bit is not carried over", .file = prefs, .mode = 02644, .kept = 0644},
        {.what = "private file that holds no record", .file = prefs, .mode = 0600, .kept = 0600,
         .bytes = "not json {"},
        {.what = "no file yet", .kept = 0644},
        {.what = "no file yet, a read-only temporary file left by a killed save", .kept = 0644,
         .left = Left::ReadOnlyFile, .saver = Saver::NotRoot},
        {.what = "a read-only temporary file left by a killed save", .file = prefs, .mode = 0644, .kept = 0644,
         .left = Left::ReadOnlyFile, .saver = Saver::NotRoot},
        {.what = "no file yet, a link planted at the temporary file's name", .kept = 0644,
         .left = Left::LinkToAnotherFile},
        {.what = "link that names no file yet", .links = {{prefs, "@/kept/missing.json"}}, .kept = 0644,
         .made = "kept/missing.json"},
        {.what = "relative link to a link that names no file yet",
         .links = {{prefs, "next.json"}, {"data/next.json", "../kept/missing.json"}}, .kept = 0644,
         .made = "kept/missing.json"},
        {.what = "link into a missing folder", .links = {{prefs, "@/gone/missing.json"}},
         .error = "cannot follow the link @/" + prefs + ": No such file or directory"},
        {.what = "link through a file", .links = {{prefs, "@/kept/real.json/preferences.json"}},
         .file = "kept/real.json", .mode = 0644, .error = "cannot follow the link @/" + prefs + ": Not a directory"},
        {.what = "link loop", .links = {{prefs, "loop.json"}, {"data/loop.json", "preferences.json"}},
         .error = "the preferences file cannot be read (cannot open @/" + prefs +
                  ": Too many levels of symbolic links)"},
        {.what = "link into a folder that cannot be written", .links = {{prefs, "@/kept/real.json"}},
         .file = "kept/real.json", .mode = 0644, .block = true, .error = "cannot open @/kept/real.json.tmp: "},
    };
    const std::string other_bytes = "another file";
    const bool root = geteuid() == 0;
    const mode_t old_umask = umask(022);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.saver == Saver::Root && !root) {
            // Only root may write a file without a write bit; an ordinary user cannot show that.
            std::printf("[   NOTE   ] row \"%s\" runs only as root; this run is not root\n", row.what);
            continue;
        }
        TempDir dir{"links"};
        auto at = [&](std::string text) {
            const std::string folder = dir.path.string();
            for (std::size_t i = text.find("@/"); i != std::string::npos; i = text.find("@/", i + folder.size()))
                text.replace(i, 1, folder);
            return text;
        };
        fs::create_directories(dir.path / "data");
        fs::create_directories(dir.path / "kept");
        config::init(dir.path / "data");
        for (const auto& [name, target] : row.links) fs::create_symlink(at(target), dir.path / name);
        const fs::path file = dir.path / (!row.file.empty() ? row.file : !row.made.empty() ? row.made : prefs);
        const std::string bytes = row.bytes.empty() ? old_bytes : row.bytes;
        if (!row.file.empty()) {
            write_bytes(file, bytes);
            ASSERT_EQ(chmod(file.c_str(), row.mode), 0);
            ASSERT_EQ(mode_of(file), row.mode);
        }
        fs::path tmp = file;
        tmp += ".tmp";
        const fs::path other = dir.path / "kept/other.json";
        if (row.left == Left::ReadOnlyFile) {
            write_bytes(tmp, "{\"theme\": \"da");
            ASSERT_EQ(chmod(tmp.c_str(), 0444), 0);
        } else if (row.left == Left::LinkToAnotherFile) {
            write_bytes(other, other_bytes);
            fs::create_symlink(other, tmp);
        }
        if (row.block) {
            // Root writes into any folder: for root a folder in the temporary file's place stops it.
            if (root) fs::create_directories(tmp / "blocker");
            else ASSERT_EQ(chmod(file.parent_path().c_str(), 0555), 0);
        }

        const SaveReport saved = save_in_child(row.saver, dir.path);

        if (row.block) {
            if (root) fs::remove_all(tmp);
            else chmod(file.parent_path().c_str(), 0755);
        }
        for (const auto& [name, target] : row.links) {
            EXPECT_TRUE(fs::is_symlink(dir.path / name)) << name;
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(dir.path / name, ec).string(), at(target)) << name;
        }
        if (row.links.empty()) {
            EXPECT_FALSE(fs::is_symlink(dir.path / prefs));
        }
        if (row.left == Left::LinkToAnotherFile) {
            EXPECT_EQ(read_bytes(other), other_bytes);
        }
        EXPECT_EQ(temporary_files(dir.path), std::vector<std::string>{});
        const fs::path bad = dir.path / (prefs + ".bad");
        EXPECT_EQ(saved.reported, row.error.empty());
        if (row.error.empty()) {
            EXPECT_EQ(saved.error, "");
            const bool holds_a_record = !row.file.empty() && row.bytes.empty();
            EXPECT_EQ(read_bytes(file), holds_a_record ? new_bytes : fresh_bytes);
            EXPECT_EQ(mode_of(file), row.kept);
            std::vector<fs::path> created{tmp};
            if (!row.bytes.empty()) {
                // The copy of what could not be loaded, made first, as private as the file was.
                created.insert(created.begin(), bad);
                EXPECT_EQ(read_bytes(bad), row.bytes);
                EXPECT_EQ(mode_of(bad), row.mode & 0777);
            } else {
                EXPECT_FALSE(fs::exists(bad));
            }
            EXPECT_EQ(saved.created, created);
            EXPECT_EQ(saved.renamed, (std::vector<std::pair<fs::path, fs::path>>{{tmp, file}}));
        } else {
            EXPECT_NE(saved.error.find(at(row.error)), std::string::npos) << saved.error;
            if (!row.file.empty()) {
                EXPECT_EQ(read_bytes(file), bytes);
                EXPECT_EQ(mode_of(file), row.mode);
            }
            // Nothing was renamed, and nothing written but the temporary file beside the file at the
            // end of the links, where its folder cannot take it.
            EXPECT_TRUE(saved.renamed.empty());
            EXPECT_EQ(saved.created, row.block ? std::vector<fs::path>{tmp} : std::vector<fs::path>{});
            EXPECT_FALSE(fs::exists(dir.path / "kept/missing.json"));
            EXPECT_FALSE(fs::exists(dir.path / "gone"));
            EXPECT_FALSE(fs::exists(bad));
        }
    }
    umask(old_umask);
}

}  // namespace
