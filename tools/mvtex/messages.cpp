#include "tools/mvtex/messages.h"

#include <cstdio>

#include <unistd.h>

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
    if (file.empty()) {
        std::fprintf(stderr, "mvtex: %s%s\n", kind, message.c_str());
    } else {
        std::fprintf(stderr, "mvtex: %s: %s%s\n", file.c_str(), kind, message.c_str());
    }
}

}  // namespace

void ReportError(const std::string& file, const std::string& message) { Print(file, "", message); }

void ReportWarning(const std::string& file, const std::string& message) { Print(file, "warning: ", message); }

ProgressLine::ProgressLine(size_t total) : m_total(total), m_enabled(total > 1 && ::isatty(STDERR_FILENO) != 0) {}

ProgressLine::~ProgressLine() { ClearProgress(); }

void ProgressLine::Update(size_t done)
{
    if (!m_enabled) return;
    std::fprintf(stderr, "\r\033[Kmvtex: [%zu/%zu] converting", done, m_total);
    std::fflush(stderr);
    g_progressVisible = true;
}
