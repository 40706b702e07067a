#pragma once
// Hands work to the UI thread and keeps errors out of Qt's event loop.
#include <exception>
#include <functional>
#include <string>
#include <utility>

// Reports an error that escaped a function Qt or a queued posting called: written to standard
// error as "Exception in event handler: <what>" and logged at ERROR under "__main__". The window
// goes on.
void report_handler_error(const std::string& what);
// The text of the exception currently being handled (inside a catch block).
std::string current_exception_text();

// Wraps fn (called without arguments) so that no exception leaves it; an error is reported as
// above. The result also serves as a slot for a signal whose arguments it ignores.
template <class F>
auto guarded(F fn) {
    return [fn = std::move(fn)]() mutable {
        try {
            fn();
        } catch (...) {
            report_handler_error(current_exception_text());
        }
    };
}

// Queues fn (guarded) onto the UI thread from any thread; it runs once the event loop runs, after
// what this thread queued before. Never waits. Dropped when no application object exists.
void post_to_ui(std::function<void()> fn);
