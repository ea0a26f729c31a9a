// The tests' pointer: a wlr virtual pointer that does what its words say,
// a little apart, and ends.  Usage: frima_test_pointer STEP...
//   move DX DY       relative motion, in two halves
//   to X Y W H       absolute motion to X,Y of a W x H layout
//   click            the left button pressed and let go
//   press, release   the left button alone
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

zwlr_virtual_pointer_manager_v1 *manager = nullptr;
wl_seat *seat = nullptr;

void global(void *, wl_registry *r, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat *>(wl_registry_bind(r, name, &wl_seat_interface, 1));
}

void globalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener listener{global, globalRemove};

uint32_t nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint32_t(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s move DX DY | to X Y W H | click ...\n", argv[0]);
        return 2;
    }
    wl_display *d = wl_display_connect(nullptr);
    if (!d) return 1;
    wl_registry *registry = wl_display_get_registry(d);
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(d);
    if (!manager) {
        std::fprintf(stderr, "no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    zwlr_virtual_pointer_v1 *p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    // The new device is announced before it moves.
    wl_display_roundtrip(d);
    const timespec pause{0, 200 * 1000000L};
    nanosleep(&pause, nullptr);
    auto send = [&] {
        zwlr_virtual_pointer_v1_frame(p);
        wl_display_roundtrip(d);
        nanosleep(&pause, nullptr);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto number = [&](int k) { return i + k < argc ? std::atof(argv[i + k]) : 0.0; };
        if (word == "move") {
            for (int half = 0; half < 2; ++half) {
                zwlr_virtual_pointer_v1_motion(p, nowMs(), wl_fixed_from_double(number(1) / 2),
                                               wl_fixed_from_double(number(2) / 2));
                send();
            }
            i += 2;
        } else if (word == "to") {
            zwlr_virtual_pointer_v1_motion_absolute(p, nowMs(), uint32_t(number(1)), uint32_t(number(2)),
                                                    uint32_t(number(3)), uint32_t(number(4)));
            send();
            i += 4;
        } else if (word == "click" || word == "press" || word == "release") {
            for (uint32_t state : {1u, 0u}) {
                if ((word == "press" && state == 0) || (word == "release" && state == 1)) continue;
                zwlr_virtual_pointer_v1_button(p, nowMs(), 0x110 /* BTN_LEFT */, state);
                send();
            }
        } else {
            std::fprintf(stderr, "unknown step '%s'\n", argv[i]);
            return 2;
        }
    }
    zwlr_virtual_pointer_v1_destroy(p);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(d);
    wl_display_disconnect(d);
    return 0;
}
