#include "game/random.hpp"

namespace {

constexpr int32_t MULTIPLIER = 7141;
constexpr int32_t INCREMENT = 54773;
constexpr int32_t MODULUS = 25920;
// The scaling divides by the modulus as a single-precision real.
constexpr float DIVISOR = static_cast<float>(MODULUS);

}  // namespace

float random_real(int32_t lo, int32_t hi, int32_t& seed_in_out) {
    // Seeds 0..25919 (all the program ever passes) keep the step inside 32 bits
    // and give the exact sequence. Any other seed is folded into 0..25919 in
    // 64 bits, so even a stray one cannot overflow or leave the state range.
    int64_t next = (static_cast<int64_t>(seed_in_out) * MULTIPLIER + INCREMENT) % MODULUS;
    if (next < 0) {
        next += MODULUS;
    }
    const int32_t s = static_cast<int32_t>(next);
    const float x = static_cast<float>(s);
    const float result = (static_cast<float>(hi - lo + 1) * x) / DIVISOR + static_cast<float>(lo);
    seed_in_out = s;
    return result;
}
