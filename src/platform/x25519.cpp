#include "platform/x25519.hpp"

#include <sodium.h>

namespace divuroz {

void x25519Base(std::uint8_t out[32], const std::uint8_t scalar[32]) {
    // sodium_init only picks the fastest implementation; it is cheap and
    // idempotent, and failure leaves the portable one in place.
    if (sodium_init() < 0) {
        // Nothing to do: the portable implementation stays selected.
    }
    // The base-point form never yields the all-zero point, so it cannot fail.
    (void)crypto_scalarmult_curve25519_base(out, scalar);
}

}  // namespace divuroz
