// Key press to pixel on the output window.
//
// Presses a key through XTEST and polls one screen pixel with XGetImage. For each press it
// prints one line: the press's wall-clock time (milliseconds since the epoch, the clock of the
// pages' `Date.now()`), the milliseconds to the first changed pixel, the milliseconds until the
// pixel reached the value at which it came to rest, the milliseconds to the first black pixel on
// the way (-1 where it passed through none), and how far the darkest pixel on the way lay below
// the darker of the two pictures (the sum of the channels; 0 where none did). Presses from
// black are not judged: -1 and 0. The summary line follows. Driven by
// bench/key_to_pixel.py, which starts the program under the test harness.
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
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

unsigned long read_pixel(Display* display, Window root, int x, int y) {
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

bool near_black(unsigned long pixel) {
    return ((pixel >> 16) & 0xFF) <= 8 && ((pixel >> 8) & 0xFF) <= 8 && (pixel & 0xFF) <= 8;
}

// The sum of the three channels. Mixing two pictures mixes each channel, so this sum too lies
// between the two pictures' sums all through a cross-fade.
int brightness(unsigned long pixel) {
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

// How far below the darker picture a mixed pixel may lie: each layer's drawing rounds each
// channel on its own.
constexpr int kBlendTolerance = 6;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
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

    std::vector<double> firsts, wholes;
    int judged = 0, blacks = 0, darker = 0;
    for (int i = 0; i < presses; ++i) {
        const unsigned long before = read_pixel(display, root, x, y);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
        const auto pressed = Clock::now();
        const double pressed_epoch =
            std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
                .count();

        // Every change of the pixel, until it has held one value for 100 ms after the settling
        // time, so that each press starts from a still picture.
        std::vector<std::pair<double, unsigned long>> changes;
        unsigned long last = before;
        auto stable_since = Clock::now();
        while (true) {
            const unsigned long now = read_pixel(display, root, x, y);
            if (now != last) {
                changes.emplace_back(since(pressed), now);
                last = now;
                stable_since = Clock::now();
            }
            if (changes.empty()) {
                if (Clock::now() - pressed > timeout) {
                    std::fprintf(stderr, "press %d: no change within 5 s\n", i + 1);
                    return 1;
                }
                continue;
            }
            if (since(pressed) > settle_ms && since(stable_since) > 100)
                break;
            if (since(pressed) > settle_ms)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const unsigned long rest = changes.back().second;
        double whole = changes.back().first;
        for (auto it = changes.rbegin(); it != changes.rend() && it->second == rest; ++it)
            whole = it->first;
        // A press from black fades in from it, through black by its nature: only a press from
        // one picture to another is judged, and it may pass neither through black nor through a
        // pixel darker than both pictures.
        const bool between_pictures = !near_black(before) && !near_black(rest);
        const int darker_end = std::min(brightness(before), brightness(rest));
        double black_at = -1;
        int dip = 0;
        for (const auto& [at, value] : changes) {
            if (!between_pictures || at > whole)
                break;
            if (black_at < 0 && near_black(value))
                black_at = at;
            dip = std::max(dip, darker_end - brightness(value));
        }
        firsts.push_back(changes.front().first);
        wholes.push_back(whole);
        judged += between_pictures ? 1 : 0;
        blacks += black_at >= 0 ? 1 : 0;
        darker += dip > kBlendTolerance ? 1 : 0;
        std::printf("press %d %.3f %.1f %.1f %.1f %d\n", i + 1, pressed_epoch, changes.front().first, whole,
                    black_at, dip);
        std::fflush(stdout);
    }
    XCloseDisplay(display);

    std::printf("first change median %.1f ms, worst %.1f ms; whole median %.1f ms, worst %.1f ms; "
                "between two pictures %d presses: through black %d, darker than both %d\n",
                median(firsts), *std::max_element(firsts.begin(), firsts.end()), median(wholes),
                *std::max_element(wholes.begin(), wholes.end()), judged, blacks, darker);
    return 0;
}
