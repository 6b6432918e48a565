// A private Xvfb for tests that need an X server of their own (they switch lock keys or type
// into windows): started on a display number the server picks itself, so test programs
// running side by side never share one.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

inline void stop_private_x_server(pid_t server) {
    if (server <= 0) return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

// Starts Xvfb with one screen of the given geometry (e.g. "320x240x24") and points DISPLAY at
// it. The server's process id, or 0 when it could not be started (no Xvfb, no answer in 10 s).
inline pid_t start_private_x_server(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",    "-displayfd", fd.c_str(), "-nolisten", "tcp",
                          "-screen", "0",          screen,     nullptr};
    pid_t server = 0;
    if (posix_spawnp(&server, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        server = 0;
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (server > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        stop_private_x_server(server);
        return 0;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return server;
}
