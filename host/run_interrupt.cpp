/*
 * One handler serves the three stop signals: the first signal is only recorded in a flag that the
 * run polls, and any later one removes the registered pending file and exits at once.
 * SetPendingFile and ClearPendingFile publish the path through g_pendingSet, fenced so that the
 * handler never sees the flag before the path.
 */
#include "host/run_interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

// Read by the handler: only sig_atomic_t flags and a fixed buffer that is
// complete before the flag that publishes it is set.
volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_pendingSet = 0;
char g_pendingPath[4096];

extern "C" void OnStopSignal(int signal)
{
    // The first signal returns at once so that the frame being drawn can finish.
    if (g_signal == 0) {
        g_signal = signal;
        return;
    }
    if (g_pendingSet) unlink(g_pendingPath);
    _exit(128 + signal);
}

}  // namespace

void InstallRunInterrupt()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets calls interrupted by the first signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int RunInterruptSignal()
{
    return g_signal;
}

void SetPendingFile(const char* path)
{
    // Clearing first keeps a signal that arrives during the copy from unlinking a half-written
    // path.
    ClearPendingFile();
    const size_t length = std::strlen(path);
    if (length >= sizeof(g_pendingPath)) return;
    std::memcpy(g_pendingPath, path, length + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_pendingSet = 1;
}

void ClearPendingFile()
{
    g_pendingSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
