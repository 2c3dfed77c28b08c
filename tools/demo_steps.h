// Steps of the demo program beyond the sample receipt. Each family adds one
// file tools/demo_<family>.cpp that registers its step by name; the demo script
// names the steps to run, in order, after the sample receipt.
#pragma once

#include <string>

struct DemoContext {
    std::string printer;  // printer simulator address (port 9100)
    std::string dir;      // working folder: Orvanlink.xml, venda.bin, logs
    std::string option;   // the step's own option ("name=option" on the command line)
};

using DemoStepFn = int (*)(const DemoContext&);  // 0 = the step did its job

struct DemoStepRegistrar {
    DemoStepRegistrar(const char* name, DemoStepFn fn);
};

#define DEMO_STEP(name, fn) static DemoStepRegistrar demoStepRegistrar_##fn(name, fn)
