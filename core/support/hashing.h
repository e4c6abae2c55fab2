#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamsu {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// SipHash-1-3: one compression round per 8-byte block, three finalisation rounds.
std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::string_view bytes);

// The content identifier of file contents: "sha256:" and 64 lower-case hex digits.
std::string sha256_file_hash(std::string_view bytes);

// The identifier of a text (lockfiles, stored run logs, run ids): SipHash-1-3 with zero keys over
// the text's bytes and one 0xFF byte, as 16 lower-case hex digits. The trailing byte is how
// hashers of string keys mark the end of a text; identifiers already stored depend on it.
std::string stable_text_id(std::string_view text);

// Whether two secrets (tokens, passwords) are equal, in a time that does not depend on where they
// differ. Only a length that differs ends the comparison early.
bool secrets_equal(std::string_view left, std::string_view right);

} // namespace tamsu
