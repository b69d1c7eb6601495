// The Win32 stand-in's call log and fault injection (StandInInjectFault,
// StandInRecordCalls). Every stand-in Win32 function reports itself here on
// entry; the ones with a failure convention ask whether to fail.
#pragma once

#include <windows.h>

// Logs a call of `function` and answers whether an injected fault makes it
// fail; then the fault's code is the last error, and `*error` too when given.
bool CallFails(const char* function, DWORD* error = nullptr);

// Logs a call of a function that cannot fail.
void NoteCall(const char* function);
