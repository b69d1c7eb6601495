// SetDebugMute: silences the Direct3D debug runtime while the texture library
// probes formats and surfaces that may legitimately fail.
#pragma once

// Stores `mute` (1 or 0) and passes it to the "DebugSetMute" export of every
// loaded d3d9.dll / d3d9d.dll, unless the registry switch "TexLibDoNotMute"
// under HKEY_LOCAL_MACHINE\Software\Microsoft\Direct3D is nonzero. Returns
// the previous mute value. Process-wide state; drawing thread only.
int SetDebugMute(int mute);

// Forgets the resolved entry points, the cached registry switch and the mute
// value, so that a test can start again under other module or registry answers.
void ResetDebugMuteForTesting();
