/* The floor of a saver's cost: an X client that wakes every 60 ms, as the
 * saver's timer does, and sends the server one request that does nothing. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

int main(void)
{
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fputs("wake_only: cannot open the display\n", stderr);
        return 1;
    }
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += 60 * 1000000L;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        XNoOp(d);
        XFlush(d);
    }
}
