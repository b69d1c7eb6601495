// The event observer of the Win32 stand-in (StandInSetEventObserver).
#pragma once

#include <win32_standin.h>

// Hands `event` to the installed observer, if any.
void NotifyStandInEvent(const StandInEvent& event);
