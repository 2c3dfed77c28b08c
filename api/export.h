#pragma once
// Entry points keep C linkage; the version script decides what the shared
// library exports.
#include "Orvanlink.h"
