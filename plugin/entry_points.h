// The fifteen entry points the host calls, cdecl, returning 1 for success
// and 0 for failure. They are reached only through the export directory by
// their decorated names (export_directory.cpp); none is exported under its
// plain name.
#pragma once

#include "records/host_records.h"

#include <windows.h>

// Identification: fills the maker, description and file-name buffers (10, 34
// and 13 bytes at least) and the two values. Reads nothing else.
int CHECK(tagZOT* zot, char* maker, char* description, char* fileName, DWORD* first, DWORD* second);
// Reads the INI configuration, clears the view block, creates the Direct3D object.
int START(tagZOT* zot);
// Releases the draw buffers, the device and the Direct3D object.
int END(tagZOT* zot);
// Device loss: phase 0 lets go of everything, any other phase rebuilds.
int RESTART(tagZOT* zot, int phase);

// Views outside 0 to 9 are refused (0) by the view entry points below.
// View 0 makes the device, its buffers and fixed states (returns 0, with
// nothing made and deviceMade clear, when no device can be created); views 1
// to 9 only record where they lie in the back buffer.
int ACC_MAKEVIEW(tagZOT* zot, int view);
// View 0 releases the draw buffers, the device and the Direct3D object.
int ACC_RELEASEVIEW(tagZOT* zot, int view);
// Draws the view's cell list.
int ACC_RASTER(tagZOT* zot, int view, DWORD flags);
// Presents the view and advances its flipParity; returns 1 even when Present
// failed. Without a device: no call, parity unchanged, returns 0.
int ACC_FLIP(tagZOT* zot, int view);
// Presents the view again without drawing; the HDC is not used. Returns 0
// and calls nothing without a device or with presentation off.
int ACC_REFRESH(tagZOT* zot, int view, HDC dc);
// Creates the record's device texture from its BMP file.
int ACC_LOADTEXTURE(tagZOT* zot, tagZOTTEXTURE* texture);
// Releases the record's device texture and frees its kept image.
int ACC_DELETETEXTURE(tagZOT* zot, tagZOTTEXTURE* texture);

// Accepted and ignored: return 1 for any arguments.
int ACC_CAMERA(tagZOT* zot, int value);
int ACC_FULLSCREEN(tagZOT* zot, int first, int second);
int ACC_GETSCREEN(tagZOT* zot, tagZOTCELL* cell, int first, int second, int third, tagRECT* rect);
int ACC_PUTSCREEN(tagZOT* zot, int first, int second, int third, tagZOTCELL* cell, tagRECT* rect);
