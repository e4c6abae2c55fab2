#pragma once

#include "core/support/json.h"

#include <optional>
#include <string>

namespace tamsu {

// Whether the Modal command-line client runs here and has credentials, and what to do if not.
struct ModalStatus {
    bool installed = false;
    std::optional<std::string> version;
    bool authenticated = false;
    std::optional<std::string> hint;
};

// Runs "modal --version" on the augmented PATH and looks for MODAL_TOKEN_ID or ~/.modal.toml
// (HOME from the environment). Every failure is an answer; credentials are never read.
ModalStatus modal_status();

Json modal_status_json(ModalStatus const& status);

} // namespace tamsu
