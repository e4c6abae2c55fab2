#pragma once

#include "core/support/error.h"

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <utility>

namespace tamsu {

// The value of an operation or the Error that stopped it.
template <typename T> class [[nodiscard]] Result : public std::expected<T, Error> {
  public:
    using std::expected<T, Error>::expected;

    Result(Error error) : std::expected<T, Error>(std::unexpect, std::move(error)) {}
};

namespace detail {

template <typename T> T take_value(Result<T>&& result) {
    return std::move(*result);
}
inline void take_value(Result<void>&&) {}

[[noreturn]] inline void must_failed(char const* expression, Error const& error) {
    std::fprintf(stderr, "MUST(%s) failed: %s\n", expression, error.text().c_str());
    std::abort();
}

} // namespace detail

} // namespace tamsu

// Evaluates a Result; on an error returns it from the enclosing function, else yields the value.
#define TRY(expression)                                                                                      \
    __extension__({                                                                                          \
        auto _tamsu_try_result = (expression);                                                               \
        if (!_tamsu_try_result)                                                                              \
            return ::tamsu::Error(std::move(_tamsu_try_result).error());                                     \
        ::tamsu::detail::take_value(std::move(_tamsu_try_result));                                           \
    })

// Evaluates a Result whose failure would be a bug: aborts with the error text.
#define MUST(expression)                                                                                     \
    __extension__({                                                                                          \
        auto _tamsu_must_result = (expression);                                                              \
        if (!_tamsu_must_result)                                                                             \
            ::tamsu::detail::must_failed(#expression, _tamsu_must_result.error());                           \
        ::tamsu::detail::take_value(std::move(_tamsu_must_result));                                          \
    })
