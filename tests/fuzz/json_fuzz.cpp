// The strict JSON reader on any bytes: it gives a value or an error, never a crash, and a value it
// gives is written back as a text that reads as the same value.
#include "core/support/json.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    for (auto const duplicates : {tamsu::DuplicateKeys::Reject, tamsu::DuplicateKeys::KeepLast}) {
        auto const value = tamsu::parse_json(text, duplicates);
        if (!value)
            continue;
        auto const again = tamsu::parse_json(tamsu::to_compact_json(*value), duplicates);
        if (!again || *again != *value)
            std::abort();
        if (!tamsu::parse_json(tamsu::to_pretty_json(*value), duplicates))
            std::abort();
    }
    return 0;
}
