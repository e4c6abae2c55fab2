#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu::resolver {

// Fails on a key outside `known`: a misspelt key in a permission file must not pass unnoticed.
Result<void> expect_only_keys(Json const& object, std::initializer_list<std::string_view> known);

enum class Presence { Required, Optional };

// The array of strings under `key`; an optional key that is absent gives an empty array.
Result<std::vector<std::string>> string_array(Json const& object, std::string const& key, Presence presence);

// The string under a required `key`.
Result<std::string> string_field(Json const& object, std::string const& key);

} // namespace tamsu::resolver
