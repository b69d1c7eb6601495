/*
 * Draws an animated Direct3D 9 test picture into a window. Create makes the device (hardware, else
 * the reference rasterizer), a checkerboard texture and the vertex and index buffers. DrawFrame
 * refills the vertex buffer each frame with a textured, fogged floor, a turning coloured triangle,
 * two blended triangles and an outline, then presents the picture at a given place. Release, also
 * run by the destructor, unbinds and frees everything, and DrawFrame fails while no device exists.
 * The index buffer holds 0 to 47 in order, so each draw picks its vertices by start index alone.
 */
#include "host/test_scene.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The pre-transformed vertex the device draws (format 0x1C4, 32 bytes).
struct SceneVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    DWORD specular;  // alpha: fog factor
    float u, v;
};
static_assert(sizeof(SceneVertex) == 32, "one vertex of format 0x1C4");

constexpr DWORD kSceneFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// Buffers are sized for 16 triangles, 48 vertices; a frame uses 6 triangles, 18 vertices.
constexpr int kMaxTriangles = 16;
constexpr int kTextureSize = 32;

// Float render states such as fog start and end take the float's raw bits.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Takes w and stores its reciprocal as rhw; specular always gets full alpha.
SceneVertex Vertex(float x, float y, float z, float w, DWORD colour, float u = 0.0f, float v = 0.0f)
{
    return SceneVertex{x, y, z, 1.0f / w, colour, 0xFF000000u, u, v};
}

}  // namespace

TestScene::~TestScene()
{
    Release();
}

bool TestScene::Create(HWND window, int width, int height)
{
    m_window = window;
    m_width = width;
    m_height = height;
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_d3d) return false;

    D3DDISPLAYMODE mode = {};
    // The back buffer takes the format of the desktop's current display mode.
    m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = static_cast<UINT>(width);
    parameters.BackBufferHeight = static_cast<UINT>(height);
    parameters.BackBufferFormat = mode.Format;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24X8;
    // Falls back to the reference device when no hardware device can be made; m_device is reset so
    // that Release skips it.
    if (FAILED(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                   &parameters, &m_device)) &&
        FAILED(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                   &parameters, &m_device))) {
        m_device = nullptr;
        return false;
    }
    return CreateTexture() && CreateBuffers();
}

bool TestScene::CreateTexture()
{
    if (FAILED(m_device->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture,
                                       nullptr)))
        return false;
    D3DLOCKED_RECT locked = {};
    if (FAILED(m_texture->LockRect(0, &locked, nullptr, 0))) return false;
    // A checkerboard of orange and cream, four texels to a square.
    for (int y = 0; y < kTextureSize; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
        for (int x = 0; x < kTextureSize; ++x) {
            // Squares flip every four texels: texels (0 to 3, 0 to 3) are dark, and (4, 0) is
            // light.
            const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            const uint32_t texel = dark ? 0xFFE07020u : 0xFFFFF0D0u;
            // Bytes go lowest first, the little-endian layout of an A8R8G8B8 texel.
            for (int b = 0; b < 4; ++b) row[4 * x + b] = static_cast<uint8_t>(texel >> (8 * b));
        }
    }
    m_texture->UnlockRect(0);
    return true;
}

bool TestScene::CreateBuffers()
{
    // 3 × 16 × 32 = 1536 bytes.
    const UINT vertexBytes = 3 * kMaxTriangles * sizeof(SceneVertex);
    if (FAILED(m_device->CreateVertexBuffer(vertexBytes, 0, kSceneFvf, D3DPOOL_DEFAULT, &m_vertexBuffer, nullptr)))
        return false;
    if (FAILED(m_device->CreateIndexBuffer(3 * kMaxTriangles * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                           &m_indexBuffer, nullptr)))
        return false;
    void* data = nullptr;
    // Indices are written byte by byte as little-endian 16-bit values; with 48 entries the high
    // byte is always 0.
    if (m_indexBuffer->Lock(0, 0, &data, 0) != 0) return false;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    for (int i = 0; i < 3 * kMaxTriangles; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(i & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(i >> 8);
    }
    m_indexBuffer->Unlock();
    return true;
}

bool TestScene::DrawFrame(int frame, int left, int top)
{
    if (!m_device) return false;
    IDirect3DDevice9* device = m_device;
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    // Turns 0.35 radian per frame.
    const float angle = 0.35f * static_cast<float>(frame);

    // Fog from w: the projection's fourth column (0, 0, 1, 0).
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection = {};
    projection._11 = projection._22 = projection._33 = projection._34 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    device->BeginScene();
    D3DVIEWPORT9 viewport = {0, 0, static_cast<DWORD>(m_width), static_cast<DWORD>(m_height), 0.0f, 1.0f};
    device->SetViewport(&viewport);
    // Clears to the fog colour, so distant geometry fades into the background.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203048u, 1.0f, 0);

    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Colour multiplies the current stage colour by the texture; alpha multiplies diffuse by the
    // texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    // Linear fog over w from 2 to 12, in the background's colour.
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF203048u);
    device->SetRenderState(D3DRS_FOGSTART, FloatBits(2.0f));
    device->SetRenderState(D3DRS_FOGEND, FloatBits(12.0f));
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);

    std::vector<SceneVertex> vertices;
    // A floor of two textured triangles receding into the fog: near at the
    // bottom (w 1), far at the top (w 12).
    const float scroll = 0.1f * static_cast<float>(frame);
    const SceneVertex nearLeft = Vertex(0.0f, h, 0.1f, 1.0f, 0xFFFFFFFFu, 0.0f, 4.0f + scroll);
    const SceneVertex nearRight = Vertex(w, h, 0.1f, 1.0f, 0xFFFFFFFFu, 4.0f, 4.0f + scroll);
    const SceneVertex farLeft = Vertex(0.3f * w, 0.45f * h, 0.9f, 12.0f, 0xFFFFFFFFu, 0.0f, scroll);
    const SceneVertex farRight = Vertex(0.7f * w, 0.45f * h, 0.9f, 12.0f, 0xFFFFFFFFu, 4.0f, scroll);
    // The two triangles share the near-right and far-left corners.
    vertices.insert(vertices.end(), {nearLeft, nearRight, farLeft, farLeft, nearRight, farRight});
    const int texturedTriangles = 2;

    // A Gouraud-coloured triangle turning in front of the floor.
    const float cx = 0.5f * w;
    const float cy = 0.45f * h;
    const float r = 0.3f * h;
    const DWORD corners[3] = {0xFFFF3030u, 0xFF30FF30u, 0xFF3050FFu};
    for (int k = 0; k < 3; ++k) {
        // The three corners sit a third of a turn apart around (cx, cy).
        const float a = angle + 2.0943951f * static_cast<float>(k);
        vertices.push_back(Vertex(cx + r * std::cos(a), cy + r * std::sin(a), 0.3f, 3.0f, corners[k]));
    }
    const int opaqueTriangles = 3;

    // Two blended triangles: half-transparent white, and additive yellow.
    const float shift = 6.0f * static_cast<float>(frame);
    vertices.push_back(Vertex(0.1f * w + shift, 0.2f * h, 0.2f, 2.0f, 0x80FFFFFFu));
    vertices.push_back(Vertex(0.45f * w + shift, 0.2f * h, 0.2f, 2.0f, 0x80FFFFFFu));
    vertices.push_back(Vertex(0.25f * w + shift, 0.6f * h, 0.2f, 2.0f, 0x80FFFFFFu));
    vertices.push_back(Vertex(0.9f * w - shift, 0.15f * h, 0.2f, 2.0f, 0xFF806000u));
    vertices.push_back(Vertex(0.9f * w - shift, 0.55f * h, 0.2f, 2.0f, 0xFF806000u));
    vertices.push_back(Vertex(0.6f * w - shift, 0.35f * h, 0.2f, 2.0f, 0xFF806000u));

    void* data = nullptr;
    // The whole buffer is locked but only the 18 vertices of this frame are written.
    if (m_vertexBuffer->Lock(0, 0, &data, 0) != 0) return false;
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(SceneVertex));
    m_vertexBuffer->Unlock();
    device->SetFVF(kSceneFvf);
    device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(SceneVertex));
    device->SetIndices(m_indexBuffer);

    // Floor with the texture, then the turning triangle without.
    device->SetTexture(0, m_texture);
    // Floor: two triangles from index 0 over vertices 0 to 5; the turning triangle then starts at
    // index 6.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, texturedTriangles);
    device->SetTexture(0, nullptr);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 9, 6, 1);

    // Blended triangles draw without fog and without writing depth.
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    // A source alpha of 0x80 mixes about half white with what is behind.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The white triangle starts at index 9 (3 × opaqueTriangles) and the yellow at 12.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 15, 3 * opaqueTriangles, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    // The result is src + dst × (1 − src), an add that cannot pass full brightness.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 18, 3 * (opaqueTriangles + 1), 1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Restores the opaque state before the outline draws.
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

    // A white line strip framing the turning triangle.
    SceneVertex outline[4];
    for (int k = 0; k < 3; ++k) {
        // Copies of the turning triangle's corners, made white and pulled to z 0.05 so that they
        // pass the LESSEQUAL test in front of the triangle at 0.3.
        outline[k] = vertices[6 + k];
        outline[k].diffuse = 0xFFFFFFFFu;
        outline[k].z = 0.05f;
    }
    // Repeating the first corner closes the strip: three lines from four points.
    outline[3] = outline[0];
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, outline, sizeof(SceneVertex));
    device->EndScene();

    RECT source = {0, 0, m_width, m_height};
    RECT destination = {left, top, left + m_width, top + m_height};
    // Copies the whole back buffer to the rectangle at (left, top) of the window; true only for a
    // zero result.
    return device->Present(&source, &destination, m_window, nullptr) == 0;
}

void TestScene::Release()
{
    // The device holds what is bound to it and every resource holds the
    // device: unbind first so that both go.
    if (m_device) {
        m_device->SetStreamSource(0, nullptr, 0, 0);
        m_device->SetIndices(nullptr);
        m_device->SetTexture(0, nullptr);
    }
    // Resources go before the device and the device before the Direct3D object; nulling the
    // pointers makes a second Release, as from the destructor, do nothing.
    if (m_indexBuffer) m_indexBuffer->Release();
    if (m_vertexBuffer) m_vertexBuffer->Release();
    if (m_texture) m_texture->Release();
    if (m_device) m_device->Release();
    if (m_d3d) m_d3d->Release();
    m_indexBuffer = nullptr;
    m_vertexBuffer = nullptr;
    m_texture = nullptr;
    m_device = nullptr;
    m_d3d = nullptr;
}
