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

    // Reads events until one satisfies done or the time runs out; each event goes to record()
    // on the way.
    bool wait_for(const std::function<bool(const XEvent&)>& done, double seconds = 5.0) {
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

// An X server of the test's own (Xvfb) on the first free display number from first_number, up
// and answering once ready() holds; ended (SIGKILL) at the latest when the object goes.
class PrivateServer {
public:
    explicit PrivateServer(int first_number) {
        int n = first_number;
        while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
               access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
            ++n;
        name_ = ":" + std::to_string(n);
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // -noreset: a server that resets when its last client leaves refuses the connection that
            // comes next for a moment.
            execlp("Xvfb", "Xvfb", name_.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0) return;
        Display* probe = nullptr;
        for (int i = 0; i < 100 && probe == nullptr; ++i) {
            usleep(50000);
            probe = XOpenDisplay(name_.c_str());
        }
        if (probe != nullptr) {
            XCloseDisplay(probe);
            ready_ = true;
        }
    }
    ~PrivateServer() { end(SIGKILL); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool ready() const { return ready_; }
    // The display name, e.g. ":150".
    const std::string& name() const { return name_; }

    // Sends the server the signal and waits until it is gone.
    void end(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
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
