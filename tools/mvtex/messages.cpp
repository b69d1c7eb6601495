#include "tools/mvtex/messages.h"

#include <chrono>
#include <cstdio>

#include <unistd.h>

#include "cmdline/program_messages.h"

namespace {

// The progress line currently on the terminal, if any; cleared before other output.
bool g_progressVisible = false;

void ClearProgress()
{
    if (g_progressVisible) {
        std::fputs("\r\033[K", stderr);
        g_progressVisible = false;
    }
}

void Print(const std::string& file, const char* kind, const std::string& message)
{
    ClearProgress();
    PrintProgramError("mvtex", (file.empty() ? "" : file + ": ") + kind + message);
}

}  // namespace

void ReportError(const std::string& file, const std::string& message)
{
    Print(file, "", message);
}

void ReportWarning(const std::string& file, const std::string& message)
{
    Print(file, "warning: ", message);
}

ProgressLine::ProgressLine(size_t total) : m_total(total), m_enabled(total > 1 && ::isatty(STDERR_FILENO) != 0) {}

ProgressLine::~ProgressLine()
{
    ClearProgress();
}

void ProgressLine::Update(size_t done)
{
    if (!m_enabled) return;
    // A few updates a second are enough for the eye and cheap for the terminal.
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (done != m_total && m_lastShown >= 0.0 && now - m_lastShown < 0.1) return;
    m_lastShown = now;
    std::fprintf(stderr, "\r\033[Kmvtex: [%zu/%zu] converting", done, m_total);
    std::fflush(stderr);
    g_progressVisible = true;
}
