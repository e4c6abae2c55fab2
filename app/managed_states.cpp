/*
 * Fills the registry with one empty shared instance of each component state; it runs once per
 * registry and before the first get, since a repeated or missing type aborts the program.
 */
#include "app/managed_states.h"

namespace tamsu {

void register_component_states(StateRegistry& states) {
    states.manage(std::make_shared<KernelState>());
    states.manage(std::make_shared<JupyterState>());
    states.manage(std::make_shared<PreviewState>());
    states.manage(std::make_shared<ProvenanceState>());
    states.manage(std::make_shared<RunState>());
    states.manage(std::make_shared<SshState>());
    states.manage(std::make_shared<AwakeState>());
    states.manage(std::make_shared<TerminalState>());
    states.manage(std::make_shared<AcpState>());
}

} // namespace tamsu
