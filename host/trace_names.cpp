#include "host/trace_names.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct EnumName {
    uint32_t value;
    const char* name;
};

// Enumerations of the stand-in's headers, value and name.
const EnumName kFormatNames[] = {
    {static_cast<uint32_t>(D3DFMT_UNKNOWN), "D3DFMT_UNKNOWN"},
    {static_cast<uint32_t>(D3DFMT_R8G8B8), "D3DFMT_R8G8B8"},
    {static_cast<uint32_t>(D3DFMT_A8R8G8B8), "D3DFMT_A8R8G8B8"},
    {static_cast<uint32_t>(D3DFMT_X8R8G8B8), "D3DFMT_X8R8G8B8"},
    {static_cast<uint32_t>(D3DFMT_R5G6B5), "D3DFMT_R5G6B5"},
    {static_cast<uint32_t>(D3DFMT_X1R5G5B5), "D3DFMT_X1R5G5B5"},
    {static_cast<uint32_t>(D3DFMT_A1R5G5B5), "D3DFMT_A1R5G5B5"},
    {static_cast<uint32_t>(D3DFMT_A4R4G4B4), "D3DFMT_A4R4G4B4"},
    {static_cast<uint32_t>(D3DFMT_R3G3B2), "D3DFMT_R3G3B2"},
    {static_cast<uint32_t>(D3DFMT_A8), "D3DFMT_A8"},
    {static_cast<uint32_t>(D3DFMT_A8R3G3B2), "D3DFMT_A8R3G3B2"},
    {static_cast<uint32_t>(D3DFMT_X4R4G4B4), "D3DFMT_X4R4G4B4"},
    {static_cast<uint32_t>(D3DFMT_A2B10G10R10), "D3DFMT_A2B10G10R10"},
    {static_cast<uint32_t>(D3DFMT_A8B8G8R8), "D3DFMT_A8B8G8R8"},
    {static_cast<uint32_t>(D3DFMT_X8B8G8R8), "D3DFMT_X8B8G8R8"},
    {static_cast<uint32_t>(D3DFMT_G16R16), "D3DFMT_G16R16"},
    {static_cast<uint32_t>(D3DFMT_A2R10G10B10), "D3DFMT_A2R10G10B10"},
    {static_cast<uint32_t>(D3DFMT_A16B16G16R16), "D3DFMT_A16B16G16R16"},
    {static_cast<uint32_t>(D3DFMT_A8P8), "D3DFMT_A8P8"},
    {static_cast<uint32_t>(D3DFMT_P8), "D3DFMT_P8"},
    {static_cast<uint32_t>(D3DFMT_L8), "D3DFMT_L8"},
    {static_cast<uint32_t>(D3DFMT_A8L8), "D3DFMT_A8L8"},
    {static_cast<uint32_t>(D3DFMT_A4L4), "D3DFMT_A4L4"},
    {static_cast<uint32_t>(D3DFMT_V8U8), "D3DFMT_V8U8"},
    {static_cast<uint32_t>(D3DFMT_L6V5U5), "D3DFMT_L6V5U5"},
    {static_cast<uint32_t>(D3DFMT_X8L8V8U8), "D3DFMT_X8L8V8U8"},
    {static_cast<uint32_t>(D3DFMT_Q8W8V8U8), "D3DFMT_Q8W8V8U8"},
    {static_cast<uint32_t>(D3DFMT_V16U16), "D3DFMT_V16U16"},
    {static_cast<uint32_t>(D3DFMT_A2W10V10U10), "D3DFMT_A2W10V10U10"},
    {static_cast<uint32_t>(D3DFMT_UYVY), "D3DFMT_UYVY"},
    {static_cast<uint32_t>(D3DFMT_R8G8_B8G8), "D3DFMT_R8G8_B8G8"},
    {static_cast<uint32_t>(D3DFMT_YUY2), "D3DFMT_YUY2"},
    {static_cast<uint32_t>(D3DFMT_G8R8_G8B8), "D3DFMT_G8R8_G8B8"},
    {static_cast<uint32_t>(D3DFMT_DXT1), "D3DFMT_DXT1"},
    {static_cast<uint32_t>(D3DFMT_DXT2), "D3DFMT_DXT2"},
    {static_cast<uint32_t>(D3DFMT_DXT3), "D3DFMT_DXT3"},
    {static_cast<uint32_t>(D3DFMT_DXT4), "D3DFMT_DXT4"},
    {static_cast<uint32_t>(D3DFMT_DXT5), "D3DFMT_DXT5"},
    {static_cast<uint32_t>(D3DFMT_D16_LOCKABLE), "D3DFMT_D16_LOCKABLE"},
    {static_cast<uint32_t>(D3DFMT_D32), "D3DFMT_D32"},
    {static_cast<uint32_t>(D3DFMT_D15S1), "D3DFMT_D15S1"},
    {static_cast<uint32_t>(D3DFMT_D24S8), "D3DFMT_D24S8"},
    {static_cast<uint32_t>(D3DFMT_D24X8), "D3DFMT_D24X8"},
    {static_cast<uint32_t>(D3DFMT_D24X4S4), "D3DFMT_D24X4S4"},
    {static_cast<uint32_t>(D3DFMT_D16), "D3DFMT_D16"},
    {static_cast<uint32_t>(D3DFMT_D32F_LOCKABLE), "D3DFMT_D32F_LOCKABLE"},
    {static_cast<uint32_t>(D3DFMT_D24FS8), "D3DFMT_D24FS8"},
    {static_cast<uint32_t>(D3DFMT_L16), "D3DFMT_L16"},
    {static_cast<uint32_t>(D3DFMT_VERTEXDATA), "D3DFMT_VERTEXDATA"},
    {static_cast<uint32_t>(D3DFMT_INDEX16), "D3DFMT_INDEX16"},
    {static_cast<uint32_t>(D3DFMT_INDEX32), "D3DFMT_INDEX32"},
    {static_cast<uint32_t>(D3DFMT_Q16W16V16U16), "D3DFMT_Q16W16V16U16"},
    {static_cast<uint32_t>(D3DFMT_R16F), "D3DFMT_R16F"},
    {static_cast<uint32_t>(D3DFMT_G16R16F), "D3DFMT_G16R16F"},
    {static_cast<uint32_t>(D3DFMT_A16B16G16R16F), "D3DFMT_A16B16G16R16F"},
    {static_cast<uint32_t>(D3DFMT_R32F), "D3DFMT_R32F"},
    {static_cast<uint32_t>(D3DFMT_G32R32F), "D3DFMT_G32R32F"},
    {static_cast<uint32_t>(D3DFMT_A32B32G32R32F), "D3DFMT_A32B32G32R32F"},
    {static_cast<uint32_t>(D3DFMT_CxV8U8), "D3DFMT_CxV8U8"},
};

const EnumName kPoolNames[] = {
    {static_cast<uint32_t>(D3DPOOL_DEFAULT), "D3DPOOL_DEFAULT"},
    {static_cast<uint32_t>(D3DPOOL_MANAGED), "D3DPOOL_MANAGED"},
    {static_cast<uint32_t>(D3DPOOL_SYSTEMMEM), "D3DPOOL_SYSTEMMEM"},
    {static_cast<uint32_t>(D3DPOOL_SCRATCH), "D3DPOOL_SCRATCH"},
};

const EnumName kResourceTypeNames[] = {
    {static_cast<uint32_t>(D3DRTYPE_SURFACE), "D3DRTYPE_SURFACE"},
    {static_cast<uint32_t>(D3DRTYPE_VOLUME), "D3DRTYPE_VOLUME"},
    {static_cast<uint32_t>(D3DRTYPE_TEXTURE), "D3DRTYPE_TEXTURE"},
    {static_cast<uint32_t>(D3DRTYPE_VOLUMETEXTURE), "D3DRTYPE_VOLUMETEXTURE"},
    {static_cast<uint32_t>(D3DRTYPE_CUBETEXTURE), "D3DRTYPE_CUBETEXTURE"},
    {static_cast<uint32_t>(D3DRTYPE_VERTEXBUFFER), "D3DRTYPE_VERTEXBUFFER"},
    {static_cast<uint32_t>(D3DRTYPE_INDEXBUFFER), "D3DRTYPE_INDEXBUFFER"},
};

const EnumName kDeviceTypeNames[] = {
    {static_cast<uint32_t>(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL"},
    {static_cast<uint32_t>(D3DDEVTYPE_REF), "D3DDEVTYPE_REF"},
    {static_cast<uint32_t>(D3DDEVTYPE_SW), "D3DDEVTYPE_SW"},
    {static_cast<uint32_t>(D3DDEVTYPE_NULLREF), "D3DDEVTYPE_NULLREF"},
};

const EnumName kTransformStateNames[] = {
    {static_cast<uint32_t>(D3DTS_VIEW), "D3DTS_VIEW"},
    {static_cast<uint32_t>(D3DTS_PROJECTION), "D3DTS_PROJECTION"},
    {static_cast<uint32_t>(D3DTS_TEXTURE0), "D3DTS_TEXTURE0"},
    {static_cast<uint32_t>(D3DTS_TEXTURE1), "D3DTS_TEXTURE1"},
    {static_cast<uint32_t>(D3DTS_TEXTURE2), "D3DTS_TEXTURE2"},
    {static_cast<uint32_t>(D3DTS_TEXTURE3), "D3DTS_TEXTURE3"},
    {static_cast<uint32_t>(D3DTS_TEXTURE4), "D3DTS_TEXTURE4"},
    {static_cast<uint32_t>(D3DTS_TEXTURE5), "D3DTS_TEXTURE5"},
    {static_cast<uint32_t>(D3DTS_TEXTURE6), "D3DTS_TEXTURE6"},
    {static_cast<uint32_t>(D3DTS_TEXTURE7), "D3DTS_TEXTURE7"},
    {static_cast<uint32_t>(D3DTS_WORLD), "D3DTS_WORLD"},
};

const EnumName kRenderStateNames[] = {
    {static_cast<uint32_t>(D3DRS_ZENABLE), "D3DRS_ZENABLE"},
    {static_cast<uint32_t>(D3DRS_FILLMODE), "D3DRS_FILLMODE"},
    {static_cast<uint32_t>(D3DRS_SHADEMODE), "D3DRS_SHADEMODE"},
    {static_cast<uint32_t>(D3DRS_ZWRITEENABLE), "D3DRS_ZWRITEENABLE"},
    {static_cast<uint32_t>(D3DRS_ALPHATESTENABLE), "D3DRS_ALPHATESTENABLE"},
    {static_cast<uint32_t>(D3DRS_LASTPIXEL), "D3DRS_LASTPIXEL"},
    {static_cast<uint32_t>(D3DRS_SRCBLEND), "D3DRS_SRCBLEND"},
    {static_cast<uint32_t>(D3DRS_DESTBLEND), "D3DRS_DESTBLEND"},
    {static_cast<uint32_t>(D3DRS_CULLMODE), "D3DRS_CULLMODE"},
    {static_cast<uint32_t>(D3DRS_ZFUNC), "D3DRS_ZFUNC"},
    {static_cast<uint32_t>(D3DRS_ALPHAREF), "D3DRS_ALPHAREF"},
    {static_cast<uint32_t>(D3DRS_ALPHAFUNC), "D3DRS_ALPHAFUNC"},
    {static_cast<uint32_t>(D3DRS_DITHERENABLE), "D3DRS_DITHERENABLE"},
    {static_cast<uint32_t>(D3DRS_ALPHABLENDENABLE), "D3DRS_ALPHABLENDENABLE"},
    {static_cast<uint32_t>(D3DRS_FOGENABLE), "D3DRS_FOGENABLE"},
    {static_cast<uint32_t>(D3DRS_SPECULARENABLE), "D3DRS_SPECULARENABLE"},
    {static_cast<uint32_t>(D3DRS_FOGCOLOR), "D3DRS_FOGCOLOR"},
    {static_cast<uint32_t>(D3DRS_FOGTABLEMODE), "D3DRS_FOGTABLEMODE"},
    {static_cast<uint32_t>(D3DRS_FOGSTART), "D3DRS_FOGSTART"},
    {static_cast<uint32_t>(D3DRS_FOGEND), "D3DRS_FOGEND"},
    {static_cast<uint32_t>(D3DRS_FOGDENSITY), "D3DRS_FOGDENSITY"},
    {static_cast<uint32_t>(D3DRS_RANGEFOGENABLE), "D3DRS_RANGEFOGENABLE"},
    {static_cast<uint32_t>(D3DRS_STENCILENABLE), "D3DRS_STENCILENABLE"},
    {static_cast<uint32_t>(D3DRS_STENCILFAIL), "D3DRS_STENCILFAIL"},
    {static_cast<uint32_t>(D3DRS_STENCILZFAIL), "D3DRS_STENCILZFAIL"},
    {static_cast<uint32_t>(D3DRS_STENCILPASS), "D3DRS_STENCILPASS"},
    {static_cast<uint32_t>(D3DRS_STENCILFUNC), "D3DRS_STENCILFUNC"},
    {static_cast<uint32_t>(D3DRS_STENCILREF), "D3DRS_STENCILREF"},
    {static_cast<uint32_t>(D3DRS_STENCILMASK), "D3DRS_STENCILMASK"},
    {static_cast<uint32_t>(D3DRS_STENCILWRITEMASK), "D3DRS_STENCILWRITEMASK"},
    {static_cast<uint32_t>(D3DRS_TEXTUREFACTOR), "D3DRS_TEXTUREFACTOR"},
    {static_cast<uint32_t>(D3DRS_WRAP0), "D3DRS_WRAP0"},
    {static_cast<uint32_t>(D3DRS_WRAP1), "D3DRS_WRAP1"},
    {static_cast<uint32_t>(D3DRS_WRAP2), "D3DRS_WRAP2"},
    {static_cast<uint32_t>(D3DRS_WRAP3), "D3DRS_WRAP3"},
    {static_cast<uint32_t>(D3DRS_WRAP4), "D3DRS_WRAP4"},
    {static_cast<uint32_t>(D3DRS_WRAP5), "D3DRS_WRAP5"},
    {static_cast<uint32_t>(D3DRS_WRAP6), "D3DRS_WRAP6"},
    {static_cast<uint32_t>(D3DRS_WRAP7), "D3DRS_WRAP7"},
    {static_cast<uint32_t>(D3DRS_CLIPPING), "D3DRS_CLIPPING"},
    {static_cast<uint32_t>(D3DRS_LIGHTING), "D3DRS_LIGHTING"},
    {static_cast<uint32_t>(D3DRS_AMBIENT), "D3DRS_AMBIENT"},
    {static_cast<uint32_t>(D3DRS_FOGVERTEXMODE), "D3DRS_FOGVERTEXMODE"},
    {static_cast<uint32_t>(D3DRS_COLORVERTEX), "D3DRS_COLORVERTEX"},
    {static_cast<uint32_t>(D3DRS_LOCALVIEWER), "D3DRS_LOCALVIEWER"},
    {static_cast<uint32_t>(D3DRS_NORMALIZENORMALS), "D3DRS_NORMALIZENORMALS"},
    {static_cast<uint32_t>(D3DRS_DIFFUSEMATERIALSOURCE), "D3DRS_DIFFUSEMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_SPECULARMATERIALSOURCE), "D3DRS_SPECULARMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_AMBIENTMATERIALSOURCE), "D3DRS_AMBIENTMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_EMISSIVEMATERIALSOURCE), "D3DRS_EMISSIVEMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_VERTEXBLEND), "D3DRS_VERTEXBLEND"},
    {static_cast<uint32_t>(D3DRS_CLIPPLANEENABLE), "D3DRS_CLIPPLANEENABLE"},
    {static_cast<uint32_t>(D3DRS_POINTSIZE), "D3DRS_POINTSIZE"},
    {static_cast<uint32_t>(D3DRS_COLORWRITEENABLE), "D3DRS_COLORWRITEENABLE"},
    {static_cast<uint32_t>(D3DRS_BLENDOP), "D3DRS_BLENDOP"},
    {static_cast<uint32_t>(D3DRS_SCISSORTESTENABLE), "D3DRS_SCISSORTESTENABLE"},
    {static_cast<uint32_t>(D3DRS_SLOPESCALEDEPTHBIAS), "D3DRS_SLOPESCALEDEPTHBIAS"},
    {static_cast<uint32_t>(D3DRS_ANTIALIASEDLINEENABLE), "D3DRS_ANTIALIASEDLINEENABLE"},
    {static_cast<uint32_t>(D3DRS_DEPTHBIAS), "D3DRS_DEPTHBIAS"},
    {static_cast<uint32_t>(D3DRS_SRGBWRITEENABLE), "D3DRS_SRGBWRITEENABLE"},
    {static_cast<uint32_t>(D3DRS_SEPARATEALPHABLENDENABLE), "D3DRS_SEPARATEALPHABLENDENABLE"},
    {static_cast<uint32_t>(D3DRS_SRCBLENDALPHA), "D3DRS_SRCBLENDALPHA"},
    {static_cast<uint32_t>(D3DRS_DESTBLENDALPHA), "D3DRS_DESTBLENDALPHA"},
    {static_cast<uint32_t>(D3DRS_BLENDOPALPHA), "D3DRS_BLENDOPALPHA"},
};

const EnumName kTextureStageStateNames[] = {
    {static_cast<uint32_t>(D3DTSS_COLOROP), "D3DTSS_COLOROP"},
    {static_cast<uint32_t>(D3DTSS_COLORARG1), "D3DTSS_COLORARG1"},
    {static_cast<uint32_t>(D3DTSS_COLORARG2), "D3DTSS_COLORARG2"},
    {static_cast<uint32_t>(D3DTSS_ALPHAOP), "D3DTSS_ALPHAOP"},
    {static_cast<uint32_t>(D3DTSS_ALPHAARG1), "D3DTSS_ALPHAARG1"},
    {static_cast<uint32_t>(D3DTSS_ALPHAARG2), "D3DTSS_ALPHAARG2"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT00), "D3DTSS_BUMPENVMAT00"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT01), "D3DTSS_BUMPENVMAT01"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT10), "D3DTSS_BUMPENVMAT10"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT11), "D3DTSS_BUMPENVMAT11"},
    {static_cast<uint32_t>(D3DTSS_TEXCOORDINDEX), "D3DTSS_TEXCOORDINDEX"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVLSCALE), "D3DTSS_BUMPENVLSCALE"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVLOFFSET), "D3DTSS_BUMPENVLOFFSET"},
    {static_cast<uint32_t>(D3DTSS_TEXTURETRANSFORMFLAGS), "D3DTSS_TEXTURETRANSFORMFLAGS"},
    {static_cast<uint32_t>(D3DTSS_COLORARG0), "D3DTSS_COLORARG0"},
    {static_cast<uint32_t>(D3DTSS_ALPHAARG0), "D3DTSS_ALPHAARG0"},
    {static_cast<uint32_t>(D3DTSS_RESULTARG), "D3DTSS_RESULTARG"},
    {static_cast<uint32_t>(D3DTSS_CONSTANT), "D3DTSS_CONSTANT"},
};

const EnumName kSamplerStateNames[] = {
    {static_cast<uint32_t>(D3DSAMP_ADDRESSU), "D3DSAMP_ADDRESSU"},
    {static_cast<uint32_t>(D3DSAMP_ADDRESSV), "D3DSAMP_ADDRESSV"},
    {static_cast<uint32_t>(D3DSAMP_ADDRESSW), "D3DSAMP_ADDRESSW"},
    {static_cast<uint32_t>(D3DSAMP_BORDERCOLOR), "D3DSAMP_BORDERCOLOR"},
    {static_cast<uint32_t>(D3DSAMP_MAGFILTER), "D3DSAMP_MAGFILTER"},
    {static_cast<uint32_t>(D3DSAMP_MINFILTER), "D3DSAMP_MINFILTER"},
    {static_cast<uint32_t>(D3DSAMP_MIPFILTER), "D3DSAMP_MIPFILTER"},
    {static_cast<uint32_t>(D3DSAMP_MIPMAPLODBIAS), "D3DSAMP_MIPMAPLODBIAS"},
    {static_cast<uint32_t>(D3DSAMP_MAXMIPLEVEL), "D3DSAMP_MAXMIPLEVEL"},
    {static_cast<uint32_t>(D3DSAMP_MAXANISOTROPY), "D3DSAMP_MAXANISOTROPY"},
    {static_cast<uint32_t>(D3DSAMP_SRGBTEXTURE), "D3DSAMP_SRGBTEXTURE"},
    {static_cast<uint32_t>(D3DSAMP_ELEMENTINDEX), "D3DSAMP_ELEMENTINDEX"},
    {static_cast<uint32_t>(D3DSAMP_DMAPOFFSET), "D3DSAMP_DMAPOFFSET"},
};

const EnumName kPrimitiveTypeNames[] = {
    {static_cast<uint32_t>(D3DPT_POINTLIST), "D3DPT_POINTLIST"},
    {static_cast<uint32_t>(D3DPT_LINELIST), "D3DPT_LINELIST"},
    {static_cast<uint32_t>(D3DPT_LINESTRIP), "D3DPT_LINESTRIP"},
    {static_cast<uint32_t>(D3DPT_TRIANGLELIST), "D3DPT_TRIANGLELIST"},
    {static_cast<uint32_t>(D3DPT_TRIANGLESTRIP), "D3DPT_TRIANGLESTRIP"},
    {static_cast<uint32_t>(D3DPT_TRIANGLEFAN), "D3DPT_TRIANGLEFAN"},
};

// HRESULTs (S_OK is D3D_OK).
const EnumName kResultNames[] = {
    {static_cast<uint32_t>(D3D_OK), "D3D_OK"},
    {static_cast<uint32_t>(D3DERR_WRONGTEXTUREFORMAT), "D3DERR_WRONGTEXTUREFORMAT"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDCOLOROPERATION), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDCOLORARG), "D3DERR_UNSUPPORTEDCOLORARG"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDALPHAOPERATION), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDALPHAARG), "D3DERR_UNSUPPORTEDALPHAARG"},
    {static_cast<uint32_t>(D3DERR_TOOMANYOPERATIONS), "D3DERR_TOOMANYOPERATIONS"},
    {static_cast<uint32_t>(D3DERR_CONFLICTINGTEXTUREFILTER), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDFACTORVALUE), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {static_cast<uint32_t>(D3DERR_CONFLICTINGRENDERSTATE), "D3DERR_CONFLICTINGRENDERSTATE"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDTEXTUREFILTER), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {static_cast<uint32_t>(D3DERR_CONFLICTINGTEXTUREPALETTE), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {static_cast<uint32_t>(D3DERR_DRIVERINTERNALERROR), "D3DERR_DRIVERINTERNALERROR"},
    {static_cast<uint32_t>(D3DERR_NOTFOUND), "D3DERR_NOTFOUND"},
    {static_cast<uint32_t>(D3DERR_MOREDATA), "D3DERR_MOREDATA"},
    {static_cast<uint32_t>(D3DERR_DEVICELOST), "D3DERR_DEVICELOST"},
    {static_cast<uint32_t>(D3DERR_DEVICENOTRESET), "D3DERR_DEVICENOTRESET"},
    {static_cast<uint32_t>(D3DERR_NOTAVAILABLE), "D3DERR_NOTAVAILABLE"},
    {static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY"},
    {static_cast<uint32_t>(D3DERR_INVALIDDEVICE), "D3DERR_INVALIDDEVICE"},
    {static_cast<uint32_t>(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL"},
    {static_cast<uint32_t>(D3DERR_DRIVERINVALIDCALL), "D3DERR_DRIVERINVALIDCALL"},
    {static_cast<uint32_t>(D3DERR_WASSTILLDRAWING), "D3DERR_WASSTILLDRAWING"},
    {static_cast<uint32_t>(S_FALSE), "S_FALSE"},
    {static_cast<uint32_t>(E_NOTIMPL), "E_NOTIMPL"},
    {static_cast<uint32_t>(E_NOINTERFACE), "E_NOINTERFACE"},
    {static_cast<uint32_t>(E_POINTER), "E_POINTER"},
    {static_cast<uint32_t>(E_FAIL), "E_FAIL"},
    {static_cast<uint32_t>(E_OUTOFMEMORY), "E_OUTOFMEMORY"},
    {static_cast<uint32_t>(E_INVALIDARG), "E_INVALIDARG"},
};

// How one recorded argument is shown.
enum class ArgKind : uint8_t {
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

struct Param {
    const char* name;
    ArgKind kind;
};

struct MethodParams {
    const char* method;  // qualified, or "::Short" for every interface's method of that name
    std::vector<Param> params;
};

using K = ArgKind;

// Parameters of every method the stand-in records, in recording order.
const std::vector<MethodParams>& MethodTable()
{
    static const std::vector<MethodParams> kTable = {
        {"Direct3DCreate9", {{"SDKVersion", K::Unsigned}}},
        {"IDirect3D9::GetAdapterDisplayMode", {{"Adapter", K::Unsigned}, {"pMode", K::Pointer}}},
        {"IDirect3D9::CheckDeviceFormat",
         {{"Adapter", K::Unsigned},
          {"DeviceType", K::DeviceType},
          {"AdapterFormat", K::Format},
          {"Usage", K::Hex},
          {"RType", K::ResourceType},
          {"CheckFormat", K::Format}}},
        {"IDirect3D9::GetDeviceCaps", {{"Adapter", K::Unsigned}, {"DeviceType", K::DeviceType}, {"pCaps", K::Pointer}}},
        {"IDirect3D9::CreateDevice",
         {{"Adapter", K::Unsigned},
          {"DeviceType", K::DeviceType},
          {"hFocusWindow", K::Pointer},
          {"BehaviorFlags", K::Hex},
          {"pPresentationParameters", K::PresentParameters},
          {"ppReturnedDeviceInterface", K::Pointer}}},
        {"IDirect3DDevice9::GetDirect3D", {{"ppD3D9", K::Pointer}}},
        {"IDirect3DDevice9::GetDeviceCaps", {{"pCaps", K::Pointer}}},
        {"IDirect3DDevice9::GetDisplayMode", {{"iSwapChain", K::Unsigned}, {"pMode", K::Pointer}}},
        {"IDirect3DDevice9::GetCreationParameters", {{"pParameters", K::Pointer}}},
        {"IDirect3DDevice9::Present",
         {{"pSourceRect", K::Rect},
          {"pDestRect", K::Rect},
          {"hDestWindowOverride", K::Pointer},
          {"pDirtyRegion", K::Pointer}}},
        {"IDirect3DDevice9::GetBackBuffer",
         {{"iSwapChain", K::Unsigned},
          {"iBackBuffer", K::Unsigned},
          {"Type", K::Unsigned},
          {"ppBackBuffer", K::Pointer}}},
        {"IDirect3DDevice9::GetRenderTarget", {{"RenderTargetIndex", K::Unsigned}, {"ppRenderTarget", K::Pointer}}},
        {"IDirect3DDevice9::GetDepthStencilSurface", {{"ppZStencilSurface", K::Pointer}}},
        {"IDirect3DDevice9::Clear",
         {{"Count", K::Unsigned},
          {"pRects", K::Rects},
          {"Flags", K::Hex},
          {"Color", K::Hex},
          {"Z", K::Float},
          {"Stencil", K::Unsigned}}},
        {"IDirect3DDevice9::SetViewport", {{"pViewport", K::Viewport}}},
        {"IDirect3DDevice9::GetViewport", {{"pViewport", K::Pointer}}},
        {"IDirect3DDevice9::SetTransform", {{"State", K::TransformState}, {"pMatrix", K::Matrix}}},
        {"IDirect3DDevice9::GetTransform", {{"State", K::TransformState}, {"pMatrix", K::Pointer}}},
        {"IDirect3DDevice9::SetRenderState", {{"State", K::RenderState}, {"Value", K::Unsigned}}},
        {"IDirect3DDevice9::GetRenderState", {{"State", K::RenderState}, {"pValue", K::Pointer}}},
        {"IDirect3DDevice9::SetTexture", {{"Stage", K::Unsigned}, {"pTexture", K::Pointer}}},
        {"IDirect3DDevice9::GetTexture", {{"Stage", K::Unsigned}, {"ppTexture", K::Pointer}}},
        {"IDirect3DDevice9::SetTextureStageState",
         {{"Stage", K::Unsigned}, {"Type", K::TextureStageState}, {"Value", K::Unsigned}}},
        {"IDirect3DDevice9::GetTextureStageState",
         {{"Stage", K::Unsigned}, {"Type", K::TextureStageState}, {"pValue", K::Pointer}}},
        {"IDirect3DDevice9::SetSamplerState",
         {{"Sampler", K::Unsigned}, {"Type", K::SamplerState}, {"Value", K::Unsigned}}},
        {"IDirect3DDevice9::GetSamplerState",
         {{"Sampler", K::Unsigned}, {"Type", K::SamplerState}, {"pValue", K::Pointer}}},
        {"IDirect3DDevice9::SetFVF", {{"FVF", K::Hex}}},
        {"IDirect3DDevice9::GetFVF", {{"pFVF", K::Pointer}}},
        {"IDirect3DDevice9::SetStreamSource",
         {{"StreamNumber", K::Unsigned},
          {"pStreamData", K::Pointer},
          {"OffsetInBytes", K::Unsigned},
          {"Stride", K::Unsigned}}},
        {"IDirect3DDevice9::SetIndices", {{"pIndexData", K::Pointer}}},
        {"IDirect3DDevice9::DrawPrimitive",
         {{"PrimitiveType", K::PrimitiveType}, {"StartVertex", K::Unsigned}, {"PrimitiveCount", K::Unsigned}}},
        {"IDirect3DDevice9::DrawIndexedPrimitive",
         {{"PrimitiveType", K::PrimitiveType},
          {"BaseVertexIndex", K::Signed},
          {"MinVertexIndex", K::Unsigned},
          {"NumVertices", K::Unsigned},
          {"startIndex", K::Unsigned},
          {"primCount", K::Unsigned}}},
        {"IDirect3DDevice9::DrawPrimitiveUP",
         {{"PrimitiveType", K::PrimitiveType},
          {"PrimitiveCount", K::Unsigned},
          {"pVertexStreamZeroData", K::Pointer},
          {"VertexStreamZeroStride", K::Unsigned}}},
        {"IDirect3DDevice9::CreateTexture",
         {{"Width", K::Unsigned},
          {"Height", K::Unsigned},
          {"Levels", K::Unsigned},
          {"Usage", K::Hex},
          {"Format", K::Format},
          {"Pool", K::Pool},
          {"ppTexture", K::Pointer},
          {"pSharedHandle", K::Pointer}}},
        {"IDirect3DDevice9::CreateVolumeTexture",
         {{"Width", K::Unsigned},
          {"Height", K::Unsigned},
          {"Depth", K::Unsigned},
          {"Levels", K::Unsigned},
          {"Usage", K::Hex},
          {"Format", K::Format},
          {"Pool", K::Pool},
          {"ppVolumeTexture", K::Pointer},
          {"pSharedHandle", K::Pointer}}},
        {"IDirect3DDevice9::CreateVertexBuffer",
         {{"Length", K::Unsigned},
          {"Usage", K::Hex},
          {"FVF", K::Hex},
          {"Pool", K::Pool},
          {"ppVertexBuffer", K::Pointer},
          {"pSharedHandle", K::Pointer}}},
        {"IDirect3DDevice9::CreateIndexBuffer",
         {{"Length", K::Unsigned},
          {"Usage", K::Hex},
          {"Format", K::Format},
          {"Pool", K::Pool},
          {"ppIndexBuffer", K::Pointer},
          {"pSharedHandle", K::Pointer}}},
        {"IDirect3DDevice9::CreateRenderTarget",
         {{"Width", K::Unsigned},
          {"Height", K::Unsigned},
          {"Format", K::Format},
          {"MultiSample", K::Unsigned},
          {"MultisampleQuality", K::Unsigned},
          {"Lockable", K::Unsigned},
          {"ppSurface", K::Pointer},
          {"pSharedHandle", K::Pointer}}},
        {"IDirect3DDevice9::UpdateSurface",
         {{"pSourceSurface", K::Pointer},
          {"pSourceRect", K::Rect},
          {"pDestinationSurface", K::Pointer},
          {"pDestPoint", K::Point}}},
        {"IDirect3DDevice9::UpdateTexture", {{"pSourceTexture", K::Pointer}, {"pDestinationTexture", K::Pointer}}},
        {"IDirect3DDevice9::StretchRect",
         {{"pSourceSurface", K::Pointer},
          {"pSourceRect", K::Rect},
          {"pDestSurface", K::Pointer},
          {"pDestRect", K::Rect},
          {"Filter", K::Unsigned}}},
        {"IDirect3DSurface9::LockRect", {{"pLockedRect", K::Pointer}, {"pRect", K::Rect}, {"Flags", K::Hex}}},
        {"IDirect3DTexture9::LockRect",
         {{"Level", K::Unsigned}, {"pLockedRect", K::Pointer}, {"pRect", K::Rect}, {"Flags", K::Hex}}},
        {"IDirect3DTexture9::UnlockRect", {{"Level", K::Unsigned}}},
        {"IDirect3DTexture9::GetSurfaceLevel", {{"Level", K::Unsigned}, {"ppSurfaceLevel", K::Pointer}}},
        {"IDirect3DVolume9::LockBox", {{"pLockedVolume", K::Pointer}, {"pBox", K::Pointer}, {"Flags", K::Hex}}},
        {"IDirect3DVolumeTexture9::LockBox",
         {{"Level", K::Unsigned}, {"pLockedVolume", K::Pointer}, {"pBox", K::Pointer}, {"Flags", K::Hex}}},
        {"IDirect3DVolumeTexture9::UnlockBox", {{"Level", K::Unsigned}}},
        {"IDirect3DVolumeTexture9::GetVolumeLevel", {{"Level", K::Unsigned}, {"ppVolumeLevel", K::Pointer}}},
        // Methods of the same name and parameters on every interface that has them.
        {"::QueryInterface", {{"riid", K::Guid}, {"ppvObj", K::Pointer}}},
        {"::GetDevice", {{"ppDevice", K::Pointer}}},
        {"::GetDesc", {{"pDesc", K::Pointer}}},
        {"::GetLevelDesc", {{"Level", K::Unsigned}, {"pDesc", K::Pointer}}},
        {"::GetContainer", {{"riid", K::Guid}, {"ppContainer", K::Pointer}}},
        {"::Lock",
         {{"OffsetToLock", K::Unsigned}, {"SizeToLock", K::Unsigned}, {"ppbData", K::Pointer}, {"Flags", K::Hex}}},
    };
    return kTable;
}

const std::vector<Param>* ParamsOf(const std::string& method)
{
    const size_t colon = method.find("::");
    const std::string shortName = colon == std::string::npos ? "" : method.substr(colon);
    for (const MethodParams& entry : MethodTable())
        if (method == entry.method) return &entry.params;
    for (const MethodParams& entry : MethodTable())
        if (!shortName.empty() && shortName == entry.method) return &entry.params;
    return nullptr;
}

template <size_t N>
nlohmann::ordered_json Named(const EnumName (&table)[N], uint64_t value)
{
    for (const EnumName& entry : table)
        if (entry.value == static_cast<uint32_t>(value)) return {{"name", entry.name}, {"value", value}};
    return {{"name", ""}, {"value", value}};
}

std::string HexText(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

nlohmann::ordered_json FloatOf(uint64_t bits)
{
    const uint32_t word = static_cast<uint32_t>(bits);
    float value = 0;
    std::memcpy(&value, &word, sizeof(value));
    return JsonDouble(value);
}

int64_t SignedOf(uint64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Reads the recorded args in order; past the end it yields 0.
class ArgCursor {
public:
    explicit ArgCursor(const std::vector<uint64_t>& args) : m_args(args) {}
    uint64_t Next() { return m_at < m_args.size() ? m_args[m_at++] : 0; }
    bool Done() const { return m_at >= m_args.size(); }
    size_t Position() const { return m_at; }

private:
    const std::vector<uint64_t>& m_args;
    size_t m_at = 0;
};

// A structure passed by pointer: null, or an object of the named fields.
nlohmann::ordered_json Struct(ArgCursor& args, std::initializer_list<std::pair<const char*, ArgKind>> fields)
{
    if (args.Next() == 0) return nullptr;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& field : fields) {
        const uint64_t raw = args.Next();
        switch (field.second) {
        case K::Signed: object[field.first] = SignedOf(raw); break;
        case K::Float: object[field.first] = FloatOf(raw); break;
        case K::Pointer:
            object[field.first] = raw ? nlohmann::ordered_json(HexText(raw)) : nlohmann::ordered_json(nullptr);
            break;
        case K::Format: object[field.first] = Named(kFormatNames, raw); break;
        case K::Hex: object[field.first] = HexText(raw); break;
        default: object[field.first] = raw; break;
        }
    }
    return object;
}

nlohmann::ordered_json Argument(ArgCursor& args, ArgKind kind, uint64_t previous)
{
    switch (kind) {
    case K::Unsigned: return args.Next();
    case K::Signed: return SignedOf(args.Next());
    case K::Hex: return HexText(args.Next());
    case K::Float: return FloatOf(args.Next());
    case K::Pointer: {
        const uint64_t raw = args.Next();
        return raw ? nlohmann::ordered_json(HexText(raw)) : nlohmann::ordered_json(nullptr);
    }
    case K::Rect:
        return Struct(args, {{"left", K::Signed}, {"top", K::Signed}, {"right", K::Signed}, {"bottom", K::Signed}});
    case K::Point: return Struct(args, {{"x", K::Signed}, {"y", K::Signed}});
    case K::Rects: {
        if (args.Next() == 0) return nullptr;
        nlohmann::ordered_json rects = nlohmann::ordered_json::array();
        for (uint64_t i = 0; i < previous && !args.Done(); ++i) {
            nlohmann::ordered_json rect;
            for (const char* field : {"x1", "y1", "x2", "y2"}) rect[field] = SignedOf(args.Next());
            rects.push_back(rect);
        }
        return rects;
    }
    case K::Viewport:
        return Struct(args, {{"X", K::Unsigned},
                             {"Y", K::Unsigned},
                             {"Width", K::Unsigned},
                             {"Height", K::Unsigned},
                             {"MinZ", K::Float},
                             {"MaxZ", K::Float}});
    case K::Matrix: {
        if (args.Next() == 0) return nullptr;
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (int row = 0; row < 4; ++row) {
            nlohmann::ordered_json values = nlohmann::ordered_json::array();
            for (int column = 0; column < 4; ++column) values.push_back(FloatOf(args.Next()));
            rows.push_back(values);
        }
        return rows;
    }
    case K::PresentParameters:
        return Struct(args, {{"BackBufferWidth", K::Unsigned},
                             {"BackBufferHeight", K::Unsigned},
                             {"BackBufferFormat", K::Format},
                             {"BackBufferCount", K::Unsigned},
                             {"MultiSampleType", K::Unsigned},
                             {"MultiSampleQuality", K::Unsigned},
                             {"SwapEffect", K::Unsigned},
                             {"hDeviceWindow", K::Pointer},
                             {"Windowed", K::Unsigned},
                             {"EnableAutoDepthStencil", K::Unsigned},
                             {"AutoDepthStencilFormat", K::Format},
                             {"Flags", K::Hex},
                             {"FullScreen_RefreshRateInHz", K::Unsigned},
                             {"PresentationInterval", K::Hex}});
    case K::Guid: {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(args.Next()));
        return std::string("iid:") + text;
    }
    case K::Format: return Named(kFormatNames, args.Next());
    case K::Pool: return Named(kPoolNames, args.Next());
    case K::ResourceType: return Named(kResourceTypeNames, args.Next());
    case K::DeviceType: return Named(kDeviceTypeNames, args.Next());
    case K::TransformState: return Named(kTransformStateNames, args.Next());
    case K::RenderState: return Named(kRenderStateNames, args.Next());
    case K::TextureStageState: return Named(kTextureStageStateNames, args.Next());
    case K::SamplerState: return Named(kSamplerStateNames, args.Next());
    case K::PrimitiveType: return Named(kPrimitiveTypeNames, args.Next());
    }
    return args.Next();
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

nlohmann::ordered_json JsonDouble(double value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

nlohmann::ordered_json TraceArguments(const D3DStandInCall& call)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    ArgCursor args(call.args);
    const std::vector<Param>* params = ParamsOf(call.method);
    uint64_t previous = 0;
    if (params) {
        for (const Param& param : *params) {
            const size_t before = args.Position();
            object[param.name] = Argument(args, param.kind, previous);
            previous = before < call.args.size() ? call.args[before] : 0;
        }
    }
    // Render states whose value is a float's bits show the float too.
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.size() == 2) {
        static const uint32_t kFloatStates[] = {D3DRS_FOGSTART,  D3DRS_FOGEND,    D3DRS_FOGDENSITY,
                                                D3DRS_POINTSIZE, D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS};
        for (uint32_t state : kFloatStates)
            if (call.args[0] == state) object["Value"] = {{"value", call.args[1]}, {"float", FloatOf(call.args[1])}};
    }
    // Anything the table does not name is still shown.
    for (int i = 0; !args.Done(); ++i) object["arg" + std::to_string(i)] = args.Next();
    return object;
}

nlohmann::ordered_json TraceResult(const D3DStandInCall& call)
{
    if (EndsWith(call.method, "::AddRef") || EndsWith(call.method, "::Release"))
        return {{"refCount", static_cast<uint32_t>(call.result)}};
    // Methods that return a value rather than an HRESULT.
    if (EndsWith(call.method, "::GetType")) return Named(kResourceTypeNames, static_cast<uint32_t>(call.result));
    if (EndsWith(call.method, "::GetLevelCount") || EndsWith(call.method, "::GetAdapterCount"))
        return {{"value", static_cast<uint32_t>(call.result)}};
    return {{"name", ResultName(call.result)}, {"value", static_cast<int64_t>(call.result)}};
}

std::string ResultName(HRESULT result)
{
    if (result == D3D_OK) return "D3D_OK";
    for (const EnumName& entry : kResultNames)
        if (entry.value == static_cast<uint32_t>(result)) return entry.name;
    return "";
}
