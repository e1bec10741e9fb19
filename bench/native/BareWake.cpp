// A process that only wakes every 100 ms, with no window and no event loop:
// what ten wake-ups a second cost on this machine before any program does
// anything with them. tools/measure-native.py measures it beside the bare
// ticking Qt window and the program.
#include <poll.h>

int main() {
    for (;;) poll(nullptr, 0, 100);
}
