/*
 * Holds the one adapter profile in force, which starts as the "typical" profile, and answers
 * format checks and caps from it. The public functions pick a named variation of typical, copy a
 * profile in or out, and test whether a format is a texture format. CheckFormatAgainstProfile and
 * FillCaps read the profile on each call, so a profile set later changes their answers at once.
 */
#include "profiles.h"

#include "platform/d3d9/pipeline/format_sizes.h"

#include <cstring>

namespace d3d9standin {

namespace {

constexpr DWORD kTypicalTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP |
                                      D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL |
                                      D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                                      D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;

// The baseline every named profile starts from: only its name and texture caps are set here, and
// the rest keep D3DStandInProfile's defaults.
D3DStandInProfile Typical()
{
    D3DStandInProfile profile;
    profile.name = "typical";
    profile.textureCaps = kTypicalTextureCaps;
    return profile;
}

D3DStandInProfile& TheProfile()
{
    // Built once on first use and never deleted; D3DStandInSetProfile overwrites it in place.
    static D3DStandInProfile* profile = new D3DStandInProfile(Typical());
    return *profile;
}

// Formats a render target or the depth buffer can have.
bool IsRenderTargetFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return true;
    default: return false;
    }
}

bool IsDepthBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 || format == D3DFMT_D32;
}

}  // namespace

const D3DStandInProfile& CurrentProfile()
{
    // Returns a reference to the stored profile, so later D3DStandInSetProfile calls show through
    // it.
    return TheProfile();
}

HRESULT CheckFormatAgainstProfile(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    // Resource types other than the four texture and surface kinds, such as vertex buffers, are
    // refused as invalid rather than unavailable.
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_SURFACE && type != D3DRTYPE_CUBETEXTURE &&
        type != D3DRTYPE_VOLUMETEXTURE)
        return D3DERR_INVALIDCALL;
    // Depth-stencil usage is settled here, before the profile's list, so D16, D24X8, D24S8 and D32
    // pass even when the list leaves them out.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return IsDepthBufferFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    const D3DStandInProfile& profile = TheProfile();
    bool listed = false;
    if (profile.allTextureFormats) {
        listed = D3DStandInIsTextureFormat(format);
    } else {
        // Scans the whole list; a duplicate entry changes nothing.
        for (D3DFORMAT candidate : profile.formats) listed = listed || candidate == format;
    }
    if (!listed) return D3DERR_NOTAVAILABLE;
    // Example under "fewformats": R5G6B5 as a render target is listed and renderable, giving
    // D3D_OK; L8 is not listed, giving D3DERR_NOTAVAILABLE.
    if ((usage & D3DUSAGE_RENDERTARGET) && !IsRenderTargetFormat(format)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

void FillCaps(D3DDEVTYPE type, D3DCAPS9* caps)
{
    const D3DStandInProfile& profile = TheProfile();
    // Zeroes every field first, so any cap not set below reads as 0.
    std::memset(caps, 0, sizeof(*caps));
    caps->DeviceType = type;
    caps->AdapterOrdinal = 0;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                    D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP;
    // The HAL type differs from the other device types only in this bit and in DeviceType.
    if (type == D3DDEVTYPE_HAL) caps->DevCaps |= D3DDEVCAPS_HWRASTERIZATION;
    caps->RasterCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_WFOG;
    caps->ZCmpCaps = 0xFF;
    caps->AlphaCmpCaps = 0xFF;
    caps->SrcBlendCaps = 0x1FFF;
    caps->DestBlendCaps = 0x1FFF;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                      D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    // Texture caps and the size limits below come from the profile; the remaining values are the
    // same for every profile.
    caps->TextureCaps = profile.textureCaps;
    const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->TextureFilterCaps = filters;
    caps->CubeTextureFilterCaps = filters;
    caps->VolumeTextureFilterCaps = filters;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    caps->VolumeTextureAddressCaps = caps->TextureAddressCaps;
    caps->MaxTextureWidth = profile.maxTextureWidth;
    caps->MaxTextureHeight = profile.maxTextureHeight;
    caps->MaxVolumeExtent = profile.maxVolumeExtent;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = profile.maxTextureAspectRatio;
    caps->MaxAnisotropy = 1;
    caps->MaxVertexW = 1e10f;
    caps->GuardBandLeft = -8192.0f;
    caps->GuardBandTop = -8192.0f;
    caps->GuardBandRight = 8192.0f;
    caps->GuardBandBottom = 8192.0f;
    caps->FVFCaps = 8;
    caps->MaxTextureBlendStages = 1;
    caps->MaxSimultaneousTextures = 1;
    caps->MaxPointSize = 1.0f;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    caps->MasterAdapterOrdinal = 0;
    caps->AdapterOrdinalInGroup = 0;
    caps->NumberOfAdaptersInGroup = 1;
    caps->NumSimultaneousRTs = 1;
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
}

}  // namespace d3d9standin

bool D3DStandInProfileByName(const char* name, D3DStandInProfile* profile)
{
    using d3d9standin::Typical;
    // Null arguments and unknown names return false without writing *profile.
    if (!name || !profile) return false;
    D3DStandInProfile result = Typical();
    // Each named profile is typical with its own name and the one change below.
    result.name = name;
    // typical itself needs no change.
    if (std::strcmp(name, "typical") == 0) {
    } else if (std::strcmp(name, "pow2") == 0) {
        result.textureCaps &= ~static_cast<DWORD>(D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    } else if (std::strcmp(name, "square") == 0) {
        result.textureCaps &= ~static_cast<DWORD>(D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
        result.textureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    } else if (std::strcmp(name, "fewformats") == 0) {
        // Turning off allTextureFormats makes CheckFormatAgainstProfile consult this five-format
        // list instead.
        result.allTextureFormats = false;
        result.formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    } else if (std::strcmp(name, "nomipmap") == 0) {
        result.textureCaps &=
            ~static_cast<DWORD>(D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP);
    } else if (std::strcmp(name, "nohal") == 0) {
        result.halAvailable = false;
    } else if (std::strcmp(name, "tiny") == 0) {
        result.maxTextureWidth = 256;
        result.maxTextureHeight = 256;
        result.maxVolumeExtent = 64;
        result.maxTextureAspectRatio = 8;
    } else {
        return false;
    }
    *profile = result;
    return true;
}

std::vector<std::string> D3DStandInProfileNames()
{
    // Each name here has a branch in D3DStandInProfileByName, so every listed name succeeds there.
    return {"typical", "pow2", "square", "fewformats", "nomipmap", "nohal", "tiny"};
}

void D3DStandInSetProfile(const D3DStandInProfile& profile)
{
    d3d9standin::TheProfile() = profile;
}

bool D3DStandInUseProfile(const char* name)
{
    D3DStandInProfile profile;
    // An unknown name leaves the profile in force unchanged.
    if (!D3DStandInProfileByName(name, &profile)) return false;
    D3DStandInSetProfile(profile);
    return true;
}

D3DStandInProfile D3DStandInGetProfile()
{
    return d3d9standin::TheProfile();
}

bool D3DStandInIsTextureFormat(D3DFORMAT format)
{
    const d3d9standin::FormatSize size = d3d9standin::GetFormatSize(format);
    // Formats with no known layout, or with depth set in their size, are not texture formats.
    if (size.layout == d3d9standin::FormatLayout::Unknown || size.depth) return false;
    // The texture library's own FourCC formats are not device formats.
    return format != static_cast<D3DFORMAT>(0x36314C41) && format != static_cast<D3DFORMAT>(0x36315220);
}
