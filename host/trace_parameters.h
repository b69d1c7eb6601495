// How the trace shows the arguments of each Direct3D method the stand-in
// records: their names and kinds, in recording order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How one recorded argument is shown.
enum class TraceArgKind : uint8_t {
    Unsigned,           // a number
    Signed,             // a number, sign-extended from 32 bits
    Hex,                // flags and colours: "0x..."
    Float,              // the bits of a 32-bit float
    Pointer,            // objects, handles, out pointers
    Rect,               // RECT*: present flag, then left, top, right, bottom
    Point,              // POINT*: present flag, then x, y
    Rects,              // D3DRECT* of the previous argument's count
    Viewport,           // D3DVIEWPORT9*
    Matrix,             // D3DMATRIX*
    PresentParameters,  // D3DPRESENT_PARAMETERS*
    Guid,               // REFIID: Data1
    Format,
    Pool,
    ResourceType,
    DeviceType,
    TransformState,
    RenderState,
    TextureStageState,
    SamplerState,
    PrimitiveType,
};

struct TraceParam {
    const char* name;
    TraceArgKind kind;
};

// The parameters of `method` ("IDirect3DDevice9::Clear"): its own entry, else
// the entry every interface shares for that method name ("::GetDesc"); null
// for a method without an entry.
const std::vector<TraceParam>* ParamsOf(const std::string& method);
