#include "util/seams.h"

#include <sys/random.h>

#include <random>

#include "util/helpers.h"

namespace orvan {
namespace {

time_t RealWallClock() { return time(nullptr); }

// Seeded once from the system's entropy; the host's srand/rand stay untouched.
uint64_t PrivateRandom() {
    static std::mt19937_64 generator = [] {
        uint64_t seed = 0;
        if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
            std::random_device device;
            seed = (static_cast<uint64_t>(device()) << 32) ^ device();
        }
        return std::mt19937_64(seed);
    }();
    return generator();
}

const Seams kShipped = {vSleep, MonotonicMs, RealWallClock, PrivateRandom};
Seams g_seams = kShipped;

}  // namespace

Seams& SeamsForTests() { return g_seams; }
void ResetSeams() { g_seams = kShipped; }
const Seams& Sys() { return g_seams; }

uint64_t RandomBelow(uint64_t bound) {
    if (bound == 0) return 0;
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t r;
    do {
        r = Sys().random();
    } while (r >= limit);
    return r % bound;
}

}  // namespace orvan
