// Vertex input and draw calls: the checks a real device makes before it draws,
// the fetch of pre-transformed vertices (through the indices), and the hand-
// over of the current states to the pipeline (rasterizer.h).
#include "device.h"

#include "buffers.h"
#include "call_log.h"
#include "texture.h"

#include <d3d9_standin.h>

#include <cstdio>
#include <cstring>

namespace d3d9standin {

namespace {

// The one vertex format the product draws with: x, y, z, rhw, diffuse,
// specular, u, v (32 bytes).
constexpr DWORD kTLVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// This is the size of one vertex in that format. Strides below it are refused because ReadVertex
// reads 32 bytes from each vertex start.
constexpr UINT kTLVertexSize = 32;
// This caps primitives per call at 16777216. The vertex count 3 * count then stays below 2^32, at
// most 50331648.
constexpr UINT kMaxPrimitives = 1u << 24;

// It builds a little-endian 32-bit value byte by byte, so vertex data need not be aligned.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The bits are reinterpreted through memcpy rather than a pointer cast, which keeps the read
// within the language's aliasing rules.
float ReadFloat(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Render states such as the fog range hold a float's bit pattern in their DWORD, and this gets the
// float back.
float StateFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Offsets follow the field order of the format: x, y, z and rhw at 0 to 12, the two colours at 16
// and 20, and u and v at 24 and 28. With a stride wider than 32, the extra bytes of each vertex
// are skipped.
RasterVertex ReadVertex(const uint8_t* p)
{
    RasterVertex vertex;
    vertex.x = ReadFloat(p);
    vertex.y = ReadFloat(p + 4);
    vertex.z = ReadFloat(p + 8);
    vertex.rhw = ReadFloat(p + 12);
    vertex.diffuse = ReadU32(p + 16);
    vertex.specular = ReadU32(p + 20);
    vertex.u = ReadFloat(p + 24);
    vertex.v = ReadFloat(p + 28);
    return vertex;
}

// Vertices a draw of `count` primitives reads; aborts for the primitive types
// the product never draws.
UINT VerticesFor(D3DPRIMITIVETYPE type, UINT count)
{
    // A list of 2 triangles reads 6 vertices, and a strip of 2 lines reads 3.
    switch (type) {
    case D3DPT_TRIANGLELIST: return 3 * count;
    case D3DPT_LINESTRIP: return count + 1;
    default: break;
    }
    char message[64];
    std::snprintf(message, sizeof(message), "primitive type %d is not drawn by this device", static_cast<int>(type));
    DieUnsupported(message);
}

}  // namespace

HRESULT DeviceImpl::CheckDrawReady(const char* what) const
{
    if (!m_inScene) return D3DERR_INVALIDCALL;
    if (m_fvf == 0) return D3DERR_INVALIDCALL;
    // 0x1C4 is kTLVertexFvf: XYZRHW 0x4, DIFFUSE 0x40, SPECULAR 0x80 and TEX1 0x100 together.
    if (m_fvf != kTLVertexFvf) {
        char message[96];
        std::snprintf(message, sizeof(message), "%s with vertex format 0x%X (only 0x1C4 is drawn)", what,
                      static_cast<unsigned>(m_fvf));
        DieUnsupported(message);
    }
    return D3D_OK;
}

// It copies the viewport and the render, stage 0 and sampler 0 states into the pipeline's state.
// texture stays null here, and Rasterize points it at a view of the bound texture.
void DeviceImpl::FillRasterState(RasterState& state) const
{
    state.viewportX = static_cast<int>(m_viewport.X);
    state.viewportY = static_cast<int>(m_viewport.Y);
    state.viewportWidth = static_cast<int>(m_viewport.Width);
    state.viewportHeight = static_cast<int>(m_viewport.Height);
    state.minZ = m_viewport.MinZ;
    state.maxZ = m_viewport.MaxZ;
    const DWORD* rs = m_renderStates;
    // With no depth buffer, depth testing is switched off whatever D3DRS_ZENABLE says, so the
    // pipeline is not asked to test against the empty depth plane.
    state.zEnable = m_depthBuffer ? rs[D3DRS_ZENABLE] : 0;
    state.zWriteEnable = rs[D3DRS_ZWRITEENABLE];
    state.zFunc = rs[D3DRS_ZFUNC];
    state.alphaTestEnable = rs[D3DRS_ALPHATESTENABLE];
    state.alphaFunc = rs[D3DRS_ALPHAFUNC];
    state.alphaRef = rs[D3DRS_ALPHAREF];
    state.alphaBlendEnable = rs[D3DRS_ALPHABLENDENABLE];
    state.blendOp = rs[D3DRS_BLENDOP];
    state.srcBlend = rs[D3DRS_SRCBLEND];
    state.destBlend = rs[D3DRS_DESTBLEND];
    state.fogEnable = rs[D3DRS_FOGENABLE];
    state.fogTableMode = rs[D3DRS_FOGTABLEMODE];
    state.fogVertexMode = rs[D3DRS_FOGVERTEXMODE];
    state.fogColor = rs[D3DRS_FOGCOLOR];
    state.fogStart = StateFloat(rs[D3DRS_FOGSTART]);
    state.fogEnd = StateFloat(rs[D3DRS_FOGEND]);
    state.fogDensity = StateFloat(rs[D3DRS_FOGDENSITY]);
    state.specularEnable = rs[D3DRS_SPECULARENABLE];
    state.cullMode = rs[D3DRS_CULLMODE];
    state.shadeMode = rs[D3DRS_SHADEMODE];
    const DWORD* ts = m_stageStates[0];
    state.colorOp = ts[D3DTSS_COLOROP];
    state.colorArg1 = ts[D3DTSS_COLORARG1];
    state.colorArg2 = ts[D3DTSS_COLORARG2];
    state.alphaOp = ts[D3DTSS_ALPHAOP];
    state.alphaArg1 = ts[D3DTSS_ALPHAARG1];
    state.alphaArg2 = ts[D3DTSS_ALPHAARG2];
    const DWORD* ss = m_samplerStates[0];
    state.magFilter = ss[D3DSAMP_MAGFILTER];
    state.minFilter = ss[D3DSAMP_MINFILTER];
    state.mipFilter = ss[D3DSAMP_MIPFILTER];
    state.addressU = ss[D3DSAMP_ADDRESSU];
    state.addressV = ss[D3DSAMP_ADDRESSV];
    state.texture = nullptr;
}

void DeviceImpl::Rasterize(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    // With rendering off, the draw has still been fully validated by the caller but touches no
    // pixels.
    if (!D3DStandInRendering()) return;
    RasterState state;
    FillRasterState(state);
    TextureView view;
    // state.texture ends up pointing into these locals, so the pipeline call must stay inside this
    // function.
    std::vector<TextureLevelView> levels;
    // Only the texture bound to stage 0 is sampled. Each of its levels is described by its bytes,
    // size and pitch.
    if (const TextureImpl* texture = m_textures[0]) {
        levels.reserve(texture->LevelCount());
        for (UINT i = 0; i < texture->LevelCount(); ++i) {
            const LevelStorage& storage = texture->Level(i)->Storage();
            TextureLevelView level;
            level.bits = storage.Bytes();
            level.width = static_cast<int>(storage.width);
            level.height = static_cast<int>(storage.height);
            level.pitchBytes = static_cast<int>(storage.pitch);
            levels.push_back(level);
        }
        view.format = texture->Format();
        view.levelCount = static_cast<int>(levels.size());
        view.levels = levels.data();
        state.texture = &view;
    }
    LevelStorage& back = m_backBuffer->Storage();
    PixelPlane color;
    color.pixels = back.words.data();
    color.width = static_cast<int>(back.width);
    color.height = static_cast<int>(back.height);
    // Storage pitch is in bytes, and dividing by 4 gives the stride in 32-bit pixels: 2560 bytes
    // become 640 pixels.
    color.pitchPixels = static_cast<int>(back.pitch / 4);
    PixelPlane depth;
    // Without a depth buffer this plane stays default-constructed, matching the forced-off depth
    // test in FillRasterState.
    if (m_depthBuffer) {
        LevelStorage& z = m_depthBuffer->Storage();
        depth.pixels = z.words.data();
        depth.width = static_cast<int>(z.width);
        depth.height = static_cast<int>(z.height);
        depth.pitchPixels = static_cast<int>(z.pitch / 4);
    }
    // Only the two primitive types VerticesFor accepts ever reach this point.
    if (type == D3DPT_TRIANGLELIST)
        DrawTriangleList(state, color, depth, m_vertices.data(), static_cast<int>(primitiveCount));
    else
        DrawLineStrip(state, color, depth, m_vertices.data(), static_cast<int>(primitiveCount));
}

// Any value is accepted here; CheckDrawReady judges it at draw time.
HRESULT WINAPI DeviceImpl::SetFVF(DWORD FVF)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetFVF");
    call.Int(FVF);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    m_fvf = FVF;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetFVF(DWORD* pFVF)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetFVF");
    call.Ptr(pFVF);
    if (!pFVF) return call.Finish(D3DERR_INVALIDCALL);
    *pFVF = m_fvf;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                           UINT Stride)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetStreamSource");
    call.Int(StreamNumber).Ptr(pStreamData).Int(OffsetInBytes).Int(Stride);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // Only stream 0 exists on this device.
    if (StreamNumber != 0) return call.Finish(D3DERR_INVALIDCALL);
    VertexBufferImpl* buffer = nullptr;
    if (pStreamData) {
        // dynamic_cast turns away interfaces that are not this library's vertex buffers. The
        // buffer must then belong to this device and have an offset no larger than its length. The
        // stride is checked only at draw time.
        buffer = dynamic_cast<VertexBufferImpl*>(pStreamData);
        if (!buffer) return call.Finish(D3DERR_INVALIDCALL);
        buffer->Core().CheckAlive("SetStreamSource");
        if (buffer->Device() != this || OffsetInBytes > buffer->Store().Length())
            return call.Finish(D3DERR_INVALIDCALL);
        // The new buffer gains its reference before the old one is released, so rebinding the
        // buffer already bound never lets its count reach zero.
        buffer->AddRefInternal();
    }
    VertexBufferImpl* previous = m_stream;
    m_stream = buffer;
    // Binding null also clears the offset and stride.
    m_streamOffset = buffer ? OffsetInBytes : 0;
    m_streamStride = buffer ? Stride : 0;
    if (previous) previous->ReleaseInternal();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetIndices");
    call.Ptr(pIndexData);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    IndexBufferImpl* buffer = nullptr;
    if (pIndexData) {
        buffer = dynamic_cast<IndexBufferImpl*>(pIndexData);
        if (!buffer) return call.Finish(D3DERR_INVALIDCALL);
        buffer->Core().CheckAlive("SetIndices");
        if (buffer->Device() != this) return call.Finish(D3DERR_INVALIDCALL);
        // As in SetStreamSource, the new buffer is referenced before the previous one is released.
        buffer->AddRefInternal();
    }
    IndexBufferImpl* previous = m_indices;
    m_indices = buffer;
    if (previous) previous->ReleaseInternal();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    CallScope call(&m_core, "IDirect3DDevice9::DrawPrimitive");
    call.Int(PrimitiveType).Int(StartVertex).Int(PrimitiveCount);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // Zero primitives, or more than kMaxPrimitives, are refused before the state is looked at.
    if (PrimitiveCount == 0 || PrimitiveCount > kMaxPrimitives) return call.Finish(D3DERR_INVALIDCALL);
    const HRESULT ready = CheckDrawReady("DrawPrimitive");
    if (ready != D3D_OK) return call.Finish(ready);
    // VerticesFor stops the program for any primitive type other than a triangle list or line
    // strip.
    const UINT count = VerticesFor(PrimitiveType, PrimitiveCount);
    // A locked buffer is not read. A stride below 32 is refused because each vertex read spans 32
    // bytes.
    if (!m_stream || m_stream->Store().Locked() || m_streamStride < kTLVertexSize)
        return call.Finish(D3DERR_INVALIDCALL);
    // This counts whole vertices after the offset; SetStreamSource keeps the offset within the
    // length, so the subtraction cannot wrap. Example: length 320, offset 32 and stride 32 give 9
    // vertices, so StartVertex 6 with one triangle (vertices 6 to 8) fits, while StartVertex 7
    // does not.
    const uint64_t available = (m_stream->Store().Length() - m_streamOffset) / m_streamStride;
    // The sum is taken in 64 bits so a huge StartVertex cannot wrap around the check.
    if (static_cast<uint64_t>(StartVertex) + count > available) return call.Finish(D3DERR_INVALIDCALL);
    const uint8_t* base = m_stream->Store().Bytes() + m_streamOffset;
    m_vertices.resize(count);
    for (UINT i = 0; i < count; ++i)
        m_vertices[i] = ReadVertex(base + static_cast<size_t>(StartVertex + i) * m_streamStride);
    Rasterize(PrimitiveType, PrimitiveCount);
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                                UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount)
{
    CallScope call(&m_core, "IDirect3DDevice9::DrawIndexedPrimitive");
    call.Int(PrimitiveType).Signed(BaseVertexIndex).Int(MinVertexIndex).Int(NumVertices).Int(startIndex).Int(primCount);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // NumVertices 0 is refused because no index could fall in an empty range.
    if (primCount == 0 || primCount > kMaxPrimitives || NumVertices == 0) return call.Finish(D3DERR_INVALIDCALL);
    const HRESULT ready = CheckDrawReady("DrawIndexedPrimitive");
    if (ready != D3D_OK) return call.Finish(ready);
    const UINT count = VerticesFor(PrimitiveType, primCount);
    if (!m_stream || m_stream->Store().Locked() || m_streamStride < kTLVertexSize)
        return call.Finish(D3DERR_INVALIDCALL);
    if (!m_indices || m_indices->Store().Locked()) return call.Finish(D3DERR_INVALIDCALL);
    // Every index read, from startIndex through startIndex + count - 1, must exist in the index
    // buffer.
    if (static_cast<uint64_t>(startIndex) + count > m_indices->IndexCount()) return call.Finish(D3DERR_INVALIDCALL);
    // The vertex range the call announces must lie inside the stream.
    const int64_t available = (m_stream->Store().Length() - m_streamOffset) / m_streamStride;
    // Example: BaseVertexIndex -2 and MinVertexIndex 4 give first vertex 2, and with NumVertices 3
    // the stream must hold at least 5 vertices.
    const int64_t first = static_cast<int64_t>(BaseVertexIndex) + MinVertexIndex;
    if (first < 0 || first + NumVertices > available) return call.Finish(D3DERR_INVALIDCALL);
    const uint8_t* base = m_stream->Store().Bytes() + m_streamOffset;
    m_vertices.resize(count);
    for (UINT i = 0; i < count; ++i) {
        const uint32_t index = m_indices->Index(startIndex + i);
        // Each index must lie in [MinVertexIndex, MinVertexIndex + NumVertices), tested by
        // subtraction so no sum can overflow. That keeps BaseVertexIndex + index inside the range
        // checked above: index 5 with base -2 reads vertex 3. A bad index returns before anything
        // is drawn.
        if (index < MinVertexIndex || index - MinVertexIndex >= NumVertices) return call.Finish(D3DERR_INVALIDCALL);
        const int64_t vertex = static_cast<int64_t>(BaseVertexIndex) + index;
        m_vertices[i] = ReadVertex(base + static_cast<size_t>(vertex) * m_streamStride);
    }
    Rasterize(PrimitiveType, primCount);
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                           CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    CallScope call(&m_core, "IDirect3DDevice9::DrawPrimitiveUP");
    call.Int(PrimitiveType).Int(PrimitiveCount).Ptr(pVertexStreamZeroData).Int(VertexStreamZeroStride);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // A null pointer or a stride below 32 is refused before the scene and format checks.
    if (PrimitiveCount == 0 || PrimitiveCount > kMaxPrimitives || !pVertexStreamZeroData ||
        VertexStreamZeroStride < kTLVertexSize)
        return call.Finish(D3DERR_INVALIDCALL);
    const HRESULT ready = CheckDrawReady("DrawPrimitiveUP");
    if (ready != D3D_OK) return call.Finish(ready);
    const UINT count = VerticesFor(PrimitiveType, PrimitiveCount);
    const uint8_t* base = static_cast<const uint8_t*>(pVertexStreamZeroData);
    m_vertices.resize(count);
    // Vertices are read straight from the caller's memory, beginning at its first vertex.
    for (UINT i = 0; i < count; ++i) m_vertices[i] = ReadVertex(base + static_cast<size_t>(i) * VertexStreamZeroStride);
    Rasterize(PrimitiveType, PrimitiveCount);
    // As in Direct3D 9, a user-pointer draw leaves stream 0 unbound.
    if (m_stream) m_stream->ReleaseInternal();
    m_stream = nullptr;
    m_streamOffset = 0;
    m_streamStride = 0;
    return call.Finish(D3D_OK);
}

}  // namespace d3d9standin
