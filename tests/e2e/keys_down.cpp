// Prints the keys the X server holds down, one key symbol name a line (the key code when it has
// no name); prints nothing when every key is up.
// Exit status: 0, or 2 when the display cannot be opened.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "keys_down: cannot open the display\n");
        return 2;
    }
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        const KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(code), 0, 0);
        const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
        if (name) std::printf("%s\n", name);
        else std::printf("keycode %d\n", code);
    }
    XCloseDisplay(dpy);
    return 0;
}
