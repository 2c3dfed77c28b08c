// orvan-integrator-sim: the integrators' side as a program, for the demo and
// for trying the library by hand.
//   orvan-integrator-sim [--role NAME] [options]
// The role defaults to raw. A TCP role prints ADDR:PORT on a line once it
// listens and runs until SIGINT / SIGTERM (or --once).
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "integrator_sim.h"
#include "integrator_sim_raw.h"
#include "integrator_sim_itworks.h"
#include "integrator_sim_oobj.h"

// paperless roles
#include "integrator_sim_paperless.h"
#include "integrator_sim_tecnospeed.h"

namespace {

using orvan::sim::Role;

// One line per role; each branch adds its roles in its own slot.
const Role* const kRoles[] = {
    &orvan::sim::RawRole(),
    &orvan::sim::ItworksRole(),
    &orvan::sim::OobjRole(),

    // paperless roles here
    &orvan::sim::PaperlessRole(),
    &orvan::sim::TecnospeedRole(),
};

void Usage(std::ostream& out) {
    out << "usage: orvan-integrator-sim [--role NAME] [options]\nshared options of the TCP roles:\n"
        << orvan::sim::PeerProgram::kUsage;
    for (const Role* role : kRoles) out << "role " << role->name << ":\n" << role->usage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string name = "raw";
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        Usage(std::cout);
        return 0;
    }
    if (!args.empty() && args[0] == "--role") {
        if (args.size() < 2) {
            Usage(std::cerr);
            return 2;
        }
        name = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    for (const Role* role : kRoles) {
        if (name == role->name) return role->run(args);
    }
    std::cerr << "orvan-integrator-sim: no role " << name << "\n";
    Usage(std::cerr);
    return 2;
}
