#pragma once
// Captures what named loggers write while it lives: adds a recording sink to each logger and
// turns the logger fully on, then restores both. Attach before threads log and keep it alive
// until they are done.
#include <spdlog/logger.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

struct CapturedLine {
    spdlog::level::level_enum level;
    std::string logger;
    std::string message;
    std::thread::id thread{};  // the thread that logged it
};

class LogCapture {
public:
    explicit LogCapture(const std::vector<std::string>& logger_names);
    explicit LogCapture(const std::string& logger_name) : LogCapture(std::vector<std::string>{logger_name}) {}
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLine> lines() const;
    // The messages alone, in order.
    std::vector<std::string> messages() const;
    // Messages at exactly this level.
    std::vector<std::string> messages(spdlog::level::level_enum level) const;
    // Whether some message equals text.
    bool contains(const std::string& text) const;
    // How many messages equal text.
    std::size_t count(const std::string& text) const;
    void clear();

    class Sink;

private:
    std::shared_ptr<Sink> sink_;
    struct Attached {
        std::shared_ptr<spdlog::logger> logger;
        spdlog::level::level_enum level;
    };
    std::vector<Attached> attached_;
};

}  // namespace fakes
