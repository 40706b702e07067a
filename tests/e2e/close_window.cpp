// Asks the window with the given title to close, as a window manager's close button does: sends
// it the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol (destroying the X window instead
// would not run the program's own close path). With --wm the window manager is asked instead, as
// a pager or a taskbar asks it (the _NET_CLOSE_WINDOW message to the root window), and sends its
// own close message.
// Usage: close_window [--wm] TITLE [SECONDS]   waits up to SECONDS (default 10) for such a window.
// Exit status: 0 when the message was sent, 1 when no such window appeared, 2 on other errors.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Windows may vanish while the tree is walked; their errors are ignored.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

std::string title_of(Display* dpy, Window w) {
    const Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &rest, &data) ==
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

void find(Display* dpy, Window w, const std::string& title, std::vector<Window>& found) {
    if (title_of(dpy, w) == title) found.push_back(w);
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root_return, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) find(dpy, children[i], title, found);
    if (children) XFree(children);
}

bool supports_delete(Display* dpy, Window w, Atom wm_delete) {
    Atom* protocols = nullptr;
    int n = 0;
    bool yes = false;
    if (XGetWMProtocols(dpy, w, &protocols, &n)) {
        for (int i = 0; i < n; ++i) yes = yes || protocols[i] == wm_delete;
        XFree(protocols);
    }
    return yes;
}

}  // namespace

int main(int argc, char** argv) {
    const bool through_wm = argc > 1 && std::string(argv[1]) == "--wm";
    if (through_wm) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: close_window [--wm] TITLE [SECONDS]\n");
        return 2;
    }
    const std::string title = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "close_window: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    const Atom wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    const Atom net_close = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::vector<Window> found;
        find(dpy, DefaultRootWindow(dpy), title, found);
        int sent = 0;
        for (Window w : found) {
            if (!supports_delete(dpy, w, wm_delete)) continue;
            if (through_wm) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = w;
                event.xclient.message_type = net_close;
                event.xclient.format = 32;
                event.xclient.data.l[0] = CurrentTime;
                event.xclient.data.l[1] = 2;  // source: a pager
                XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
                           &event);
                ++sent;
                continue;
            }
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = w;
            event.xclient.message_type = wm_protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(wm_delete);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, w, False, NoEventMask, &event);
            ++sent;
        }
        if (sent > 0) {
            XSync(dpy, False);
            XCloseDisplay(dpy);
            return 0;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "close_window: no window titled '%s'\n", title.c_str());
    XCloseDisplay(dpy);
    return 1;
}
