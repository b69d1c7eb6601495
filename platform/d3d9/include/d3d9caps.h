// Direct3D 9 stand-in: device capabilities, under the real names and values.
#pragma once

#include <d3d9types.h>

// Capabilities of one device type on one adapter. The fields keep the API's
// names and order; the software device fills the texture fields from the
// adapter profile (d3d9_standin.h) and the rest from what it really does.
typedef struct _D3DCAPS9 {
    // DeviceType and AdapterOrdinal name the device type and adapter these caps describe; the
    // profile's settings stand for the one adapter.
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    // Takes the profile's textureCaps bits, the D3DPTEXTURECAPS_* flags below. The named profiles
    // differ mostly here: "pow2" clears NONPOW2CONDITIONAL and "square" adds SQUAREONLY.
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    // MaxTextureWidth, MaxTextureHeight and MaxVolumeExtent come from the profile's limits: 4096,
    // 4096 and 256 by default, and 256 x 256 textures in "tiny".
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    // Copied from the profile, where 0 means no limit. "tiny" sets 8, which a 256 x 32 texture
    // just meets.
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
} D3DCAPS9;

// TextureCaps bits.
#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001L
// POW2 without NONPOW2CONDITIONAL asks for power-of-two dimensions on every texture. With both
// bits set, 2D textures of other sizes are allowed under conditions; the typical profile sets
// both.
#define D3DPTEXTURECAPS_POW2 0x00000002L
#define D3DPTEXTURECAPS_ALPHA 0x00000004L
// Width must equal height; the "square" profile adds this bit to "pow2".
#define D3DPTEXTURECAPS_SQUAREONLY 0x00000020L
#define D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE 0x00000040L
#define D3DPTEXTURECAPS_ALPHAPALETTE 0x00000080L
#define D3DPTEXTURECAPS_NONPOW2CONDITIONAL 0x00000100L
#define D3DPTEXTURECAPS_PROJECTED 0x00000400L
#define D3DPTEXTURECAPS_CUBEMAP 0x00000800L
#define D3DPTEXTURECAPS_VOLUMEMAP 0x00002000L
// MIPMAP, MIPVOLUMEMAP and MIPCUBEMAP are the three bits the "nomipmap" profile clears.
#define D3DPTEXTURECAPS_MIPMAP 0x00004000L
#define D3DPTEXTURECAPS_MIPVOLUMEMAP 0x00008000L
#define D3DPTEXTURECAPS_MIPCUBEMAP 0x00010000L
#define D3DPTEXTURECAPS_CUBEMAP_POW2 0x00020000L
#define D3DPTEXTURECAPS_VOLUMEMAP_POW2 0x00040000L
#define D3DPTEXTURECAPS_NOPROJECTEDBUMPENV 0x00200000L

// Texture filter caps bits (TextureFilterCaps, StretchRectFilterCaps).
#define D3DPTFILTERCAPS_MINFPOINT 0x00000100L
// Each filter group takes two bits, point and linear: minification at bits 8 and 9, mipmap at 16
// and 17, magnification at 24 and 25.
#define D3DPTFILTERCAPS_MINFLINEAR 0x00000200L
#define D3DPTFILTERCAPS_MIPFPOINT 0x00010000L
#define D3DPTFILTERCAPS_MIPFLINEAR 0x00020000L
#define D3DPTFILTERCAPS_MAGFPOINT 0x01000000L
#define D3DPTFILTERCAPS_MAGFLINEAR 0x02000000L

// Texture address caps bits.
#define D3DPTADDRESSCAPS_WRAP 0x00000001L
// WRAP, MIRROR and CLAMP are the only addressing bits defined here, so only these modes can be
// announced.
#define D3DPTADDRESSCAPS_MIRROR 0x00000002L
#define D3DPTADDRESSCAPS_CLAMP 0x00000004L

// Device caps bits.
#define D3DDEVCAPS_EXECUTESYSTEMMEMORY 0x00000010L
#define D3DDEVCAPS_TLVERTEXSYSTEMMEMORY 0x00000040L
#define D3DDEVCAPS_TEXTURESYSTEMMEMORY 0x00000100L
#define D3DDEVCAPS_DRAWPRIMTLVERTEX 0x00000400L
#define D3DDEVCAPS_CANRENDERAFTERFLIP 0x00000800L
// Set in DevCaps only when rasterization is meant to be reported as hardware.
#define D3DDEVCAPS_HWRASTERIZATION 0x00080000L

// Fog and shading caps bits.
#define D3DPRASTERCAPS_FOGVERTEX 0x00000080L
// FOGTABLE covers the per-pixel table modes (linear, exp, exp2), and FOGVERTEX covers fog taken
// from each vertex, the two fog paths the pixel pipeline draws.
#define D3DPRASTERCAPS_FOGTABLE 0x00000100L
#define D3DPRASTERCAPS_WFOG 0x00100000L
// Gouraud shading of colour, specular, alpha and fog, each interpolated across a triangle.
#define D3DPSHADECAPS_COLORGOURAUDRGB 0x00000008L
#define D3DPSHADECAPS_SPECULARGOURAUDRGB 0x00000200L
#define D3DPSHADECAPS_ALPHAGOURAUDBLEND 0x00004000L
#define D3DPSHADECAPS_FOGGOURAUD 0x00080000L
