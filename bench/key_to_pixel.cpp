// Key press to first changed pixel on the output window.
//
// Presses a key through XTEST and polls one screen pixel with XGetImage until it differs from
// what it was before the press; prints each latency in milliseconds, then the median and the
// worst. Driven by bench/key_to_pixel.py, which starts the program under the test harness.
//
//   lumacast-key-to-pixel X Y PRESSES SETTLE_MS [KEYSYM]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

unsigned long read_pixel(Display* display, Window root, int x, int y)
{
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "XGetImage failed at %d,%d\n", x, y);
        std::exit(1);
    }
    // Only the colour bits count: the padding byte of a 32-bit pixel may hold anything.
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFUL;
    XDestroyImage(image);
    return pixel;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y PRESSES SETTLE_MS [KEYSYM]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int presses = std::atoi(argv[3]);
    const int settle_ms = std::atoi(argv[4]);
    const char* key_name = argc > 5 ? argv[5] : "Right";

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "the X server has no XTEST\n");
        return 1;
    }
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(key_name));
    if (key == 0) {
        std::fprintf(stderr, "no key code for %s\n", key_name);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const auto timeout = std::chrono::seconds(5);

    std::vector<double> latencies;
    for (int i = 0; i < presses; ++i) {
        const unsigned long before = read_pixel(display, root, x, y);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
        const auto pressed = Clock::now();
        bool changed = false;
        while (Clock::now() - pressed < timeout) {
            if (read_pixel(display, root, x, y) != before) {
                changed = true;
                break;
            }
        }
        if (!changed) {
            std::fprintf(stderr, "press %d: no change within 5 s\n", i + 1);
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        latencies.push_back(ms);
        std::printf("%.1f\n", ms);
        std::fflush(stdout);
        // Let the fade finish before the next press, so each press starts from a still picture:
        // the pixel must hold one value for 100 ms after the settling time.
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
        for (unsigned long last = read_pixel(display, root, x, y);;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const unsigned long now = read_pixel(display, root, x, y);
            if (now == last) break;
            last = now;
        }
    }
    XCloseDisplay(display);

    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("median %.1f ms, worst %.1f ms, n %zu\n", median, sorted.back(), n);
    return 0;
}
