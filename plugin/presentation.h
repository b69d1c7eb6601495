// Presenting views into the host's window.
#pragma once

#include <windows.h>

// Presents currentView's rectangle of the back buffer into `destination`
// (view-relative; moved to view 0's place in the window). Of a view reaching
// outside the back buffer only the part inside is presented, into the
// matching part of `destination`; a view with nothing inside presents nothing.
// Returns 1, or 0 after a failure reported through ReportError or when there
// is no device.
int PresentView(const RECT& destination);
