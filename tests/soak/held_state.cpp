// Prints what an X server holds for its clients, one line, so that two moments can be compared:
// the keys down, whether the keyboard and the pointer can be grabbed (another client holding a
// grab makes them "held"), a checksum of the key map, and the number of top-level windows.
// Usage: x11_held_state   (DISPLAY names the server). Exit status 2 when no server answers.
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "x11_held_state: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(dpy);

    char keys[32];
    XQueryKeymap(dpy, keys);
    int down = 0;
    for (char byte : keys)
        for (int bit = 0; bit < 8; ++bit) down += (static_cast<unsigned char>(byte) >> bit) & 1;

    const int keyboard = XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(dpy, CurrentTime);
    const int pointer = XGrabPointer(dpy, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(dpy, CurrentTime);

    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(dpy, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
    std::uint64_t sum = 1469598103934665603ull;  // FNV-1a over the key map
    for (int i = 0; map && i < (max_code - min_code + 1) * per_code; ++i) {
        sum ^= static_cast<std::uint64_t>(map[i]);
        sum *= 1099511628211ull;
    }
    if (map) XFree(map);

    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int windows = 0;
    XQueryTree(dpy, root, &root_return, &parent, &children, &windows);
    if (children) XFree(children);

    std::printf("keys down %d, keyboard %s, pointer %s, key map %016llx, windows %u\n", down,
                keyboard == GrabSuccess ? "free" : "held", pointer == GrabSuccess ? "free" : "held",
                static_cast<unsigned long long>(sum), windows);
    XCloseDisplay(dpy);
    return 0;
}
