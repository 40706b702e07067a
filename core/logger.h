#pragma once
// Process-wide logging. Every source file takes its named logger with get_logger(); all loggers
// write into one shared sink, so the single switch in setup_logging() governs them all. Loggers
// obtained before setup_logging() work afterwards. Pass finished strings only (never a format
// string built from data): logger->info(std::string(...)).
#include <spdlog/logger.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// ANSI sequences of the coloured console tag. The names are lower case: ERROR is a macro of the
// Windows headers and DEBUG one of many debug builds.
struct LogColors {
    static constexpr const char* reset = "\x1b[0m";
    static constexpr const char* bold = "\x1b[1m";
    static constexpr const char* debug = "\x1b[36m";
    static constexpr const char* info = "\x1b[32m";
    static constexpr const char* warning = "\x1b[33m";
    static constexpr const char* error = "\x1b[31m";
    static constexpr const char* critical = "\x1b[35m";
};

// One log record as the formatters see it.
struct LogRecord {
    spdlog::level::level_enum level;
    std::chrono::system_clock::time_point time;
    std::string name;
    std::string message;
};

// The level's name as it appears in a line: DEBUG, INFO, WARNING, ERROR, CRITICAL; spdlog's
// trace level stands for a non-standard level.
std::string level_name(spdlog::level::level_enum level);

// "LEVEL YYYY-mm-dd HH:MM:SS - name - message" in local time (the file line, without line end).
std::string format_record(const LogRecord& record);

// The console line: the level name coloured and in brackets, then the same text.
class ColoredFormatter {
public:
    static std::string format(const LogRecord& record);
};

inline constexpr std::uintmax_t LOG_FILE_MAX_BYTES = 10485760;
inline constexpr int LOG_FILE_BACKUP_COUNT = 5;

// Returns the logger of that name; the first request creates it, later ones return the same.
std::shared_ptr<spdlog::logger> get_logger(const std::string& name);

// Off (nothing written anywhere) unless enable_debug; then a rotating file under the data
// folder's "logs" and coloured lines on standard output. max_bytes exists for tests.
void setup_logging(bool enable_debug = false, std::uintmax_t max_bytes = LOG_FILE_MAX_BYTES);

// Flushes every output of the logging set-up (used on the way out of the process).
void flush_logging();

// The log file's full path once setup_logging(true) has run; empty otherwise.
std::filesystem::path current_log_file();
