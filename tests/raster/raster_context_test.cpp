// The rasteriser driven directly through a RasterContext, with only the
// rasteriser and the stand-in device linked: a batch and working state of the
// test's own, services that record their calls, an 8 x 8 target whose
// coverage is compared as ASCII art.
#include "raster/cell_input.h"
#include "raster/raster_context.h"
#include "raster/raster_driver.h"
#include "raster/vertex_batch.h"

#include "com/com_holder.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 8;
constexpr uint32_t kBackground = 0x000000FFu;  // 0x00BBGGRR: red
constexpr D3DCOLOR kBackgroundPixel = 0xFF0000u;

// What the services were asked to do during one test.
struct ServiceLog {
    IDirect3DDevice9* device = nullptr;
    int viewportCalls = 0;
    std::vector<std::string> errors;  // "LockVertex 0x8876086c"
    std::vector<HWND> owners;
};
ServiceLog g_services;

RECT SetWholeViewport()
{
    ++g_services.viewportCalls;
    const D3DVIEWPORT9 viewport = {0, 0, kSize, kSize, 0.0f, 1.0f};
    g_services.device->SetViewport(&viewport);
    return RECT{0, 0, kSize, kSize};
}

void RecordError(HRESULT code, HWND owner, const char* operation)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%08x", operation, static_cast<unsigned>(code));
    g_services.errors.push_back(text);
    g_services.owners.push_back(owner);
}

// A cell with corners (x, y) at host depth z and w 1, one colour (0xRRGGBB),
// untextured and opaque.
CellRecord Cell(double x0, double y0, double x1, double y1, double x2, double y2, uint32_t rgb, double z = 10.0)
{
    CellRecord cell;
    std::memset(&cell, 0, sizeof cell);
    const double xs[3] = {x0, x1, x2};
    const double ys[3] = {y0, y1, y2};
    for (int k = 0; k < 3; ++k) {
        cell.corner[k] = CellCorner{xs[k], ys[k], z, 1.0};
        cell.red[k] = static_cast<int32_t>((rgb >> 16) & 0xFF);
        cell.green[k] = static_cast<int32_t>((rgb >> 8) & 0xFF);
        cell.blue[k] = static_cast<int32_t>(rgb & 0xFF);
    }
    return cell;
}

class RasterContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        D3DStandInReset();
        g_services = ServiceLog{};
        m_window = StandInCreateWindow(kSize, kSize);
        m_d3d.Reset(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(m_d3d);
        D3DPRESENT_PARAMETERS parameters = D3DStandInWindowedParameters(kSize, kSize);
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                      &parameters, m_device.Receive()),
                  D3D_OK);
        g_services.device = m_device.Get();
        // Stage 0 as the plug-in leaves it for the rasteriser: the diffuse
        // colour, modulated by the texture when one is bound.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);

        m_zot = std::make_unique<tagZOT>();
        std::memset(static_cast<void*>(m_zot.get()), 0, sizeof(tagZOT));
        m_zot->hWnd = m_window;
        m_zot->views[0].inUse = 1;
        m_zot->views[0].width = kSize;
        m_zot->views[0].height = kSize;
        m_zot->fogSwitch = kFogOffSwitch;
        m_zot->depthNear = 0.0;
        m_zot->depthFar = 99.0;
        std::memset(static_cast<void*>(&m_state), 0, sizeof m_state);
        MakeBatch(16);
    }

    void TearDown() override
    {
        if (m_device) {
            m_device->SetStreamSource(0, nullptr, 0, 0);
            m_device->SetIndices(nullptr);
            m_device->SetTexture(0, nullptr);
        }
        m_vertexBuffer.Reset();
        m_indexBuffer.Reset();
        m_device.Reset();
        m_d3d.Reset();
        StandInDestroyWindow(m_window);
        EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
        D3DStandInReset();
    }

    // The batch as the plug-in makes it for `triangles`: the system-memory
    // vertices, identity indices 0 .. 3N - 1 and the vertex buffer.
    void MakeBatch(int triangles)
    {
        m_vertices.assign(3 * static_cast<size_t>(triangles), TLVertex{});
        ASSERT_EQ(m_device->CreateIndexBuffer(6 * triangles, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                              m_indexBuffer.Receive(), nullptr),
                  D3D_OK);
        void* indices = nullptr;
        ASSERT_EQ(m_indexBuffer->Lock(0, 0, &indices, 0), D3D_OK);
        for (int i = 0; i < 3 * triangles; ++i) static_cast<uint16_t*>(indices)[i] = static_cast<uint16_t>(i);
        m_indexBuffer->Unlock();
        ASSERT_EQ(m_device->SetIndices(m_indexBuffer.Get()), D3D_OK);
        ASSERT_EQ(m_device->CreateVertexBuffer(3 * triangles * kTLVertexStride, 0, kTLVertexFvf, D3DPOOL_DEFAULT,
                                               m_vertexBuffer.Receive(), nullptr),
                  D3D_OK);
        m_batch = DrawBuffers{static_cast<uint32_t>(triangles),
                              m_indexBuffer.Get(),
                              static_cast<uint32_t>(3 * triangles),
                              m_vertexBuffer.Get(),
                              kTLVertexFvf,
                              kTLVertexStride,
                              0,
                              0,
                              triangles,
                              m_vertices.data()};
        ASSERT_TRUE(BatchReady(m_batch));
    }

    RasterContext Context()
    {
        return RasterContext{m_device.Get(),    m_batch,
                             m_state,           RasterServices{&SetWholeViewport, &RecordError},
                             m_clipMask.data(), static_cast<int>(m_clipMask.size())};
    }

    // RasterView of view 0 over `cells`, with the device's call log on.
    int Raster(std::vector<CellRecord>& cells, uint32_t flags = kBackground)
    {
        m_zot->cells = cells.empty() ? nullptr : cells.data();
        m_zot->cellCount = static_cast<int32_t>(cells.size());
        D3DStandInClearCalls();
        D3DStandInRecordCalls(true);
        RasterContext context = Context();
        const int result = RasterView(context, *m_zot, 0, flags);
        D3DStandInRecordCalls(false);
        m_device->EndScene();
        return result;
    }

    // The target top row first, one letter per pixel: '.' the background,
    // 'G' green, 'B' blue, 'K' black, '?' anything else.
    std::string Picture()
    {
        const D3DStandInPlane pixels = D3DStandInBackBufferPixels(m_device.Get());
        std::string rows;
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                switch (pixels.At(x, y) & 0xFFFFFFu) {
                case kBackgroundPixel: rows += '.'; break;
                case 0x00FF00u: rows += 'G'; break;
                case 0x0000FFu: rows += 'B'; break;
                case 0x000000u: rows += 'K'; break;
                default: rows += '?'; break;
                }
            }
            rows += '\n';
        }
        return rows;
    }

    // Every pixel `c`, in the form of Picture().
    static std::string Uniform(char c)
    {
        std::string rows;
        for (int y = 0; y < kSize; ++y) rows += std::string(kSize, c) + "\n";
        return rows;
    }

    static size_t Draws() { return D3DStandInCallTexts("IDirect3DDevice9::DrawIndexedPrimitive").size(); }

    HWND m_window = nullptr;
    ComHolder<IDirect3D9> m_d3d;
    ComHolder<IDirect3DDevice9> m_device;
    ComHolder<IDirect3DIndexBuffer9> m_indexBuffer;
    ComHolder<IDirect3DVertexBuffer9> m_vertexBuffer;
    std::vector<TLVertex> m_vertices;
    DrawBuffers m_batch{};
    RasterState m_state;
    std::vector<CellRecord> m_clipMask;
    std::unique_ptr<tagZOT> m_zot;
};

TEST_F(RasterContextTest, HalfCellCoversItsTriangleByTheFillRule)
{
    std::vector<CellRecord> cells = {Cell(0, 0, 8, 0, 0, 8, 0x00FF00)};
    ASSERT_EQ(Raster(cells), 1);
    EXPECT_EQ(Picture(), "GGGGGGGG\n"
                         "GGGGGGG.\n"
                         "GGGGGG..\n"
                         "GGGGG...\n"
                         "GGGG....\n"
                         "GGG.....\n"
                         "GG......\n"
                         "G.......\n");
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(g_services.viewportCalls, 3) << "the scene, the colour clear and the depth clear";
    EXPECT_TRUE(g_services.errors.empty());
}

TEST_F(RasterContextTest, TwoCellsSharingTheDiagonalCoverEveryPixelOnce)
{
    std::vector<CellRecord> cells = {Cell(0, 0, 8, 0, 0, 8, 0x00FF00), Cell(8, 0, 8, 8, 0, 8, 0x0000FF)};
    ASSERT_EQ(Raster(cells), 1);
    // Blue is drawn after green at the same depth: a pixel of the diagonal
    // covered by both would show blue, one covered by neither the background.
    EXPECT_EQ(Picture(), "GGGGGGGG\n"
                         "GGGGGGGB\n"
                         "GGGGGGBB\n"
                         "GGGGGBBB\n"
                         "GGGGBBBB\n"
                         "GGGBBBBB\n"
                         "GGBBBBBB\n"
                         "GBBBBBBB\n");
    EXPECT_EQ(Draws(), 1u) << "both untextured cells go into one batch";
}

// A list longer than the batch is drawn in several batches, none dropped.
TEST_F(RasterContextTest, ListLongerThanTheBatchIsDrawnInSeveralBatches)
{
    MakeBatch(2);
    std::vector<CellRecord> cells;
    for (int row = 0; row < kSize; ++row) {
        cells.push_back(Cell(0, row, 8, row, 0, row + 1, 0x00FF00));
        cells.push_back(Cell(8, row, 8, row + 1, 0, row + 1, 0x00FF00));
    }
    ASSERT_EQ(Raster(cells), 1);
    EXPECT_EQ(Picture(), Uniform('G'));
    EXPECT_EQ(Draws(), 8u) << "16 cells in batches of 2";
    EXPECT_EQ(m_batch.triangleCount, 0) << "the batch is left empty";
}

// The clip mask is drawn first, black and at the near depth: it hides what
// lies under it.
TEST_F(RasterContextTest, ClipMaskCellsHideTheCellsBehindThem)
{
    m_clipMask = {Cell(0, 0, 4, 0, 0, 8, 0x000000), Cell(4, 0, 4, 8, 0, 8, 0x000000)};
    std::vector<CellRecord> cells = {Cell(0, 0, 8, 0, 0, 8, 0x00FF00, 50.0), Cell(8, 0, 8, 8, 0, 8, 0x00FF00, 50.0)};
    ASSERT_EQ(Raster(cells), 1);
    EXPECT_EQ(Picture(), "KKKKGGGG\n"
                         "KKKKGGGG\n"
                         "KKKKGGGG\n"
                         "KKKKGGGG\n"
                         "KKKKGGGG\n"
                         "KKKKGGGG\n"
                         "KKKKGGGG\n"
                         "KKKKGGGG\n");
    EXPECT_EQ(Draws(), 2u) << "the mask is a batch of its own";
}

// A failed vertex-buffer lock goes to the context's error service, owned by
// the host's window, and draws nothing.
TEST_F(RasterContextTest, FailedVertexLockIsReportedThroughTheServices)
{
    std::vector<CellRecord> cells = {Cell(0, 0, 8, 0, 0, 8, 0x00FF00)};
    D3DStandInInjectFault("IDirect3DVertexBuffer9::Lock", D3DERR_INVALIDCALL);
    ASSERT_EQ(Raster(cells), 1);
    D3DStandInClearFaults();
    char want[64];
    std::snprintf(want, sizeof want, "LockVertex 0x%08x", static_cast<unsigned>(D3DERR_INVALIDCALL));
    EXPECT_EQ(g_services.errors, std::vector<std::string>{want});
    EXPECT_EQ(g_services.owners, std::vector<HWND>{m_window});
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(Picture(), Uniform('.'));
}

// The frame's depth mapping and fog state land in the context's RasterState.
TEST_F(RasterContextTest, FrameStateIsKeptInTheContextState)
{
    m_zot->depthNear = 10.0;
    m_zot->depthFar = 49.0;
    std::vector<CellRecord> cells;
    ASSERT_EQ(Raster(cells), 1);
    EXPECT_EQ(m_state.zNear, 10.0);
    EXPECT_EQ(m_state.zScale, 1.0 / 40.0);
    EXPECT_FALSE(m_state.fogThisFrame);
    EXPECT_FALSE(m_state.fogEnabled);
    EXPECT_EQ(m_state.currentTexture, nullptr);
    EXPECT_EQ(Draws(), 0u);
}

}  // namespace
