// The ZOT host's records as the plug-in, its rasteriser and the host
// simulator see them. The host is a 32-bit Windows program and owns every
// byte of these records; their layout is fixed. Fields the plug-in does not
// use are kept as explicit reserved bytes so that no offset depends on the
// compiler's padding. The offsets are checked below whenever pointers are 4
// bytes wide (the host's ABI); on a 64-bit build the pointer fields widen and
// everything keeps its order.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

struct tagZOT;
struct tagZOTTEXTURE;
struct tagZOTCELL;  // appears only in the signatures of ACC_GETSCREEN and ACC_PUTSCREEN

// Host callbacks (cdecl); the plug-in ignores their results.
typedef int (*ZotViewProc)(tagZOT* zot, int view);
typedef int (*ZotTextureProc)(tagZOT* zot, tagZOTTEXTURE* texture);

inline constexpr int kViewCount = 10;
inline constexpr int kTextureSlotCount = 500;

// The host passes views 0 to 9 only; anything else is refused before it can
// index a per-view array.
inline bool IsViewIndex(int view)
{
    return view >= 0 && view < kViewCount;
}

// One of the host's ten views (52 bytes).
struct tagZOTVIEW {
    int32_t inUse;       // non-zero while the host holds the view; RESTART re-makes these
    int32_t flipParity;  // ACC_FLIP alternates it 0, 1, 0, 1
    int32_t x;           // view 0: where the back buffer goes in the window; others: base position
    int32_t y;
    int32_t width;  // view 0: back-buffer width; every view: presented width
    int32_t height;
    int32_t offsetX;  // views 1 to 9: added to x for the drawing area
    int32_t offsetY;
    int32_t drawWidth;  // views 1 to 9: size of the drawing area in the back buffer
    int32_t drawHeight;
    int32_t reserved40;
    int32_t reserved44;
    int32_t releaseMark;  // the host's own; ACC_RELEASEVIEW for view 0 writes 0 here
};

// One of the host's texture slots (348 bytes).
struct tagZOTTEXTURE {
    int32_t inUse;               // non-zero when the slot holds a texture
    char fileName[320];          // NUL-terminated path of the image file
    IDirect3DTexture9* texture;  // the device texture; null when none
    void* imageData;             // the DDS image the texture was made from, owned by the plug-in
    int32_t imageSize;           // bytes of imageData
    int32_t blackTransparent;    // non-zero: pure black texels become transparent
    uint8_t reserved340[8];
};

// A corner of a cell (32 bytes).
struct CellCorner {
    double x;  // render-target pixels, used unchanged
    double y;
    double z;  // host depth, mapped through depthNear and depthFar
    double w;  // perspective w: larger is farther
};

// One 400-byte record of the host's cell list: a projected triangle.
struct alignas(8) CellRecord {
    int32_t header;  // the host's own; the clip-mask cells set it to 1
    uint8_t reserved4[52];
    CellCorner corner[3];
    uint8_t reserved152[96];
    int32_t red[3];  // per corner, 0 to 255
    int32_t green[3];
    int32_t blue[3];
    int32_t transparency[3];  // 0 opaque to 255 invisible
    uint8_t reserved296[24];
    tagZOTTEXTURE* textureRecord;  // null for an untextured cell
    uint8_t reserved324[4];
    double u[3];
    double v[3];
    uint32_t flags;  // CELL_* bits
    uint8_t reserved380[16];
    int32_t translucent;  // non-zero: drawn in the translucent pass
};

// The part of each 144-byte per-view block that the plug-in reads.
struct tagZOTVIEWFOG {
    double viewFogOffset;  // subtracted from fogStart when the view is drawn
    uint8_t reserved8[136];
};

// The host's main state record, passed first to every entry point.
struct alignas(8) tagZOT {
    HWND hWnd;  // the host's window
    tagZOTVIEW views[kViewCount];
    uint8_t reserved524[100];
    tagZOTVIEWFOG viewFog[kViewCount];
    uint8_t reserved2064[1104];
    int32_t batchTriangles;  // capacity of one draw batch, read when view 0 is made
    uint8_t reserved3172[4];
    CellRecord* cells;  // the cell list of the current ACC_RASTER
    int32_t cellCount;  // 0 or less: empty list
    uint8_t reserved3184[8];
    double fogSwitch;  // exactly -1.0: no fog this frame
    double fogStart;
    double fogEnd;
    uint8_t reserved3216[16];
    double depthNear;
    double depthFar;
    uint8_t reserved3248[8];
    tagZOTTEXTURE textures[kTextureSlotCount];
    uint8_t reserved177256[8576];
    int32_t acceleratorReady;  // set to 1 by START and by RESTART's rebuilding phase
    uint8_t reserved185836[16];
    ZotViewProc makeViewProc;     // RESTART (rebuild): re-make a view in use
    ZotViewProc releaseViewProc;  // RESTART (phase 0): release a view, 9 down to 0
    uint8_t reserved185860[28];
    ZotTextureProc reloadTextureProc;  // RESTART (rebuild): reload a slot whose texture is null
    uint8_t reserved185892[4];
};

// The host's ABI: checked whenever pointers are 4 bytes (the 32-bit build).
#define MORVELAN_HOST_OFFSET(type, field, offset) \
    static_assert(sizeof(void*) != 4 || offsetof(type, field) == (offset), #type "::" #field " offset")
#define MORVELAN_HOST_SIZE(type, size) static_assert(sizeof(void*) != 4 || sizeof(type) == (size), #type " size")

MORVELAN_HOST_SIZE(tagZOTVIEW, 52);
MORVELAN_HOST_OFFSET(tagZOTVIEW, flipParity, 4);
MORVELAN_HOST_OFFSET(tagZOTVIEW, x, 8);
MORVELAN_HOST_OFFSET(tagZOTVIEW, drawWidth, 32);
MORVELAN_HOST_OFFSET(tagZOTVIEW, drawHeight, 36);
MORVELAN_HOST_OFFSET(tagZOTVIEW, releaseMark, 48);

MORVELAN_HOST_SIZE(tagZOTTEXTURE, 348);
MORVELAN_HOST_OFFSET(tagZOTTEXTURE, fileName, 4);
MORVELAN_HOST_OFFSET(tagZOTTEXTURE, texture, 324);
MORVELAN_HOST_OFFSET(tagZOTTEXTURE, imageData, 328);
MORVELAN_HOST_OFFSET(tagZOTTEXTURE, imageSize, 332);
MORVELAN_HOST_OFFSET(tagZOTTEXTURE, blackTransparent, 336);

static_assert(sizeof(CellCorner) == 32, "CellCorner size");
MORVELAN_HOST_SIZE(CellRecord, 400);
MORVELAN_HOST_OFFSET(CellRecord, corner, 56);
MORVELAN_HOST_OFFSET(CellRecord, red, 248);
MORVELAN_HOST_OFFSET(CellRecord, green, 260);
MORVELAN_HOST_OFFSET(CellRecord, blue, 272);
MORVELAN_HOST_OFFSET(CellRecord, transparency, 284);
MORVELAN_HOST_OFFSET(CellRecord, textureRecord, 320);
MORVELAN_HOST_OFFSET(CellRecord, u, 328);
MORVELAN_HOST_OFFSET(CellRecord, v, 352);
MORVELAN_HOST_OFFSET(CellRecord, flags, 376);
MORVELAN_HOST_OFFSET(CellRecord, translucent, 396);

MORVELAN_HOST_SIZE(tagZOTVIEWFOG, 144);
MORVELAN_HOST_OFFSET(tagZOT, views, 4);
MORVELAN_HOST_OFFSET(tagZOT, viewFog, 624);
MORVELAN_HOST_OFFSET(tagZOT, batchTriangles, 3168);
MORVELAN_HOST_OFFSET(tagZOT, cells, 3176);
MORVELAN_HOST_OFFSET(tagZOT, cellCount, 3180);
MORVELAN_HOST_OFFSET(tagZOT, fogSwitch, 3192);
MORVELAN_HOST_OFFSET(tagZOT, fogStart, 3200);
MORVELAN_HOST_OFFSET(tagZOT, fogEnd, 3208);
MORVELAN_HOST_OFFSET(tagZOT, depthNear, 3232);
MORVELAN_HOST_OFFSET(tagZOT, depthFar, 3240);
MORVELAN_HOST_OFFSET(tagZOT, textures, 3256);
MORVELAN_HOST_OFFSET(tagZOT, acceleratorReady, 185832);
MORVELAN_HOST_OFFSET(tagZOT, makeViewProc, 185852);
MORVELAN_HOST_OFFSET(tagZOT, releaseViewProc, 185856);
MORVELAN_HOST_OFFSET(tagZOT, reloadTextureProc, 185888);
MORVELAN_HOST_SIZE(tagZOT, 185896);

#undef MORVELAN_HOST_OFFSET
#undef MORVELAN_HOST_SIZE

// Flags of CellRecord::flags.
inline constexpr uint32_t CELL_NO_FOG = 0x10;
inline constexpr uint32_t CELL_OUTLINE = 0x40;
inline constexpr uint32_t CELL_BLEND_ADD = 0x100;
inline constexpr uint32_t CELL_BLEND_SUB = 0x200;
inline constexpr uint32_t CELL_KEEP_ORDER = 0x80000000u;

// Bit of ACC_RASTER's flag argument: every cell of the view is an outline.
inline constexpr uint32_t RASTER_OUTLINE_ALL = 0x20000000u;
