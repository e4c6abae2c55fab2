/*
 * Holds a copy of the process's environment as a map that can be read, changed and turned back
 * into NAME=value strings. Changes stay in the object: nothing here writes to the process's own
 * environment.
 */
#include "tamsu/platform/environment.h"

#include <unistd.h>

namespace tamsu::platform {

Environment Environment::current() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view const text(*entry);
        auto const equals = text.find('=');
        // Entries without a name or without an equals sign are skipped; "A=b=c" splits at the
        // first one into "A" and "b=c".
        if (equals == std::string_view::npos || equals == 0)
            continue;
        // A name that occurs twice keeps its first value, since emplace does not overwrite.
        environment.m_variables.emplace(std::string(text.substr(0, equals)),
                                        std::string(text.substr(equals + 1)));
    }
    return environment;
}

std::optional<std::string> Environment::get(std::string_view name) const {
    auto const found = m_variables.find(name);
    if (found == m_variables.end())
        return std::nullopt;
    return found->second;
}

void Environment::set(std::string name, std::string value) {
    m_variables[std::move(name)] = std::move(value);
}

void Environment::unset(std::string_view name) {
    if (auto const found = m_variables.find(name); found != m_variables.end())
        m_variables.erase(found);
}

std::vector<std::string> Environment::entries() const {
    std::vector<std::string> entries;
    entries.reserve(m_variables.size());
    for (auto const& [name, value] : m_variables)
        entries.push_back(name + "=" + value);
    return entries;
}

} // namespace tamsu::platform
