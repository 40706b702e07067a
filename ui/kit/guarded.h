#pragma once
// Keeps errors out of Qt's event loop: every entry point that Qt calls for a user action (a click,
// a slide, a queued posting) runs its body through guarded().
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
// above and the rest of fn is skipped. The result also serves as a slot for a signal whose
// arguments it ignores.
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
