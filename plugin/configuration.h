// The plug-in's INI configuration: the debug wireframe switch and the clip mask.
#pragma once

// Reads "WIREFRAME" of section "DEBUG" and the "CLIPMASK" section from
// g_pluginState.iniPath into wireframe, clipMaskEnabled and clipMaskCorners.
// A missing file or key gives the defaults (wireframe off, mask off).
void ReadConfiguration();

// The eight corner keys of "CLIPMASK", in clipMaskCorners order, with their defaults.
struct ClipMaskCornerKey {
    const char* key;
    int defaultPercent;
};
extern const ClipMaskCornerKey kClipMaskCornerKeys[8];
