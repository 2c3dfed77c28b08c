/*
 * Runs a peer without a responder: each argument must be one the shared program takes, and the
 * first unknown one ends the run before serving.
 */
#include "integrator_sim_raw.h"

namespace orvan::sim {

namespace {

int RunRaw(const std::vector<std::string>& args) {
    PeerProgram program("raw");
    for (size_t i = 0; i < args.size(); ++i) {
        if (!program.TakeOption(args, &i)) return program.Fail("unknown option: " + args[i]);
    }
    return program.Serve(nullptr);
}

}  // namespace

const Role& RawRole() {
    static const Role role = {"raw", "  (the shared options only)\n", RunRaw};
    return role;
}

}  // namespace orvan::sim
