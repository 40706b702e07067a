// The global key listener on X11: XInput2 raw key events selected on the root window. Raw events
// report every key of every client, XTest-injected keys included, without grabbing anything, so
// the keys still reach the focused window. The listener owns its own display connection, used
// only by its thread once started; a pipe wakes that thread when the listener is stopped. A lost
// connection ends the listener's thread, never the process. Raw events carry no automatic
// repeats: a key held down is reported as one press. Stopping waits until the thread has closed
// the connection, so no close of one listener overlaps the next one's opening or the owner's own
// use of Xlib, unless the stop comes from inside the listener's own callback.
#include "platform/key_source.h"
#include "platform/utf8.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Xlib's default error handlers end the process. Errors on the listeners' own connections are
// recorded here instead, and a lost listener connection ends only its listener; errors on any
// other connection go to the handlers installed before.
// Recursive: a connection is closed under the lock, and closing may report an error.
// Allocated once and never freed: a listener's thread may still use them while the process ends.
std::recursive_mutex& g_error_mutex = *new std::recursive_mutex;
std::map<Display*, int>& g_listener_errors = *new std::map<Display*, int>;
XErrorHandler g_previous_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;

bool is_listener_display(Display* display) {
    std::lock_guard<std::recursive_mutex> lock(g_error_mutex);
    return g_listener_errors.count(display) != 0;
}

int on_x_error(Display* display, XErrorEvent* event) {
    {
        std::lock_guard<std::recursive_mutex> lock(g_error_mutex);
        auto it = g_listener_errors.find(display);
        if (it != g_listener_errors.end()) {
            if (it->second == 0) it->second = event->error_code;
            return 0;
        }
    }
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

// Returning lets Xlib go on to the connection's exit handler, which for a listener's connection
// only marks the listener ended.
int on_x_io_error(Display* display) {
    if (is_listener_display(display)) return 0;
    return g_previous_io_handler ? g_previous_io_handler(display) : 0;
}

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_previous_handler = XSetErrorHandler(on_x_error);
        g_previous_io_handler = XSetIOErrorHandler(on_x_io_error);
    });
}

void watch_errors(Display* display) {
    std::lock_guard<std::recursive_mutex> lock(g_error_mutex);
    g_listener_errors[display] = 0;
}

int recorded_error(Display* display) {
    std::lock_guard<std::recursive_mutex> lock(g_error_mutex);
    auto it = g_listener_errors.find(display);
    return it == g_listener_errors.end() ? 0 : it->second;
}

void close_watched_display(Display* display) {
    std::lock_guard<std::recursive_mutex> lock(g_error_mutex);
    XCloseDisplay(display);
    g_listener_errors.erase(display);
}

std::string utf8(char32_t code) {
    std::string out;
    platform::utf8::append(out, code);
    return out;
}

// What a keysym reports. Keysyms of the Latin-1 range, the keypad's character keys and the
// Unicode keysyms carry their character; the older non-Latin keysym blocks report a character
// key with an empty character; function and modifier keys are named.
KeyStroke stroke_for_keysym(KeySym keysym) {
    switch (keysym) {
        case XK_Control_L:
        case XK_Control_R:
            return KeyStroke::control();
        case XK_Shift_L:
        case XK_Shift_R:
            return KeyStroke::shift();
        default:
            break;
    }
    if (keysym == NoSymbol) return KeyStroke::of_character("");
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return KeyStroke::of_character(utf8(keysym));
    }
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return KeyStroke::of_character(utf8(keysym - 0x01000000));
    if (keysym == XK_KP_Space) return KeyStroke::of_character(" ");
    if (keysym >= XK_KP_Multiply && keysym <= XK_KP_9) return KeyStroke::of_character(utf8(keysym - 0xFF80));
    if (keysym == XK_KP_Equal) return KeyStroke::of_character("=");
    if (keysym >= 0xFD00 && keysym <= 0xFFFF) return KeyStroke::named();
    return KeyStroke::of_character("");
}

bool is_ascii_letter_or_digit(const std::string& text) {
    if (text.size() != 1) return false;
    const char c = text[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A key as the listener reports it, from the first group of the keyboard map: the character of
// its first level, so that Shift never changes what a key reports (Ctrl+Shift+0 arrives as '0'
// and not ')' on US-like layouts). A key whose first level types neither a letter nor a digit
// but whose second level types a digit reports that digit: the digit row of AZERTY layouts types
// 'à' unshifted and '0' with Shift, and the key marked 0 must still be reported as '0', as the
// Windows listener reports it through its virtual key.
KeyStroke stroke_for_key(Display* display, KeyCode code) {
    KeyStroke key = stroke_for_keysym(XkbKeycodeToKeysym(display, code, 0, 0));
    if (key.kind == KeyStroke::Kind::Character && !is_ascii_letter_or_digit(key.character)) {
        const KeySym second = XkbKeycodeToKeysym(display, code, 0, 1);
        if (second >= XK_0 && second <= XK_9) key = KeyStroke::of_character(std::string(1, static_cast<char>(second)));
    }
    return key;
}

// Shared by the listener object and its thread; whichever ends last frees it.
struct ListenerChannel {
    std::atomic<bool> stopped{false};
    // Set by Xlib when the connection to the server is lost; the listener then ends.
    std::atomic<bool> lost{false};
    Display* display = nullptr;
    int xi_opcode = 0;
    int xkb_event_base = 0;
    int wake_read = -1;
    int wake_write = -1;
    KeySource::Callback on_press;
    KeySource::Callback on_release;

    // Whether the thread has closed the connection, and which thread it is.
    std::mutex thread_mutex;
    std::condition_variable thread_done;
    bool closed = false;
    std::thread::id thread_id;

    ~ListenerChannel() {
        if (wake_read >= 0) close(wake_read);
        if (wake_write >= 0) close(wake_write);
    }

    void deliver(const KeySource::Callback& callback, const KeyStroke& key) {
        if (stopped.load()) return;
        try {
            callback(key);
        } catch (...) {
            // A callback's error never reaches the event loop; the owner reports its own errors.
        }
    }

    void handle(XEvent& event) {
        if (event.type == GenericEvent && event.xcookie.extension == xi_opcode &&
            XGetEventData(display, &event.xcookie)) {
            const int type = event.xcookie.evtype;
            KeyStroke key;
            if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
                const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
                key = stroke_for_key(display, static_cast<KeyCode>(raw->detail));
            }
            XFreeEventData(display, &event.xcookie);
            if (type == XI_RawKeyPress) deliver(on_press, key);
            if (type == XI_RawKeyRelease) deliver(on_release, key);
        } else if (xkb_event_base != 0 && event.type == xkb_event_base) {
            auto* xkb = reinterpret_cast<XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb->map);
            if (xkb->any.xkb_type == XkbNewKeyboardNotify) XkbRefreshKeyboardMapping(&xkb->map);
        } else if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
        }
    }

    // Xlib calls this instead of ending the process when the connection is lost; returning marks
    // the connection dead inside Xlib, so later calls on it return at once.
    static void on_connection_lost(Display*, void* self) {
        static_cast<ListenerChannel*>(self)->lost.store(true);
    }

    bool ended() const { return stopped.load() || lost.load(); }

    // Waits until the thread has closed the connection; returns at once on the thread itself,
    // which closes it as soon as the callback that called this returns.
    void wait_closed() {
        std::unique_lock<std::mutex> lock(thread_mutex);
        if (thread_id == std::this_thread::get_id()) return;
        thread_done.wait(lock, [this] { return closed; });
    }

    // The thread's body. Nothing escapes it; the connection is closed however the loop ends.
    void run() noexcept {
        {
            std::lock_guard<std::mutex> lock(thread_mutex);
            thread_id = std::this_thread::get_id();
        }
        try {
            const int x_fd = ConnectionNumber(display);
            while (!ended()) {
                while (!ended() && XPending(display) > 0) {
                    XEvent event;
                    XNextEvent(display, &event);
                    handle(event);
                }
                if (ended()) break;
                pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
                if (poll(fds, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
            }
        } catch (...) {
        }
        try {
            close_watched_display(display);
        } catch (...) {
        }
        display = nullptr;
        {
            std::lock_guard<std::mutex> lock(thread_mutex);
            closed = true;
        }
        thread_done.notify_all();
    }
};

class X11KeyListener final : public KeySource {
public:
    ~X11KeyListener() override {
        try {
            stop();
        } catch (...) {
        }
    }

    void start(Callback on_press, Callback on_release) override {
        if (channel_ && !channel_->stopped.load()) throw std::runtime_error("the key listener is already running");
        // A listener stopped from inside its own callback may still be closing its connection.
        if (channel_) channel_->wait_closed();
        install_error_handler();

        auto channel = std::make_shared<ListenerChannel>();
        channel->on_press = std::move(on_press);
        channel->on_release = std::move(on_release);

        const char* name = std::getenv("DISPLAY");
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            throw std::runtime_error(std::string("cannot open the X display '") + (name ? name : "") + "'");
        }
        watch_errors(display);
        XSetIOErrorExitHandler(display, &ListenerChannel::on_connection_lost, channel.get());
        try {
            select_raw_keys(display, *channel);
            int fds[2];
            if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
                throw std::runtime_error(std::string("cannot create the listener's wake pipe: ") + std::strerror(errno));
            }
            channel->wake_read = fds[0];
            channel->wake_write = fds[1];
            channel->display = display;
            std::thread([channel] { channel->run(); }).detach();
        } catch (const std::system_error& e) {
            close_watched_display(display);
            throw std::runtime_error(std::string("cannot start the key listener's thread: ") + e.what());
        } catch (...) {
            close_watched_display(display);
            throw;
        }
        channel_ = std::move(channel);
    }

    void stop() override {
        if (!channel_) return;
        channel_->stopped.store(true);
        // A full pipe already holds a wake-up; an interrupted write is repeated, since the wait
        // below lasts until the thread has woken.
        const char wake = 1;
        ssize_t written = 0;
        do {
            written = write(channel_->wake_write, &wake, 1);
        } while (written < 0 && errno == EINTR);
        if (written < 0 && errno != EAGAIN) {
            throw std::runtime_error(std::string("cannot wake the key listener: ") + std::strerror(errno));
        }
        channel_->wait_closed();
    }

private:
    // Asks the server for raw key presses and releases of every keyboard, and for keyboard
    // mapping changes so that the keysyms stay current.
    static void select_raw_keys(Display* display, ListenerChannel& channel) {
        int event_base = 0;
        int error_base = 0;
        if (!XQueryExtension(display, "XInputExtension", &channel.xi_opcode, &event_base, &error_base)) {
            throw std::runtime_error("the X server has no XInput extension");
        }
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success || major < 2) {
            throw std::runtime_error("the X server does not support XInput 2");
        }
        int xkb_opcode = 0;
        int xkb_error_base = 0;
        int xkb_major = XkbMajorVersion;
        int xkb_minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &xkb_opcode, &channel.xkb_event_base, &xkb_error_base, &xkb_major,
                               &xkb_minor)) {
            throw std::runtime_error("the X server has no XKEYBOARD extension");
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof(bits);
        mask.mask = bits;
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        const unsigned int xkb_mask = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, xkb_mask, xkb_mask);
        XSync(display, False);
        if (const int error = recorded_error(display)) {
            throw std::runtime_error("the X server refused the raw key events (X error " + std::to_string(error) + ")");
        }
    }

    std::shared_ptr<ListenerChannel> channel_;
};

}  // namespace

std::unique_ptr<HotkeyRegistry> load_hotkey_registry() {
    throw HotkeyRegistryUnavailable("X11 has no system-wide hotkey registry that leaves the keys to the focused window");
}

std::unique_ptr<KeySource> make_global_key_listener() {
    return std::make_unique<X11KeyListener>();
}
