// Stopping a run on SIGINT, SIGTERM or SIGHUP: the first signal only asks the
// run to stop after the frame it is drawing; a second one removes the frame
// file being written and exits at once with 128 + the signal number.
#pragma once

// Installs the handlers for the three signals (once per process).
void InstallRunInterrupt();

// The signal that asked the run to stop; 0 while none has arrived.
int RunInterruptSignal();

// The temporary file being written now, removed by a second signal; `path`
// is copied (a path too long for the handler's buffer is not registered).
void SetPendingFile(const char* path);
// No temporary file is being written any more.
void ClearPendingFile();
