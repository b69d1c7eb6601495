// Puts the calling thread under the "C" numeric locale for the life of the
// object, so that the text-headed readers parse "1.5" the same way whatever
// locale the host chose, and gives the caller's setting back afterwards.
#pragma once

#include <clocale>
#include <locale.h>

class ScopedCNumericLocale {
public:
    ScopedCNumericLocale();
    ~ScopedCNumericLocale();
    ScopedCNumericLocale(const ScopedCNumericLocale&) = delete;
    ScopedCNumericLocale& operator=(const ScopedCNumericLocale&) = delete;

private:
    locale_t m_cLocale = static_cast<locale_t>(0);   // thread locale in force, or 0
    locale_t m_previous = static_cast<locale_t>(0);  // what uselocale had before
    char* m_previousName = nullptr;                  // process-wide fallback: saved LC_NUMERIC name
};
