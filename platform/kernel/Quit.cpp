// The process's end: asked for by the bench, a signal or the program; PlatformExit runs the
// program's and the libraries' ExitInstance and then ends it without stopping the worker threads.
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include "platform/Kernel.h"
#include "platform/WinApp.h"

namespace {
struct QuitState {
    std::mutex lock;
    std::condition_variable requested;
    bool asked = false;
    int exitCode = 0;
};

QuitState& Quit()
{
    static QuitState* state = new QuitState;  // outlives the worker threads at exit
    return *state;
}

// The signal handler only writes a byte here; a watcher thread turns it into a request.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (g_signalPipe[1] >= 0) {
        ssize_t ignored = write(g_signalPipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void WatchQuitSignals()
{
    char byte;
    for (;;) {
        ssize_t n = read(g_signalPipe[0], &byte, 1);
        if (n == 1) {
            PlatformRequestQuit(0);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}
}  // namespace

void PlatformRequestQuit(int exitCode)
{
    QuitState& quit = Quit();
    std::lock_guard<std::mutex> guard(quit.lock);
    if (quit.asked)
        return;  // the first request decides the exit code
    quit.asked = true;
    quit.exitCode = exitCode;
    quit.requested.notify_all();
}

bool PlatformQuitRequested()
{
    QuitState& quit = Quit();
    std::lock_guard<std::mutex> guard(quit.lock);
    return quit.asked;
}

int PlatformWaitForQuit()
{
    QuitState& quit = Quit();
    std::unique_lock<std::mutex> lock(quit.lock);
    quit.requested.wait(lock, [&] { return quit.asked; });
    return quit.exitCode;
}

void PlatformExit(int exitCode)
{
    RunProgramExitInstance();
    RunLibraryExitInstances();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}

void InstallQuitSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(g_signalPipe, O_CLOEXEC) != 0) {
            std::perror("InstallQuitSignals: pipe");
            return;
        }
        fcntl(g_signalPipe[1], F_SETFL, fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
        try {
            std::thread(WatchQuitSignals).detach();
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "InstallQuitSignals: cannot start the watcher: %s\n", e.what());
            return;
        }
        struct sigaction action{};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });
}
