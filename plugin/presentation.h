// Presenting views into the host's window.
#pragma once

#include <windows.h>

// Presents currentView's rectangle of the back buffer into `destination`
// (view-relative; moved to view 0's place in the window). Returns 1, or 0
// after a failure reported through ReportError or when there is no device.
int PresentView(const RECT& destination);
