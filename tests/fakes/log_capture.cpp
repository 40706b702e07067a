/*
 * Records what named loggers write through one shared sink: the constructor saves each logger's
 * level, adds the sink and turns the logger up to trace, and the destructor removes the sink and
 * puts the saved level back. Readers copy the stored lines under the sink's mutex and filter that
 * copy.
 */
#include "fakes/log_capture.h"

#include <algorithm>

#include <spdlog/sinks/sink.h>

#include "core/logger.h"

namespace fakes {

class LogCapture::Sink : public spdlog::sinks::sink {
public:
    void log(const spdlog::details::log_msg& msg) override {
        std::lock_guard<std::mutex> hold(mutex);
        // The message holds only views of its name and payload, so both are copied into owned
        // strings.
        lines.push_back({msg.level, std::string(msg.logger_name.data(), msg.logger_name.size()),
                         std::string(msg.payload.data(), msg.payload.size()), std::this_thread::get_id()});
    }
    // No formatting and no output: lines are stored raw, and any pattern set on the logger is
    // ignored here.
    void flush() override {}
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    mutable std::mutex mutex;
    std::vector<CapturedLine> lines;
};

LogCapture::LogCapture(const std::vector<std::string>& logger_names) : sink_(std::make_shared<Sink>()) {
    for (const auto& name : logger_names) {
        auto logger = get_logger(name);
        attached_.push_back({logger, logger->level()});
        logger->sinks().push_back(sink_);
        logger->set_level(spdlog::level::trace);
    }
}

LogCapture::~LogCapture() {
    for (auto& a : attached_) {
        auto& sinks = a.logger->sinks();
        // Cast to the base sink pointer so remove can compare it with the logger's stored entries.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), std::static_pointer_cast<spdlog::sinks::sink>(sink_)),
                    sinks.end());
        a.logger->set_level(a.level);
    }
}

std::vector<CapturedLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> hold(sink_->mutex);
    return sink_->lines;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> out;
    // Works on one snapshot from lines(), so lines logged meanwhile do not change a single result.
    for (const auto& l : lines()) out.push_back(l.message);
    return out;
}

std::vector<std::string> LogCapture::messages(spdlog::level::level_enum level) const {
    std::vector<std::string> out;
    for (const auto& l : lines())
        if (l.level == level) out.push_back(l.message);
    return out;
}

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

// Counts exact matches only; a message that merely contains text is not counted.
std::size_t LogCapture::count(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& l : lines())
        if (l.message == text) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> hold(sink_->mutex);
    sink_->lines.clear();
}

}  // namespace fakes
