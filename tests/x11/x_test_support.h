#pragma once
// What the X11 device and listener tests share: the test's own connection to the X server with a
// window of its own that collects its events, an X server of the test's own that it can take
// away, and DISPLAY pointed elsewhere for a while.
// gtest comes before Xlib, whose None and Bool macros clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace testx11 {

// A test on its own connection to the server DISPLAY names. Without a display the test fails.
class DisplayTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // Opens the connection; no display fails the test.
    void open_display() {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no X display (DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "")
                                     << ")";
    }

    // Creates window_ at x, y with the given size and selected events (StructureNotifyMask among
    // them), maps it raised and waits until it is mapped.
    void map_window(int x, int y, unsigned int width, unsigned int height, long events) {
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, width, height, 0,
                                      BlackPixel(display_, screen), WhitePixel(display_, screen));
        XSelectInput(display_, window_, events);
        XMapRaised(display_, window_);
        ASSERT_TRUE(wait_for([](const XEvent& e) { return e.type == MapNotify; })) << "window not mapped";
    }

    // Gives window_ the keyboard focus (FocusChangeMask selected) and waits until it has it.
    void focus_window() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        ASSERT_TRUE(wait_for([](const XEvent& e) { return e.type == FocusIn; })) << "window got no focus";
    }

    // Reads events until one satisfies done or the time runs out (by default a bound only a hang
    // reaches); each event goes to record() on the way.
    bool wait_for(const std::function<bool(const XEvent&)>& done, double seconds = 30.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                record(event);
                if (done(event)) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    // What the test collects from the events wait_for reads (keys, buttons).
    virtual void record(XEvent&) {}

    Display* display_ = nullptr;
    Window window_ = 0;
};

// An X server of the test's own (Xvfb), up and answering once ready() holds. The server picks a
// free display number itself (-displayfd, which takes no lock file), so tests running at the same
// time never meet on one. Ended with SIGTERM, so that it removes its socket, at the latest when
// the object goes.
class PrivateServer {
public:
    PrivateServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // -noreset: a server that resets when its last client leaves refuses the connection that
            // comes next for a moment.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ > 0) name_ = read_display_number(fds[0]);
        close(fds[0]);
        if (name_.empty()) return;
        if (Display* probe = XOpenDisplay(name_.c_str())) {
            XCloseDisplay(probe);
            ready_ = true;
        }
    }
    ~PrivateServer() { end(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool ready() const { return ready_; }
    // The display name, e.g. ":3"; empty when the server did not start.
    const std::string& name() const { return name_; }

    // Ends the server with SIGTERM and waits until it is gone: its connections drop as they do
    // when a server goes away, and it removes its socket. One that ignores the signal for 30 s is
    // killed, and what it leaves is removed.
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        bool gone = false;
        for (int i = 0; i < 3000 && !gone; ++i) {
            gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
            if (!gone) usleep(10000);
        }
        if (!gone) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            if (!name_.empty()) {
                unlink(("/tmp/.X" + name_.substr(1) + "-lock").c_str());
                unlink(("/tmp/.X11-unix/X" + name_.substr(1)).c_str());
            }
        }
        pid_ = -1;
    }

private:
    // The display name the server writes once it accepts connections; empty when it writes none
    // within 30 s.
    static std::string read_display_number(int fd) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (text.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[32];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return {};
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return ":" + text.substr(0, text.find('\n'));
    }

    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Points DISPLAY elsewhere for the object's life; then DISPLAY is as it was (unset if it was).
class DisplayVariable {
public:
    DisplayVariable() {
        if (const char* name = getenv("DISPLAY")) saved_ = name;
    }
    ~DisplayVariable() {
        if (saved_) setenv("DISPLAY", saved_->c_str(), 1);
        else unsetenv("DISPLAY");
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

    void set(const std::string& name) { setenv("DISPLAY", name.c_str(), 1); }

private:
    std::optional<std::string> saved_;
};

}  // namespace testx11
