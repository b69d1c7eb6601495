// IDirect3DDevice9's states: the defaults a new device starts with, the
// viewport, transforms, render, texture stage and sampler states, and the
// texture bindings.
#include "device.h"

#include "call_log.h"
#include "texture.h"

#include <cstring>

namespace d3d9standin {

namespace {

// Copies the float's bits into a DWORD unchanged, because float-valued render states such as fog
// start, fog end, fog density and point size are stored as raw bit patterns; a plain cast would
// round 0.5f to 0 instead.
DWORD FloatState(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Accepts view, projection, the eight texture matrices, and world matrices from index 256 up to
// kTransformCount minus one; e.g. index 100 and index kTransformCount are both rejected, so
// TransformSlot returns null for them.
bool ValidTransform(D3DTRANSFORMSTATETYPE state)
{
    const int index = static_cast<int>(state);
    return index == D3DTS_VIEW || index == D3DTS_PROJECTION || (index >= D3DTS_TEXTURE0 && index <= D3DTS_TEXTURE7) ||
           (index >= 256 && index < DeviceImpl::kTransformCount);
}

// The rest of a Set* state call once its arguments are recorded: the fault
// table, then the check (a null slot: no such state; a null value), then the store.
template <class T>
HRESULT StoreState(CallScope& call, T* slot, const T* value)
{
    // The fault table is consulted before the arguments are checked, so an injected fault is
    // returned even for a bad state or null value, and nothing is stored.
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // A null slot comes from the *Slot helpers when the state index or stage is out of range.
    if (!slot || !value) return call.Finish(D3DERR_INVALIDCALL);
    *slot = *value;
    return call.Finish(D3D_OK);
}

// The rest of a Get* state call; these do not consult the fault table.
template <class T>
HRESULT LoadState(CallScope& call, const T* slot, T* out)
{
    // On failure the caller's output is left untouched; a null slot again means the state index
    // was out of range.
    if (!out || !slot) return call.Finish(D3DERR_INVALIDCALL);
    *out = *slot;
    return call.Finish(D3D_OK);
}

}  // namespace

// --- Defaults ---------------------------------------------------------------------------------

void DeviceImpl::SetDefaultStates()
{
    // The viewport starts as the whole back buffer described by the presentation parameters, with
    // depth range 0 to 1.
    m_viewport = D3DVIEWPORT9{0, 0, m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, 0.0f, 1.0f};

    // Render states: the values Direct3D 9 documents as defaults.
    DWORD* rs = m_renderStates;
    // Depth testing starts enabled only when an automatic depth stencil was requested.
    rs[D3DRS_ZENABLE] = m_parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    // Float states go through FloatState so GetRenderState later hands back the float's exact
    // bits.
    rs[D3DRS_FOGSTART] = FloatState(0.0f);
    rs[D3DRS_FOGEND] = FloatState(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatState(1.0f);
    rs[D3DRS_STENCILFAIL] = 1;  // D3DSTENCILOP_KEEP
    rs[D3DRS_STENCILZFAIL] = 1;
    rs[D3DRS_STENCILPASS] = 1;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    // All-ones masks let every stencil bit be read and written.
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;   // D3DMCS_COLOR1
    rs[D3DRS_SPECULARMATERIALSOURCE] = 2;  // D3DMCS_COLOR2
    rs[D3DRS_POINTSIZE] = FloatState(1.0f);
    // 0xF turns on writes for all four colour channels (red, green, blue and alpha).
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    // Texture stages: stage 0 modulates, the others are off.
    for (int stage = 0; stage < kStageCount; ++stage) {
        DWORD* ts = m_stageStates[stage];
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set with its own index, e.g. stage 3 uses set 3.
        ts[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (int sampler = 0; sampler < kSamplerCount; ++sampler) {
        DWORD* ss = m_samplerStates[sampler];
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
}

// --- Viewport ---------------------------------------------------------------------------------

HRESULT WINAPI DeviceImpl::SetViewport(CONST D3DVIEWPORT9* pViewport)
{
    // The scope names the call for the log; the recorded argument comes before any check so that
    // rejected calls are logged too.
    CallScope call(&m_core, "IDirect3DDevice9::SetViewport");
    call.Viewport(pViewport);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!pViewport) return call.Finish(D3DERR_INVALIDCALL);
    // The sums are widened to 64 bits so X plus Width cannot wrap; e.g. X 0xFFFFFFF0 with Width
    // 0x20 would wrap to 0x10 in 32 bits and slip under the limit.
    const uint64_t right = static_cast<uint64_t>(pViewport->X) + pViewport->Width;
    const uint64_t bottom = static_cast<uint64_t>(pViewport->Y) + pViewport->Height;
    // The limit is the current back buffer, not the presentation parameters; e.g. on an 800 by 600
    // buffer, X 700 with Width 200 gives right 900 and is rejected.
    if (right > m_backBuffer->Width() || bottom > m_backBuffer->Height()) return call.Finish(D3DERR_INVALIDCALL);
    // Written as a negated range test so a NaN MinZ or MaxZ also fails, since every comparison
    // with NaN is false.
    if (!(pViewport->MinZ >= 0.0f && pViewport->MinZ <= 1.0f && pViewport->MaxZ >= 0.0f && pViewport->MaxZ <= 1.0f))
        return call.Finish(D3DERR_INVALIDCALL);
    m_viewport = *pViewport;
    return call.Finish(D3D_OK);
}

// Like the other getters, this returns the stored copy without consulting the fault table.
HRESULT WINAPI DeviceImpl::GetViewport(D3DVIEWPORT9* pViewport)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetViewport");
    call.Ptr(pViewport);
    return LoadState(call, &m_viewport, pViewport);
}

// --- States -------------------------------------------------------------------------------

DWORD* DeviceImpl::RenderStateSlot(D3DRENDERSTATETYPE state)
{
    // Index 0 is rejected along with negative values and anything at or past kRenderStateCount.
    if (state <= 0 || state >= kRenderStateCount) return nullptr;
    return &m_renderStates[state];
}

// Stage is unsigned, so only its upper bound needs checking.
DWORD* DeviceImpl::StageStateSlot(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
{
    if (stage >= kStageCount || type <= 0 || type >= kStageStateCount) return nullptr;
    return &m_stageStates[stage][type];
}

DWORD* DeviceImpl::SamplerStateSlot(DWORD sampler, D3DSAMPLERSTATETYPE type)
{
    if (sampler >= kSamplerCount || type <= 0 || type >= kSamplerStateCount) return nullptr;
    return &m_samplerStates[sampler][type];
}

D3DMATRIX* DeviceImpl::TransformSlot(D3DTRANSFORMSTATETYPE state)
{
    if (!ValidTransform(state)) return nullptr;
    // The enum value is the array index, so m_transforms must hold kTransformCount entries even
    // though most indexes below 256 are never accepted.
    return &m_transforms[state];
}

HRESULT WINAPI DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetTransform");
    call.Int(State).Matrix(pMatrix);
    return StoreState(call, TransformSlot(State), pMatrix);
}

HRESULT WINAPI DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetTransform");
    call.Int(State).Ptr(pMatrix);
    return LoadState(call, TransformSlot(State), pMatrix);
}

HRESULT WINAPI DeviceImpl::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetRenderState");
    call.Int(State).Int(Value);
    return StoreState(call, RenderStateSlot(State), &Value);
}

HRESULT WINAPI DeviceImpl::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetRenderState");
    call.Int(State).Ptr(pValue);
    return LoadState(call, RenderStateSlot(State), pValue);
}

// Texture bindings are bounded by kSamplerCount, not kStageCount.
HRESULT WINAPI DeviceImpl::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetTexture");
    call.Int(Stage).Ptr(pTexture);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (Stage >= kSamplerCount) return call.Finish(D3DERR_INVALIDCALL);
    TextureImpl* texture = nullptr;
    if (pTexture) {
        // Only textures created by this implementation survive the cast; any other
        // IDirect3DBaseTexture9 is rejected.
        texture = dynamic_cast<TextureImpl*>(pTexture);
        if (!texture) return call.Finish(D3DERR_INVALIDCALL);
        texture->Core().CheckAlive("SetTexture");
        // A texture may be bound only to the device that created it.
        if (texture->Device() != this) return call.Finish(D3DERR_INVALIDCALL);
        // Textures in system memory cannot be sampled by this device.
        if (texture->Pool() == D3DPOOL_SYSTEMMEM || texture->Pool() == D3DPOOL_SCRATCH)
            return call.Finish(D3DERR_INVALIDCALL);
        // The new texture gains its reference before the old one is released, so rebinding the
        // same texture to the same stage never drops its count to zero along the way.
        texture->AddRefInternal();
    }
    TextureImpl* previous = m_textures[Stage];
    m_textures[Stage] = texture;
    if (previous) previous->ReleaseInternal();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetTexture");
    call.Int(Stage).Ptr(ppTexture);
    // There is no fault check here, and an empty stage gives D3D_OK with a null result.
    if (!ppTexture || Stage >= kSamplerCount) return call.Finish(D3DERR_INVALIDCALL);
    TextureImpl* texture = m_textures[Stage];
    // The caller receives a counted reference and must release it.
    if (texture) texture->AddRefInternal();
    *ppTexture = texture;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetTextureStageState");
    call.Int(Stage).Int(Type).Int(Value);
    // Out-of-range stages or types reach StoreState as a null slot and fail there.
    return StoreState(call, StageStateSlot(Stage, Type), &Value);
}

HRESULT WINAPI DeviceImpl::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetTextureStageState");
    call.Int(Stage).Int(Type).Ptr(pValue);
    return LoadState(call, StageStateSlot(Stage, Type), pValue);
}

HRESULT WINAPI DeviceImpl::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetSamplerState");
    call.Int(Sampler).Int(Type).Int(Value);
    // Sampler indexes are bounded by kSamplerCount through SamplerStateSlot.
    return StoreState(call, SamplerStateSlot(Sampler, Type), &Value);
}

HRESULT WINAPI DeviceImpl::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetSamplerState");
    call.Int(Sampler).Int(Type).Ptr(pValue);
    return LoadState(call, SamplerStateSlot(Sampler, Type), pValue);
}

}  // namespace d3d9standin
