/*
 * Fills a buffer from the kernel's random source and gives it as hex text.
 */
#include "core/support/random.h"

#include "core/support/hex.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>
#include <vector>

namespace tamsu {

std::string random_hex(std::size_t count) {
    if (count == 0)
        return {};
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    // One call may deliver fewer bytes than asked or be interrupted by a signal, so it is repeated
    // for the remainder; no unfilled byte reaches the result.
    while (filled < count) {
        ssize_t const got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::fputs("OS random source unavailable\n", stderr);
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
    return lower_hex(bytes);
}

} // namespace tamsu
