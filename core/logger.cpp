/*
 * Implements the process-wide logging behind logger.h: every named logger writes into one shared
 * RootSink, whose outputs setup_logging() replaces. The registry keeps that sink, the loggers by
 * name, the on/off switch and the log file path behind one mutex, which get_logger() and
 * setup_logging() both take. When logging is on, the sink formats each record itself and hands it
 * to a rotating log file and to coloured standard output; when it is off, every logger is at level
 * off and the sink has no outputs.
 */
#include "core/logger.h"

#include <spdlog/details/os.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/line_endings.h"
#include "platform/system.h"

namespace fs = std::filesystem;

// Any level outside the five named ones, spdlog's trace and off included, is shown as "Level 5".
std::string level_name(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::debug: return "DEBUG";
        case spdlog::level::info: return "INFO";
        case spdlog::level::warn: return "WARNING";
        case spdlog::level::err: return "ERROR";
        case spdlog::level::critical: return "CRITICAL";
        default: return "Level 5";
    }
}

namespace {

// Levels without a colour of their own get the reset sequence, so their tag is uncoloured.
const char* level_color(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::debug: return LogColors::debug;
        case spdlog::level::info: return LogColors::info;
        case spdlog::level::warn: return LogColors::warning;
        case spdlog::level::err: return LogColors::error;
        case spdlog::level::critical: return LogColors::critical;
        default: return LogColors::reset;
    }
}

std::string format_with_level(const std::string& shown_level, const LogRecord& record) {
    std::time_t t = std::chrono::system_clock::to_time_t(record.time);
    std::tm tm = spdlog::details::os::localtime(t);
    // The stamp takes 19 characters plus its terminator, well inside 32.
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line;
    line.reserve(shown_level.size() + record.name.size() + record.message.size() + 32);
    line += shown_level;
    line += ' ';
    line += when;
    line += " - ";
    line += record.name;
    line += " - ";
    line += record.message;
    return line;
}

// Copies the logger name and payload out of spdlog's string views, so the record owns its text.
LogRecord to_record(const spdlog::details::log_msg& msg) {
    return LogRecord{msg.level, msg.time, std::string(msg.logger_name.data(), msg.logger_name.size()),
                     std::string(msg.payload.data(), msg.payload.size())};
}

// One output of the root sink. Called under the root sink's lock, one record at a time. A write
// that fails throws; the other outputs get the record all the same.
class Output {
public:
    virtual ~Output() = default;
    virtual void write(const LogRecord& record) = 0;
    virtual void flush() = 0;
    // Whether only the first failed write is reported, as one line on standard error, rather than
    // each one through the logger's error report (also on standard error).
    virtual bool reports_failure_once() const { return false; }
};

// Standard output, the level tag coloured whether or not it is a terminal; flushed per record.
class ConsoleOutput : public Output {
public:
    void write(const LogRecord& record) override {
        std::string line = ColoredFormatter::format(record);
        line += '\n';
        bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
        // fflush runs even after a short fwrite, and either failing fails the write; clearerr
        // resets stdout's error flag so the next record is tried afresh.
        written = std::fflush(stdout) == 0 && written;
        if (!written) {
            std::clearerr(stdout);
            throw spdlog::spdlog_ex("cannot write to standard output");
        }
    }
    void flush() override { std::fflush(stdout); }
};

// The log file, appended to and rotated by size: nudgewell.log, then .1 (newest) to .5 (oldest).
class RotatingFileOutput : public Output {
public:
    RotatingFileOutput(fs::path path, std::uintmax_t max_bytes, int backups)
        : path_(std::move(path)), max_bytes_(max_bytes), backups_(backups) {
        open();
    }

    void write(const LogRecord& record) override {
        // The line ending is converted before the size check, so size_ counts the bytes actually
        // written.
        std::string line = with_line_endings(format_record(record) + "\n");
        // Rotates before a line that would bring the file to max_bytes or past it, never on an
        // empty file, so a line longer than max_bytes is still written. With max_bytes 100, size
        // 90 and a 12-byte line, 102 >= 100 rotates and the line starts the new file; max_bytes 0
        // turns rotation off.
        if (max_bytes_ > 0 && size_ > 0 && size_ + line.size() >= max_bytes_) rotate();
        out_.write(line.data(), static_cast<std::streamsize>(line.size()));
        out_.flush();
        // On failure the stream's state is cleared so later records are tried again, and size_ is
        // not advanced.
        if (!out_) {
            out_.clear();
            throw spdlog::spdlog_ex("cannot write to the log file " + config::path_to_utf8(path_));
        }
        size_ += line.size();
    }
    void flush() override { out_.flush(); }
    bool reports_failure_once() const override { return true; }

private:
    void open() {
        // Binary append keeps the endings exactly as with_line_endings made them; size_ starts at
        // the size of any file already there, or 0 when it cannot be read.
        out_.open(path_, std::ios::binary | std::ios::app);
        if (!out_) throw std::runtime_error("cannot open the log file " + config::path_to_utf8(path_));
        std::error_code ec;
        auto size = fs::file_size(path_, ec);
        size_ = ec ? 0 : size;
    }

    fs::path numbered(int n) const {
        fs::path p = path_;
        p += ".";
        p += std::to_string(n);
        return p;
    }

    void rotate() {
        out_.close();
        std::error_code ec;
        // Shifts backups from the oldest down so no rename lands on a file not yet moved: with 5
        // backups, .5 is removed, .4 becomes .5 and so on to .1 becoming .2, then the live file
        // becomes .1. ec is overwritten by each call, so only the last rename's outcome is
        // printed.
        fs::remove(numbered(backups_), ec);
        for (int n = backups_ - 1; n >= 1; --n) {
            if (fs::exists(numbered(n), ec)) fs::rename(numbered(n), numbered(n + 1), ec);
        }
        fs::rename(path_, numbered(1), ec);
        if (ec) std::fprintf(stderr, "Log rotation failed: %s\n", ec.message().c_str());
        open();
    }

    fs::path path_;
    std::uintmax_t max_bytes_;
    int backups_;
    std::ofstream out_;
    std::uintmax_t size_ = 0;
};

// The root of all loggers: every logger writes here, and logging set-up swaps the outputs.
// It formats by itself, so spdlog's pattern and formatter settings never reach it.
// Every output gets every record, whichever of them fails.
class RootSink : public spdlog::sinks::sink {
public:
    // Formats the record once and gives it to every output under the lock. For outputs that report
    // every failure, the first exception is rethrown after all outputs have run; an output that
    // reports once adds its message only on its first failure, and its later failures pass
    // silently.
    void log(const spdlog::details::log_msg& msg) override {
        std::exception_ptr failure;
        std::vector<std::string> first_failures;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // With logging off there are no outputs, and the record is not even built.
            if (outputs_.empty()) return;
            const LogRecord record = to_record(msg);
            for (Slot& slot : outputs_) {
                try {
                    slot.output->write(record);
                } catch (...) {
                    if (!slot.output->reports_failure_once()) {
                        if (!failure) failure = std::current_exception();
                    } else if (!slot.failure_reported) {
                        slot.failure_reported = true;
                        first_failures.push_back(text_of(std::current_exception()));
                    }
                }
            }
        }
        // Outside the lock: a standard error nobody reads holds only this thread.
        for (const std::string& text : first_failures) report(msg.time, text);
        // To the logger's own error report (standard error).
        if (failure) std::rethrow_exception(failure);
    }
    void flush() override {
        std::lock_guard<std::mutex> guard(mutex_);
        for (Slot& slot : outputs_) slot.output->flush();
    }
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    void set_outputs(std::vector<std::unique_ptr<Output>> outputs) {
        std::lock_guard<std::mutex> guard(mutex_);
        outputs_.clear();
        // Each new slot starts with its failure flag cleared, so it reports its own first failure.
        for (auto& output : outputs) outputs_.push_back(Slot{std::move(output), false});
    }

private:
    struct Slot {
        std::unique_ptr<Output> output;
        bool failure_reported;
    };

    // Rethrowing is the way to reach the message inside an exception_ptr.
    static std::string text_of(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "a log output failed";
        }
    }

    // An output's first failure, as one line on standard error in the file's layout; the record
    // it failed on is dropped from that output.
    static void report(std::chrono::system_clock::time_point time, const std::string& what) {
        // Laid out by format_record, without colour, under the name "logger" at error level.
        const LogRecord note{spdlog::level::err, time, "logger", what + "; its later failures are not reported"};
        const std::string line = format_record(note) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        // Clears stderr's error flag so one failed report does not mark the stream for later ones.
        std::clearerr(stderr);
    }

    std::mutex mutex_;
    std::vector<Slot> outputs_;
};

struct Registry {
    std::mutex mutex;
    // The one sink every logger is built on.
    std::shared_ptr<RootSink> root = std::make_shared<RootSink>();
    std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
    bool enabled = false;
    fs::path log_file;
};

// Created on first use and never destroyed: threads may log until the process ends.
Registry& registry() {
    static Registry* r = [] {
        auto* reg = new Registry();
        // A stray spdlog::info() must write nothing.
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>()));
        return reg;
    }();
    return *r;
}

void apply_level(spdlog::logger& logger, bool enabled) {
    // Enabled loggers pass every level; flushing on trace, the lowest, flushes after each record.
    logger.set_level(enabled ? spdlog::level::trace : spdlog::level::off);
    logger.flush_on(spdlog::level::trace);
}

}  // namespace

std::string format_record(const LogRecord& record) {
    return format_with_level(level_name(record.level), record);
}

std::string ColoredFormatter::format(const LogRecord& record) {
    std::string tag = std::string(level_color(record.level)) + "[" + level_name(record.level) + "]" +
                      LogColors::reset;
    return format_with_level(tag, record);
}

std::shared_ptr<spdlog::logger> get_logger(const std::string& name) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    auto it = reg.loggers.find(name);
    if (it != reg.loggers.end()) return it->second;
    // The new logger takes the current switch; setup_logging() later re-levels it with the others.
    auto logger = std::make_shared<spdlog::logger>(name, reg.root);
    apply_level(*logger, reg.enabled);
    reg.loggers.emplace(name, logger);
    return logger;
}

void setup_logging(bool enable_debug, std::uintmax_t max_bytes) {
    Registry& reg = registry();
    // Emptying the outputs destroys them, which closes the log file.
    if (!enable_debug) {
        std::lock_guard<std::mutex> guard(reg.mutex);
        reg.enabled = false;
        reg.log_file.clear();
        reg.root->set_outputs({});
        for (auto& [name, logger] : reg.loggers) apply_level(*logger, false);
        return;
    }

    // APP_DATA_DIR() throws when config::init() has not run, before anything here has changed.
    fs::path log_dir = config::APP_DATA_DIR() / "logs";
    fs::create_directories(log_dir);
    fs::path log_file = log_dir / "nudgewell.log";

    std::vector<std::unique_ptr<Output>> outputs;
    // The file output opens its file in its constructor, so a file that cannot be opened throws
    // here and the previous outputs stay in place.
    outputs.push_back(std::make_unique<RotatingFileOutput>(log_file, max_bytes, LOG_FILE_BACKUP_COUNT));
    outputs.push_back(std::make_unique<ConsoleOutput>());
    {
        std::lock_guard<std::mutex> guard(reg.mutex);
        reg.root->set_outputs(std::move(outputs));
        reg.enabled = true;
        reg.log_file = log_file;
        for (auto& [name, logger] : reg.loggers) apply_level(*logger, true);
    }

    // Taken after the block ends: get_logger() locks reg.mutex, a plain std::mutex, and calling it
    // inside the block would deadlock.
    auto log = get_logger("logger");
    log->info(std::string(config::DISPLAY_APP_NAME) + " DEBUG LOGGING ENABLED");
    log->info("Log file: " + config::path_to_utf8(log_file));
    log->info(std::string(60, '='));
}

// The sink's outputs flush first, then the C streams that ConsoleOutput and the failure reports
// write to.
void flush_logging() {
    registry().root->flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

fs::path current_log_file() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    // Returns a copy, read under the lock that setup_logging() writes it under.
    return reg.log_file;
}
