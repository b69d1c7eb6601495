#include "imagefile/numeric_locale.h"

#include <cstdlib>
#include <cstring>

ScopedCNumericLocale::ScopedCNumericLocale()
{
    // Preferred: a per-thread locale that differs from the caller's only in
    // LC_NUMERIC. It leaves the process-wide setting and other threads alone.
    locale_t current = uselocale(static_cast<locale_t>(0));
    locale_t base = duplocale(current);
    if (base != static_cast<locale_t>(0)) {
        m_cLocale = newlocale(LC_NUMERIC_MASK, "C", base);
        if (m_cLocale == static_cast<locale_t>(0)) {
            freelocale(base);
        }
    }
    if (m_cLocale != static_cast<locale_t>(0)) {
        m_previous = uselocale(m_cLocale);
        return;
    }
    // Fallback: switch the process-wide numeric locale and remember its name.
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    if (name != nullptr) {
        m_previousName = strdup(name);
    }
    if (m_previousName == nullptr || std::strcmp(m_previousName, "C") != 0) {
        std::setlocale(LC_NUMERIC, "C");
    }
}

ScopedCNumericLocale::~ScopedCNumericLocale()
{
    if (m_cLocale != static_cast<locale_t>(0)) {
        uselocale(m_previous);
        freelocale(m_cLocale);
        return;
    }
    if (m_previousName != nullptr) {
        if (std::strcmp(m_previousName, "C") != 0) {
            std::setlocale(LC_NUMERIC, m_previousName);
        }
        std::free(m_previousName);
    }
}
