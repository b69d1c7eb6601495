// What mvtex says on standard error: one line per problem, naming the file,
// and a progress line that only a terminal sees.
#pragma once

#include <cstddef>
#include <string>

// "mvtex: FILE: message" (or "mvtex: message" when `file` is empty).
void ReportError(const std::string& file, const std::string& message);
// "mvtex: FILE: warning: message".
void ReportWarning(const std::string& file, const std::string& message);

// "[done/total] converting" rewritten in place on standard error, shown only
// when standard error is a terminal; errors printed meanwhile clear it first.
class ProgressLine {
public:
    explicit ProgressLine(size_t total);
    ~ProgressLine();
    void Update(size_t done);

private:
    size_t m_total;
    bool m_enabled;
    double m_lastShown = -1.0;  // seconds on a steady clock
};
