// Running a body in a child process, optionally with a folder of its own:
// a small tmpfs (1 MiB unless asked) in a mount namespace of its own, for full-disk and
// read-only-folder cases that root cannot stage with permissions.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

// Runs body in a child process; its exit status is the result (100 when it
// did not exit).
inline int InChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// 77 when the namespace cannot be made here.
inline int InOwnMount(const std::string& dir, const std::function<int()>& body, const char* size = "size=1m") {
    return InChild([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, size) != 0) return 77;
        if (chdir(dir.c_str()) != 0) return 77;
        return body();
    });
}

}  // namespace testsupport
