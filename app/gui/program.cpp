// The program's run from the command line to its end (glidestone's main).
#include "app/gui/program.h"

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define NW_HAVE_DEMANGLE 1
#endif

#include "app/command_line.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "engine/automation_engine.h"
#include "platform/end_requests.h"
#include "platform/process_start.h"
#include "platform/program_output.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "ui/theme.h"

namespace {

std::shared_ptr<spdlog::logger> logger() { return get_logger("__main__"); }

std::string type_name(const std::type_info& type) {
#ifdef NW_HAVE_DEMANGLE
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    return name;
#else
    return type.name();
#endif
}

void append_nested(const std::exception& e, std::string& details) {
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        details += "\nCaused by: " + type_name(typeid(inner)) + ": " + inner.what();
        append_nested(inner, details);
    } catch (...) {
        details += "\nCaused by: an exception of unknown type";
    }
}

// What C++ can offer in place of a traceback, for the lines after the error's text: the error's
// type and the errors nested in it.
std::string describe(const std::exception& e) {
    std::string details = "Exception type: " + type_name(typeid(e));
    append_nested(e, details);
    return details;
}

// How the controller's dependencies show an error that ends the program, once they are built;
// until then the platform's way. Kept for good.
std::atomic<const std::function<void(const std::string&)>*> g_show_fatal_error{nullptr};

// The text of an error that ends the process with status 1: on standard error and, where a
// program started from the desktop has no console to show it (Windows), in a message box too;
// returns once that is closed, and the caller ends the process.
void report_fatal(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (const auto* show = g_show_fatal_error.load(); show && *show) {
        (*show)(text);
    } else {
        platform::show_fatal_error(text);
    }
}

// The controller once it is built; read by the thread that answers a request to end.
std::atomic<VarnelApp*> g_app{nullptr};

// The simulation comes to a stop before anything is shown or written that may wait on someone (a
// message box, a full console pipe): the keys go up first and every borrowed key code is put
// back, then the workers and the hotkeys are stopped, as in the emergency stop.
void stop_the_simulation() {
    quiesce_for_process_end();
    if (VarnelApp* app = g_app.load()) app->stop_for_end_request();
}

// An error that ended start-up or the run: the simulation is stopped, since showing the error
// waits for the user; then the error is logged at ERROR (visible only with --debug) and reported,
// and the process ends with status 1.
[[noreturn]] void fail(const std::string& text, const std::string& details) {
    stop_the_simulation();
    std::string message = "Unhandled exception in main: " + text;
    if (!details.empty()) message += "\n" + details;
    try {
        logger()->error(message);
    } catch (...) {
    }
    report_fatal(message);
    terminate_process(1);
}

QtMessageHandler previous_message_handler = nullptr;

// Qt ends the process on a fatal message (for example when its platform plugin cannot start);
// that is the program's own error path instead. Other messages keep Qt's handling.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) fail(text.toStdString(), "");
    if (previous_message_handler) {
        previous_message_handler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

void write_banner(bool debug) {
    const std::string rule(60, '=');
    auto log = logger();
    log->info(rule);
    log->info("Nudgewell application starting");
    log->info("Platform: " + platform::system_name() + " " + platform::system_release());
    log->info(std::string("Debug mode: ") + (debug ? "enabled" : "disabled"));
    log->info(rule);
}

// A request from outside to end the process (a signal; on Windows the close of the console the
// program joined): first the keyboard finishes its key group and puts back every key code it
// borrowed, before anything that may wait on an outside reader (a full console pipe, the log
// file) and is cut short by the request's bound; then the simulation stops and the hotkeys go as
// in the emergency stop, the logs are flushed, and the request itself ends the process. The
// window is left to go with the process: closing it would end the event loop, whose own end
// (status 0) would race the request's.
void end_on_request(const char* name) {
    quiesce_for_process_end();
    try {
        logger()->warn(std::string(name) + " received - stopping automation and ending the process");
    } catch (...) {
    }
    if (VarnelApp* app = g_app.load()) app->stop_for_end_request();
    try {
        flush_logging();
    } catch (...) {
        std::fflush(stdout);
        std::fflush(stderr);
    }
}

}  // namespace

int run_program(int argc, char** argv, const std::function<AppDeps()>& deps) {
    // Before anything opens a window-system connection.
    platform::prepare_process_start();
    // Started from a console, the help, usage errors and console lines are read there; what is
    // still missing then goes to the null device.
    platform::attach_parent_console();
    platform::bind_missing_standard_streams();

    // The data folder exists even when the command line turns out to be wrong.
    try {
        config::init();
    } catch (const std::exception& e) {
        report_fatal(std::string("glidestone: cannot create the data folder: ") + e.what());
        return 1;
    }

    const std::string prog = command_line::program_name(argc > 0 && argv[0] ? argv[0] : "");
    const command_line::Parsed parsed = command_line::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (parsed.kind == command_line::Parsed::Kind::Help) {
        std::fputs(command_line::help_text(prog).c_str(), stdout);
        return 0;
    }
    if (parsed.kind == command_line::Parsed::Kind::Error) {
        std::fputs(command_line::error_text(prog, parsed.message).c_str(), stderr);
        return 2;
    }

    try {
        setup_logging(parsed.debug);
    } catch (const std::exception& e) {
        report_fatal(std::string("glidestone: cannot set up logging: ") + e.what());
        return 1;
    }
    // From here on the process ends only through terminate_process, which first lets the
    // keyboard finish its current key group, or by a request to end after the same preparation.
    engine::install_exit_quiesce();
    write_banner(parsed.debug);

    // Before the toolkit starts, which would end the process with a message of its own.
    if (const auto unavailable = platform::window_system_unavailable()) {
        try {
            logger()->error(*unavailable);
        } catch (...) {
        }
        report_fatal(prog + ": " + *unavailable);
        terminate_process(1);
    }
    // Before any other thread starts.
    platform::on_end_request(end_on_request);

    previous_message_handler = qInstallMessageHandler(on_qt_message);
    try {
        // Qt sees only the program's name: the user's arguments were read above, and Qt must
        // neither take nor act on any of them. The application object is never destroyed.
        static int qt_argc = 1;
        static char fallback_name[] = "glidestone";
        static char* qt_argv[] = {argc > 0 && argv[0] ? argv[0] : fallback_name, nullptr};
        new QApplication(qt_argc, qt_argv);
        ui::initialise_ui_components();

        AppDeps app_deps = deps();
        g_show_fatal_error.store(new std::function<void(const std::string&)>(app_deps.show_fatal_error));
        auto* app = new VarnelApp(std::move(app_deps));  // lives until the process ends
        g_app.store(app);
        app->run();
    } catch (const std::exception& e) {
        fail(e.what(), describe(e));
    } catch (...) {
        fail("unknown error", "");
    }
    terminate_process(0);
}
