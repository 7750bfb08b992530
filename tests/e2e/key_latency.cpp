// Key-to-screen latency of a window under X: a key pressed through XTest, timed until the first
// pixel of a watched rectangle of the window changes. A measurement tool for terminal_perf.sh.
//
//   key_latency calibrate WINDOW        types "x", prints the rectangle that changed, erases it
//   key_latency measure WINDOW X Y W H COUNT
//                                       alternates "x" and BackSpace COUNT times, prints each
//                                       latency in milliseconds, then the median and the 90th
//                                       percentile
//
// Built by the script with `g++ -O2 key_latency.cpp -lX11 -ldl`; XTest is loaded at run time
// (xdotool brings its library), so no XTest headers are needed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

Display* display = nullptr;
Window window = 0;
FakeKey fake_key = nullptr;

// The window's origin on the root window: pixels are read from the root, which always allows it.
int origin_x = 0, origin_y = 0;

XImage* root_image(const Rect& r) {
    return XGetImage(display, DefaultRootWindow(display), origin_x + r.x, origin_y + r.y, static_cast<unsigned>(r.w),
                     static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
}

std::vector<unsigned char> grab(const Rect& r) {
    XImage* img = root_image(r);
    if (!img) {
        std::fprintf(stderr, "key_latency: XGetImage failed\n");
        std::exit(1);
    }
    std::vector<unsigned char> out(img->data, img->data + static_cast<size_t>(img->bytes_per_line) * img->height);
    XDestroyImage(img);
    return out;
}

void press(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display, sym);
    fake_key(display, code, True, CurrentTime);
    fake_key(display, code, False, CurrentTime);
    XFlush(display);
}

// Milliseconds from the press until the rectangle differs from how it looked before, or -1.
double timed_press(KeySym sym, const Rect& r) {
    const std::vector<unsigned char> before = grab(r);
    const auto t0 = Clock::now();
    press(sym);
    while (Clock::now() - t0 < std::chrono::seconds(2)) {
        if (grab(r) != before) return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    return -1;
}

Rect whole_window() {
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &origin_x, &origin_y, &child);
    // Only what lies on the screen can be read.
    const int sw = DisplayWidth(display, DefaultScreen(display)), sh = DisplayHeight(display, DefaultScreen(display));
    return {0, 0, std::min(a.width, sw - origin_x), std::min(a.height, sh - origin_y)};
}

int calibrate() {
    const Rect all = whole_window();
    const std::vector<unsigned char> before = grab(all);
    press(XK_x);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    XImage* img = root_image(all);
    const int bpp = img->bits_per_pixel / 8;
    int x0 = all.w, y0 = all.h, x1 = -1, y1 = -1;
    for (int y = 0; y < all.h; ++y)
        for (int x = 0; x < all.w; ++x) {
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(img->bytes_per_line) + static_cast<size_t>(x * bpp);
            if (std::memcmp(before.data() + at, img->data + at, static_cast<size_t>(bpp)) != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    XDestroyImage(img);
    press(XK_BackSpace);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (x1 < 0) {
        std::fprintf(stderr, "key_latency: the key changed nothing on screen\n");
        return 1;
    }
    std::printf("%d %d %d %d\n", x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    return 0;
}

int measure(const Rect& r, int count) {
    std::mt19937 rng(7);
    std::vector<double> ms;
    const auto start = Clock::now();
    const bool verbose = std::getenv("KEY_LATENCY_VERBOSE") != nullptr;
    for (int i = 0; i < count; ++i) {
        // Idle between keys, so each echo is the first output after a quiet spell.
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + rng() % 60));
        const double t = timed_press(i % 2 == 0 ? XK_x : XK_BackSpace, r);
        if (t < 0) {
            std::fprintf(stderr, "key_latency: no change within 2 s\n");
            return 1;
        }
        ms.push_back(t);
        std::printf("%.2f\n", t);
        if (verbose)
            std::fprintf(stderr, "%8.1f ms: %.2f\n",
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count(), t);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    std::printf("median %.1f ms, p90 %.1f ms, max %.1f ms over %zu keys\n", median, p90, ms.back(), ms.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: key_latency calibrate WINDOW | measure WINDOW X Y W H COUNT\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_latency: no display\n");
        return 1;
    }
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtst) fake_key = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
    if (!fake_key) {
        std::fprintf(stderr, "key_latency: XTest is not available\n");
        return 1;
    }
    window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const std::string mode = argv[1];
    if (mode == "calibrate") return calibrate();
    if (mode == "measure" && argc == 8) {
        // Watch the changed rectangle widened by a few cells, within the window.
        const Rect all = whole_window();
        Rect r{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        r.x = std::max(0, r.x - 40);
        r.w = std::min(all.w - r.x, r.w + 80);
        return measure(r, std::atoi(argv[7]));
    }
    std::fprintf(stderr, "usage: key_latency calibrate WINDOW | measure WINDOW X Y W H COUNT\n");
    return 2;
}
