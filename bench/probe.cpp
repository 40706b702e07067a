// The benchmark's probe: starts one program on the X server named by DISPLAY and measures it from
// outside, with what any user has: the X server (Xlib, XTest for the hotkeys) and /proc.
//
//   bench_probe startup TITLE -- PROGRAM [ARGS...]
//       time from exec to a viewable window with the title, then the resident memory 1.5 s
//       later; the window is then closed as a window manager closes it.
//   bench_probe idle SECONDS TITLE -- PROGRAM [ARGS...]
//       the processor time (user + system) the program takes over SECONDS while it waits.
//   bench_probe busy SECONDS TITLE -- PROGRAM [ARGS...]
//       the same with the simulation started by Ctrl+Shift+U over a full-screen scratch window
//       of the probe's own that takes the clicks, keys and pointer moves; counts the pointer
//       positions the server received, the clicks (buttons 1 and 3) and the wheel steps (buttons
//       4 and 5) apart, and the keys, and stops the simulation with Ctrl+Shift+K at the end.
//
// Prints "name=value" pairs on one line; exit status 0 when the program also ended with 0.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int ignore_errors(Display*, XErrorEvent*) { return 0; }

std::string title_of(Display* dpy, Window w) {
    static const Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 256, False, utf8, &type, &format, &count, &rest, &data) ==
            Success &&
        data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (type == utf8) return title;
    }
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return {};
}

// The window with the title, searched among the top-level windows and their children (a window
// manager's frame holds the program's window); 0 when there is none.
Window find_titled(Display* dpy, Window w, const std::string& title, int depth = 0) {
    if (depth > 0 && title_of(dpy, w) == title) return w;
    if (depth >= 2) return 0;
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root_return, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = find_titled(dpy, children[i], title, depth + 1);
    if (children) XFree(children);
    return found;
}

bool viewable(Display* dpy, Window w) {
    XWindowAttributes attributes;
    return w != 0 && XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
}

// utime + stime of a process, in seconds; negative once it has gone.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

pid_t launch(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        std::perror("bench_probe: exec");
        _exit(127);
    }
    return pid;
}

// Waits for the program's titled window to be viewable, reacting to every map on the screen;
// returns it, or 0 after the bound or when the program ended.
Window wait_viewable(Display* dpy, const std::string& title, pid_t pid, double bound) {
    const auto start = Clock::now();
    const int fd = ConnectionNumber(dpy);
    while (seconds_since(start) < bound) {
        if (Window w = find_titled(dpy, DefaultRootWindow(dpy), title); w && viewable(dpy, w)) return w;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
        // The next map anywhere on the screen, or a short pause.
        pollfd p{fd, POLLIN, 0};
        if (XPending(dpy) == 0) poll(&p, 1, 20);
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
        }
    }
    return 0;
}

void press_chord(Display* dpy, KeySym key) {
    const KeyCode control = XKeysymToKeycode(dpy, XK_Control_L), shift = XKeysymToKeycode(dpy, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(dpy, key);
    for (KeyCode c : {control, shift, code}) {
        XTestFakeKeyEvent(dpy, c, True, CurrentTime);
        XFlush(dpy);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    for (KeyCode c : {code, shift, control}) {
        XTestFakeKeyEvent(dpy, c, False, CurrentTime);
        XFlush(dpy);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// Asks the window to close as a window manager's close button does, then waits for the program;
// returns its exit status (-1 when it had to be killed).
int close_and_wait(Display* dpy, Window w, pid_t pid) {
    if (w) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &event);
        XFlush(dpy);
    }
    const auto start = Clock::now();
    int status = 0;
    while (seconds_since(start) < 15) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A window over the whole screen without decorations, asked for as full-screen before it is
// mapped, that takes the simulation's clicks, keys and pointer moves.
Window make_scratch(Display* dpy) {
    const int screen = DefaultScreen(dpy);
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, DisplayWidth(dpy, screen),
                                         DisplayHeight(dpy, screen), 0, BlackPixel(dpy, screen),
                                         WhitePixel(dpy, screen));
    XStoreName(dpy, w, "Scratch");
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(dpy, w, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&fullscreen),
                    1);
    XSelectInput(dpy, w, PointerMotionMask | ButtonPressMask | KeyPressMask);
    XMapRaised(dpy, w);
    XSync(dpy, False);
    return w;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_probe startup TITLE -- PROGRAM [ARGS...]\n"
                 "       bench_probe idle|busy SECONDS TITLE -- PROGRAM [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string mode = argv[1];
    int next = 2;
    double seconds = 0;
    if (mode == "idle" || mode == "busy") seconds = std::atof(argv[next++]);
    else if (mode != "startup") return usage();
    if (next + 2 >= argc || std::strcmp(argv[next + 1], "--") != 0) return usage();
    const std::string title = argv[next];
    char** program = argv + next + 2;

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_probe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    const Window scratch = mode == "busy" ? make_scratch(dpy) : 0;

    const auto exec_time = Clock::now();
    const pid_t pid = launch(program);
    const Window w = wait_viewable(dpy, title, pid, 30);
    const double startup = seconds_since(exec_time);
    if (!w) {
        std::fprintf(stderr, "bench_probe: no viewable window titled '%s'\n", title.c_str());
        close_and_wait(dpy, 0, pid);
        return 1;
    }

    std::string figures;
    char buf[256];
    if (mode == "startup") {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::snprintf(buf, sizeof buf, "startup_ms=%.1f rss_kb=%ld", startup * 1000, rss_kb(pid));
        figures = buf;
    } else {
        // Settle after the start, then measure.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        long long moves = 0, clicks = 0, wheel_steps = 0, keys = 0;
        double glide_time = 0;
        if (mode == "busy") {
            press_chord(dpy, XK_u);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            XSetInputFocus(dpy, scratch, RevertToParent, CurrentTime);
            XSync(dpy, False);
            while (XPending(dpy) > 0) {
                XEvent event;
                XNextEvent(dpy, &event);
            }
        }
        const double cpu_start = cpu_seconds(pid);
        const auto start = Clock::now();
        Time last_motion = 0;
        while (seconds_since(start) < seconds) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            if (XPending(dpy) == 0) poll(&p, 1, 100);
            while (XPending(dpy) > 0) {
                XEvent event;
                XNextEvent(dpy, &event);
                if (event.xany.window != scratch) continue;
                if (event.type == MotionNotify) {
                    ++moves;
                    // Moves closer than 50 ms belong to one glide.
                    const Time t = event.xmotion.time;
                    if (last_motion != 0 && t > last_motion && t - last_motion < 50) glide_time += (t - last_motion) / 1000.0;
                    last_motion = t;
                } else if (event.type == ButtonPress) {
                    // Buttons 1 and 3 are the left and right clicks; 4 and 5 are wheel steps up and down.
                    if (event.xbutton.button == Button1 || event.xbutton.button == Button3) ++clicks;
                    else if (event.xbutton.button == Button4 || event.xbutton.button == Button5) ++wheel_steps;
                } else if (event.type == KeyPress) {
                    ++keys;
                }
            }
        }
        const double cpu = cpu_seconds(pid) - cpu_start;
        const double measured = seconds_since(start);
        std::snprintf(buf, sizeof buf, "cpu_percent=%.3f seconds=%.1f", 100.0 * cpu / measured, measured);
        figures = buf;
        if (mode == "busy") {
            press_chord(dpy, XK_k);
            std::snprintf(buf, sizeof buf,
                          " pointer_moves=%lld glide_seconds=%.1f moves_per_glide_second=%.0f clicks=%lld wheel_steps=%lld"
                          " keys=%lld",
                          moves, glide_time, glide_time > 0 ? moves / glide_time : 0.0, clicks, wheel_steps, keys);
            figures += buf;
        }
    }
    const int status = close_and_wait(dpy, find_titled(dpy, DefaultRootWindow(dpy), title), pid);
    std::printf("%s exit=%d\n", figures.c_str(), status);
    XCloseDisplay(dpy);
    return status == 0 ? 0 : 1;
}
