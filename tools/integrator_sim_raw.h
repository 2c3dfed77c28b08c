// The raw role: a TCP peer that answers the --reply bytes (or none) the way
// the shared options say. The smallest role; a model for the service roles.
#pragma once

#include "integrator_sim.h"

namespace orvan::sim {

const Role& RawRole();

}  // namespace orvan::sim
