// Control surface of the Direct3D 9 stand-in for tests, benchmarks and the
// host simulator. Nothing here is a Direct3D call: it chooses what the adapter
// can do, makes chosen calls fail, records calls, counts live objects and reads
// rendered pixels back, as the real platform's tools would.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- Adapter profiles ------------------------------------------------------------
// What the one adapter can do. GetDeviceCaps reports the texture fields,
// CheckDeviceFormat accepts the listed formats, CreateDevice makes a HAL
// device only when halAvailable is set (a REF device can always be made).
struct D3DStandInProfile {
    std::string name;
    DWORD textureCaps = 0;  // D3DPTEXTURECAPS_* bits
    UINT maxTextureWidth = 4096;
    UINT maxTextureHeight = 4096;
    UINT maxVolumeExtent = 256;
    UINT maxTextureAspectRatio = 0;  // 0: no limit
    bool halAvailable = true;
    bool allTextureFormats = true;   // every texture format the device can create
    std::vector<D3DFORMAT> formats;  // used when allTextureFormats is false
    D3DFORMAT displayFormat = D3DFMT_X8R8G8B8;
    UINT displayWidth = 1024;
    UINT displayHeight = 768;
    UINT refreshRate = 60;
};

// The named profiles (false for an unknown name, *profile untouched):
//   "typical"    default: PERSPECTIVE|ALPHA|MIPMAP|POW2|NONPOW2CONDITIONAL|CUBEMAP|
//                VOLUMEMAP|MIPVOLUMEMAP|MIPCUBEMAP, 4096 x 4096, no aspect limit,
//                every texture format, HAL available
//   "pow2"       as typical, but powers of two always (no NONPOW2CONDITIONAL)
//   "square"     as "pow2" plus SQUAREONLY
//   "fewformats" as typical, but only A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4
//   "nomipmap"   as typical without MIPMAP, MIPVOLUMEMAP and MIPCUBEMAP
//   "nohal"      as typical, but CreateDevice refuses HAL (D3DERR_NOTAVAILABLE)
//   "tiny"       as typical with 256 x 256 textures at most and aspect ratio 8
bool D3DStandInProfileByName(const char* name, D3DStandInProfile* profile);
std::vector<std::string> D3DStandInProfileNames();
// Sets the adapter's profile; devices read it on every query (caps, formats).
void D3DStandInSetProfile(const D3DStandInProfile& profile);
// D3DStandInSetProfile of a named profile; false (and no change) for an unknown name.
bool D3DStandInUseProfile(const char* name);
D3DStandInProfile D3DStandInGetProfile();
// Presentation parameters of a windowed width x height device as the plug-in
// makes it: one X8R8G8B8 back buffer, copy swap, D24X8 depth, default interval.
// For tests and tools that need a device to work with.
D3DPRESENT_PARAMETERS D3DStandInWindowedParameters(UINT width, UINT height);
// True when the software device can create textures of this format (every
// format of the product's pixel format table except the depth formats).
bool D3DStandInIsTextureFormat(D3DFORMAT format);
// The one table of format names: Direct3D's formats by their enumerator name
// ("D3DFMT_A8R8G8B8", D3DFMT_UNKNOWN and the buffer formats included), the
// texture library's own FourCC formats by their four characters ("AL16",
// " R16"); null for any other code. Static strings.
const char* D3DStandInFormatName(D3DFORMAT format);

// --- Fault injection ---------------------------------------------------------------
// Makes the next `times` calls of `method` return `result` and do nothing else
// (creation calls leave their out pointer null); times -1 = every call from now
// on. `method` is the fully qualified name of the call log, for example
// "IDirect3DDevice9::Present", "IDirect3DVertexBuffer9::Lock",
// "IDirect3DSurface9::LockRect", "IDirect3D9::CreateDevice" or "Direct3DCreate9"
// (which then returns null whatever `result` says). CreateDevice also takes
// "IDirect3D9::CreateDevice/HAL" and "IDirect3D9::CreateDevice/REF". Any
// HRESULT, S_FALSE and other positive codes included. The first `skip` calls
// of `method` pass untouched, so that a chosen occurrence can be failed.
void D3DStandInInjectFault(const char* method, HRESULT result, int times = 1, int skip = 0);
void D3DStandInClearFaults();

// --- Call log ---------------------------------------------------------------------
// One call on any stand-in interface (AddRef, Release and Direct3DCreate9
// included). `args` holds every argument in order: integers and enums as their
// value, floats as the bits of the 32-bit float, pointers to objects or handles
// as their address (0 for null). A structure passed by pointer adds one arg, 1
// (present) or 0 (null), followed by its fields when present: RECT, D3DRECT and
// POINT field by field, D3DVIEWPORT9 (MinZ/MaxZ as float bits), D3DMATRIX (16
// float bits), D3DPRESENT_PARAMETERS (its 14 fields, hDeviceWindow as address).
// `text` is the short form "SetRenderState(7, 1)": the short method name,
// integers in decimal, floats as %g, object pointers and handles as "ptr" or
// "null", structures as "{f1, f2, ...}" or "null", out pointers as "ptr"/"null".
struct D3DStandInCall {
    std::string method;  // "IDirect3DDevice9::SetRenderState"
    std::vector<uint64_t> args;
    std::string text;    // "SetRenderState(7, 1)"
    HRESULT result = 0;  // for AddRef/Release: the new reference count
    // IDirect3DIndexBuffer9::Unlock: the bytes of the range the last Lock
    // returned, as they are at the Unlock; empty for every other call.
    std::vector<uint8_t> data;
};
void D3DStandInRecordCalls(bool on);  // off at start
void D3DStandInClearCalls();
std::vector<D3DStandInCall> D3DStandInCalls();
// The texts of the recorded calls whose qualified method or text starts with
// `prefix` ("IDirect3DDevice9::", "SetRenderState", ...); all for null.
std::vector<std::string> D3DStandInCallTexts(const char* prefix = nullptr);
// Called with each call as it is recorded (recording on), in the calling
// thread, so that a tool can interleave the calls with its own events; an
// empty function removes it. The call is also appended to the log.
void D3DStandInSetCallObserver(std::function<void(const D3DStandInCall&)> observer);

// --- Live objects -----------------------------------------------------------------
// Objects whose reference count is above zero. Texture levels belong to their
// texture and are not counted as surfaces; the back buffer and depth buffer
// belong to their device.
struct D3DStandInLiveCounts {
    int direct3d = 0;
    int devices = 0;
    int textures = 0;  // 2D and volume textures
    int surfaces = 0;  // stand-alone surfaces: render targets
    int vertexBuffers = 0;
    int indexBuffers = 0;
    int Total() const { return direct3d + devices + textures + surfaces + vertexBuffers + indexBuffers; }
};
D3DStandInLiveCounts D3DStandInLiveObjects();
// "d3d 1, devices 1, textures 3, surfaces 0, vertex buffers 1, index buffers 1"
std::string D3DStandInDescribeLive();
// A released object keeps its shell so that a later call on it aborts with a
// message; the most recent `count` shells are kept (4096 by default), older
// ones are freed. A sanitizer build that catches a use after free by itself
// sets 0, so that every release frees at once.
void D3DStandInSetReleasedShellLimit(size_t count);

// --- Read-back ----------------------------------------------------------------------
// A device's back buffer as 0x00RRGGBB words, or its depth buffer as 24-bit
// values (0 near .. 0xFFFFFF far), row by row, read without a Direct3D call.
// Empty (0 x 0) for a null or released device, or a device without depth buffer.
struct D3DStandInPlane {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> values;  // width * height, rows top to bottom
    uint32_t At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};
D3DStandInPlane D3DStandInBackBufferPixels(IDirect3DDevice9* device);
D3DStandInPlane D3DStandInDepthValues(IDirect3DDevice9* device);
inline float D3DStandInDepthToFloat(uint32_t depth24)
{
    return static_cast<float>(depth24) / 16777215.0f;
}

// --- Rendering switch ---------------------------------------------------------------
// Off: draw calls, Clear and Present still validate, record and return what they
// would, but no pixel is touched (benchmarks of the product measure the product).
void D3DStandInSetRendering(bool on);  // on at start
bool D3DStandInRendering();

// --- Unsupported states -------------------------------------------------------------
// The software pipeline draws a texture stage operation or argument, blend
// operation or blend factor it does not implement as the nearest one it does
// (MODULATE, the diffuse colour, ADD, ONE), with no error from any call; each
// distinct (state, value) met by a draw since the last clear is listed here,
// so that a test can fail instead of passing on approximate pixels. The test
// programs that link the stand-in check after every test that it is empty
// (tests/support/d3d9_test_main.cpp); a test that sets one on purpose clears it.
struct D3DStandInUnsupportedState {
    std::string state;  // "texture stage operation", "texture stage argument", "blend operation", "blend factor"
    DWORD value = 0;    // the value set: D3DTOP_*, D3DTA_*, D3DBLENDOP_* or D3DBLEND_*
};
// In the order of first use since the last clear.
std::vector<D3DStandInUnsupportedState> D3DStandInUnsupportedStates();
// "texture stage operation 26, blend factor 14"; empty when the list is.
std::string D3DStandInDescribeUnsupportedStates();
void D3DStandInClearUnsupportedStates();

// --- DebugSetMute -------------------------------------------------------------------
// The in-process module "d3d9.dll" (registered by Direct3DCreate9) exports
// "DebugSetMute"; this records how it was called.
struct D3DStandInMuteRecord {
    int calls = 0;            // number of calls since the last reset
    int lastValue = -1;       // argument of the last call; -1 before any
    std::vector<int> values;  // every argument, in order
};
D3DStandInMuteRecord D3DStandInDebugSetMuteRecord();
void D3DStandInResetDebugSetMute();

// --- Reset -------------------------------------------------------------------------
// Back to the start state for the next test: "typical" profile, no faults, call
// recording off, the log empty and no call observer, rendering on, DebugSetMute record cleared.
// Live objects and the unsupported-state list are not touched (a fixture resets
// in its teardown; the list is checked after it).
void D3DStandInReset();
