// Time, sleep and randomness of the fiscal half, reached through one internal
// table so that tests can run a long wait in milliseconds, fix the clock of a
// document date and draw known numbers. Not exported from the shared library;
// nothing but a caller inside the process changes it.
#pragma once

#include <cstdint>
#include <ctime>

namespace orvan {

struct Seams {
    void (*sleepMs)(long ms);      // every wait of the slip station and back-ends
    long long (*monotonicMs)();    // time-outs
    time_t (*wallClock)();         // document dates and times (seconds since the epoch)
    uint64_t (*random)();          // the library's private generator (cNF, sessions)
};

// The shipped values; tests change fields and put them back with ResetSeams().
Seams& SeamsForTests();
void ResetSeams();
const Seams& Sys();

// Shorthands for the current seams.
inline void SleepMs(long ms) { Sys().sleepMs(ms); }
inline long long NowMs() { return Sys().monotonicMs(); }
inline time_t WallClock() { return Sys().wallClock(); }
// A number in [0, bound); 0 when bound is 0.
uint64_t RandomBelow(uint64_t bound);

}  // namespace orvan
