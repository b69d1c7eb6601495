// ACC_MAKEVIEW and ACC_RELEASEVIEW: the device of view 0 with its exact call
// order, the HAL-to-reference fallback, the buffers, and views 1 to 9.
#include "plugin_fixture.h"

#include "plugin/views.h"

#include <cstring>

namespace {

// Returns the float's bit pattern widened to 64 bits, the form in which the recorded call
// arguments hold floats. For example, 1.0f gives 0x3F800000.
uint64_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Turns a pointer into the integer form used to compare it with recorded pointer arguments.
uint64_t Address(const void* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

using ViewsTest = PluginTest;

// View 0 is what makes the device. The expected order is two viewport-and-clear pairs, six texture
// stage states, five sampler states, then the index buffer created and bound before the vertex
// buffer is created.
TEST_F(ViewsTest, ViewZeroMakesTheDeviceInTheFixedOrder)
{
    m_zot->views[0] = tagZOTVIEW{};
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    START(Zot());
    // Recording starts after START, so only the calls made by ACC_MAKEVIEW are checked.
    RecordCalls();
    EXPECT_EQ(ACC_MAKEVIEW(Zot(), 0), 1);

    const std::vector<std::string> want = {
        "SetViewport",          "Clear",
        "SetViewport",          "Clear",
        "SetTextureStageState", "SetTextureStageState",
        "SetTextureStageState", "SetTextureStageState",
        "SetTextureStageState", "SetTextureStageState",
        "SetSamplerState",      "SetSamplerState",
        "SetSamplerState",      "SetSamplerState",
        "SetSamplerState",      "CreateIndexBuffer",
        "SetIndices",           "CreateVertexBuffer",
    };
    EXPECT_EQ(MethodNames("IDirect3DDevice9"), want);
    // Only the display mode query and a single CreateDevice reach the Direct3D object, so the HAL
    // device is accepted with no fallback attempt.
    EXPECT_EQ(MethodNames("IDirect3D9"), (std::vector<std::string>{"GetAdapterDisplayMode", "CreateDevice"}));
    EXPECT_EQ(g_pluginState.deviceMade, 1);
    // The EMULATION key reads "hard" after a normal HAL start, and no message box has been shown.
    EXPECT_EQ(ReadIni("MODE", "EMULATION"), "hard");
    EXPECT_TRUE(StandInMessageBoxes().empty());
}

TEST_F(ViewsTest, PresentationParametersFieldByField)
{
    START(Zot());
    m_zot->views[0].width = 200;
    m_zot->views[0].height = 100;
    m_zot->batchTriangles = 4;
    RecordCalls();
    ACC_MAKEVIEW(Zot(), 0);
    // The recorded CreateDevice arguments are adapter, device type, window, behaviour flags and a
    // presence mark for the parameters. After those come the 14 presentation-parameter fields in
    // declaration order, at indices 5 to 18.
    const auto created = CallsOf("IDirect3D9::CreateDevice");
    ASSERT_EQ(created.size(), 1u);
    const std::vector<uint64_t>& args = created[0].args;
    ASSERT_GE(args.size(), 19u);
    EXPECT_EQ(args[0], 0u);  // adapter
    EXPECT_EQ(args[1], static_cast<uint64_t>(D3DDEVTYPE_HAL));
    EXPECT_EQ(args[2], Address(m_window));
    EXPECT_EQ(args[3], static_cast<uint64_t>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    EXPECT_EQ(args[4], 1u);  // parameters present
    // In order: BackBufferWidth, BackBufferHeight, BackBufferFormat, BackBufferCount,
    // MultiSampleType, MultiSampleQuality, SwapEffect, hDeviceWindow, Windowed,
    // EnableAutoDepthStencil, AutoDepthStencilFormat, Flags, FullScreen_RefreshRateInHz,
    // PresentationInterval.
    const std::vector<uint64_t> want = {
        200,
        100,
        static_cast<uint64_t>(D3DFMT_X8R8G8B8),
        1,
        D3DMULTISAMPLE_NONE,
        0,
        D3DSWAPEFFECT_COPY,
        0 /* hDeviceWindow */,
        1 /* Windowed */,
        1 /* EnableAutoDepthStencil */,
        D3DFMT_D24X8,
        0,
        0,
        0,
    };
    EXPECT_EQ(std::vector<uint64_t>(args.begin() + 5, args.begin() + 19), want);
}

TEST_F(ViewsTest, BackBufferFormatFollowsTheDisplay)
{
    D3DStandInProfile profile = D3DStandInGetProfile();
    profile.displayFormat = D3DFMT_R5G6B5;
    D3DStandInSetProfile(profile);
    START(Zot());
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    RecordCalls();
    ACC_MAKEVIEW(Zot(), 0);
    const auto created = CallsOf("IDirect3D9::CreateDevice");
    ASSERT_FALSE(created.empty());
    ASSERT_GE(created[0].args.size(), 8u);
    // Index 7 is BackBufferFormat: five leading arguments, then width and height.
    EXPECT_EQ(created[0].args[7], static_cast<uint64_t>(D3DFMT_R5G6B5));
}

TEST_F(ViewsTest, ClearsAndViewportsOfViewZero)
{
    START(Zot());
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    RecordCalls();
    ACC_MAKEVIEW(Zot(), 0);

    const auto viewports = CallsOf("IDirect3DDevice9::SetViewport");
    ASSERT_EQ(viewports.size(), 2u);
    // A leading 1 (like CreateDevice's presence mark), then X, Y, Width and Height covering the
    // whole view, then MinZ 0.0 and MaxZ 1.0 as float bits. Both calls must carry the same
    // viewport.
    const std::vector<uint64_t> viewport = {1, 0, 0, kWidth, kHeight, Bits(0.0f), Bits(1.0f)};
    EXPECT_EQ(viewports[0].args, viewport);
    EXPECT_EQ(viewports[1].args, viewport);

    const auto clears = CallsOf("IDirect3DDevice9::Clear");
    ASSERT_EQ(clears.size(), 2u);
    // Count, rectangles (none), flags, colour, z, stencil.
    EXPECT_EQ(clears[0].args, (std::vector<uint64_t>{0, 0, D3DCLEAR_TARGET, 0xFF000000u, Bits(0.0f), 0}));
    // The target and the depth buffer are cleared in separate calls: the target to opaque black,
    // and depth alone to 1.0.
    EXPECT_EQ(clears[1].args, (std::vector<uint64_t>{0, 0, D3DCLEAR_ZBUFFER, 0, Bits(1.0f), 0}));
}

TEST_F(ViewsTest, DefaultTextureStatesInTableOrder)
{
    START(Zot());
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    RecordCalls();
    ACC_MAKEVIEW(Zot(), 0);

    // Both kinds of call go into one list so that their interleaving is checked too, not just each
    // kind's own order.
    std::vector<std::vector<uint64_t>> states;
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method == "IDirect3DDevice9::SetTextureStageState" ||
            call.method == "IDirect3DDevice9::SetSamplerState")
            states.push_back(call.args);
    // Each entry is stage or sampler 0, the state, then the value. All six texture stage states
    // come before the five sampler states.
    const std::vector<std::vector<uint64_t>> want = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},    {0, D3DTSS_COLORARG1, D3DTA_CURRENT},
        {0, D3DTSS_COLORARG2, D3DTA_TEXTURE},    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},    {0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE},
        {0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},  {0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
        {0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},    {0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
        {0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
    };
    EXPECT_EQ(states, want);
    // No render state is set when a view is made.
    EXPECT_TRUE(CallsOf("IDirect3DDevice9::SetRenderState").empty());
}

// For 4 triangles, the index buffer is 24 bytes (twelve 16-bit indices) and the vertex buffer is
// 384 bytes (12 vertices of 32 bytes each). The index buffer is created in the managed pool and
// the vertex buffer in the default pool.
TEST_F(ViewsTest, BuffersForFourTriangles)
{
    START(Zot());
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    RecordCalls();
    ACC_MAKEVIEW(Zot(), 0);

    const auto indexCreated = CallsOf("IDirect3DDevice9::CreateIndexBuffer");
    ASSERT_EQ(indexCreated.size(), 1u);
    ASSERT_GE(indexCreated[0].args.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(indexCreated[0].args.begin(), indexCreated[0].args.begin() + 4),
              (std::vector<uint64_t>{24, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED}));
    const auto vertexCreated = CallsOf("IDirect3DDevice9::CreateVertexBuffer");
    ASSERT_EQ(vertexCreated.size(), 1u);
    ASSERT_GE(vertexCreated[0].args.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(vertexCreated[0].args.begin(), vertexCreated[0].args.begin() + 4),
              (std::vector<uint64_t>{384, 0, 0x1C4, D3DPOOL_DEFAULT}));
    const auto indicesSet = CallsOf("IDirect3DDevice9::SetIndices");
    ASSERT_EQ(indicesSet.size(), 1u);
    // SetIndices must be given the very index buffer kept in the draw buffers.
    EXPECT_EQ(indicesSet[0].args, (std::vector<uint64_t>{Address(g_pluginState.drawBuffers.indexBuffer)}));

    const DrawBuffers& buffers = g_pluginState.drawBuffers;
    EXPECT_EQ(buffers.indexCapacity, 4u);
    // 12 vertices are three per triangle for the 4 triangles; the fill counts start at zero.
    EXPECT_EQ(buffers.vertexCapacity, 12u);
    EXPECT_EQ(buffers.fvf, 0x1C4u);
    EXPECT_EQ(buffers.stride, 32u);
    EXPECT_EQ(buffers.capacity, 4);
    EXPECT_EQ(buffers.triangleCount, 0);
    EXPECT_EQ(buffers.vertexCount, 0);
    ASSERT_NE(buffers.vertices, nullptr);
    EXPECT_TRUE(BatchReady(buffers));
    const uint8_t* batch = reinterpret_cast<const uint8_t*>(buffers.vertices);
    // The CPU-side batch of 384 bytes starts fully zeroed.
    for (int i = 0; i < 384; ++i) ASSERT_EQ(batch[i], 0) << "batch byte " << i;

    D3DINDEXBUFFER_DESC desc = {};
    ASSERT_EQ(buffers.indexBuffer->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Size, 24u);
    void* data = nullptr;
    ASSERT_EQ(buffers.indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The index buffer is filled once with 0 to 11 in order, read here as little-endian 16-bit
    // values.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[2 * i] | (bytes[2 * i + 1] << 8), i) << "index " << i;
    buffers.indexBuffer->Unlock();
}

// The HAL device is refused once. The test checks that the reference device is then made, a single
// warning box owned by the window is shown, and view 0 is otherwise completed.
TEST_F(ViewsTest, HalRefusedFallsBackToReferenceWithOneBox)
{
    START(Zot());
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    // The "/HAL" suffix limits the fault to HAL device creation, and the count makes it fail for
    // one call only.
    D3DStandInInjectFault("IDirect3D9::CreateDevice/HAL", D3DERR_NOTAVAILABLE, 1);
    RecordCalls();
    EXPECT_EQ(ACC_MAKEVIEW(Zot(), 0), 1);

    const auto created = CallsOf("IDirect3D9::CreateDevice");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].args[1], static_cast<uint64_t>(D3DDEVTYPE_HAL));
    EXPECT_EQ(created[1].args[1], static_cast<uint64_t>(D3DDEVTYPE_REF));
    ASSERT_NE(g_pluginState.device, nullptr);
    D3DDEVICE_CREATION_PARAMETERS parameters = {};
    g_pluginState.device->GetCreationParameters(&parameters);
    EXPECT_EQ(parameters.DeviceType, D3DDEVTYPE_REF);

    const auto boxes = StandInMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "SoftWareMode");
    EXPECT_EQ(boxes[0].caption, "ZOT");
    EXPECT_EQ(boxes[0].owner, m_window);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONWARNING));
    // The EMULATION key still reads "hard" after falling back to the reference device.
    EXPECT_EQ(ReadIni("MODE", "EMULATION"), "hard");
    // The rest of view 0 is made as usual.
    EXPECT_EQ(g_pluginState.deviceMade, 1);
    EXPECT_TRUE(BatchReady(g_pluginState.drawBuffers));
}

TEST_F(ViewsTest, NoHalProfileAlsoFallsBack)
{
    // The "nohal" profile reaches the same fallback with no injected fault, showing exactly one
    // box.
    ASSERT_TRUE(D3DStandInUseProfile("nohal"));
    StartWithViewZero(4);
    ASSERT_NE(g_pluginState.device, nullptr);
    EXPECT_EQ(StandInMessageBoxes().size(), 1u);
}

// When both device types are refused, ACC_MAKEVIEW returns 0 without any box. The view record,
// device flag and batch all stay empty, and later flips, refreshes and releases must not touch a
// device.
TEST_F(ViewsTest, BothDeviceTypesRefusedLeavesNoDeviceAndTouchesNothing)
{
    START(Zot());
    // A nonzero x shows that the placement copies are still taken even though no device is made.
    m_zot->views[0].x = 3;
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    // With no device-type suffix, this fault refuses both the HAL and the reference attempts.
    D3DStandInInjectFault("IDirect3D9::CreateDevice", D3DERR_NOTAVAILABLE, -1);
    RecordCalls();
    EXPECT_EQ(ACC_MAKEVIEW(Zot(), 0), 0);

    EXPECT_TRUE(StandInMessageBoxes().empty());
    EXPECT_EQ(g_pluginState.device, nullptr);
    EXPECT_EQ(g_pluginState.deviceMade, 0);
    const ViewRecord cleared = {};
    EXPECT_EQ(std::memcmp(&g_pluginState.viewRecords[0], &cleared, sizeof(ViewRecord)), 0);
    EXPECT_FALSE(BatchReady(g_pluginState.drawBuffers));
    EXPECT_EQ(g_pluginState.drawBuffers.vertices, nullptr);
    EXPECT_EQ(ReadIni("MODE", "EMULATION"), "hard");
    // The placement copies are still taken.
    EXPECT_EQ(g_pluginState.windowOriginX, 3);

    // No later call touches a device.
    D3DStandInClearCalls();
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 0);
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 0);
    // Releasing still reports success without a device, while flip and refresh return 0, and the
    // flip parity stays at 0.
    EXPECT_EQ(ACC_RELEASEVIEW(Zot(), 0), 1);
    EXPECT_TRUE(CallsOf("IDirect3DDevice9::").empty());
    EXPECT_EQ(m_zot->views[0].flipParity, 0);
}

// If Direct3DCreate9 fails during START, no Direct3D object exists. ACC_MAKEVIEW then returns 0
// before any recorded call, and flipping does nothing either.
TEST_F(ViewsTest, NoDirect3DObjectMakesNoDevice)
{
    D3DStandInInjectFault("Direct3DCreate9", E_FAIL, 1);
    START(Zot());
    ASSERT_EQ(g_pluginState.d3d, nullptr);
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    RecordCalls();
    EXPECT_EQ(ACC_MAKEVIEW(Zot(), 0), 0);
    EXPECT_EQ(g_pluginState.deviceMade, 0);
    EXPECT_TRUE(D3DStandInCalls().empty());
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 0);
    EXPECT_TRUE(D3DStandInCalls().empty());
}

// For views other than 0, the record comes from placement alone. left = x + offsetX = 10 + 5 = 15
// and top = y + offsetY = 20 + 6 = 26. Width and height come from drawWidth and drawHeight (100 x
// 50), and the source rectangle is 0, 0, 100, 50. width and height (7, 8) only reach the per-view
// copies.
TEST_F(ViewsTest, OtherViewRecordFromPlacementWithoutDeviceCall)
{
    START(Zot());
    tagZOTVIEW& view = m_zot->views[3];
    view.x = 10;
    view.y = 20;
    view.offsetX = 5;
    view.offsetY = 6;
    view.drawWidth = 100;
    view.drawHeight = 50;
    view.width = 7;
    view.height = 8;
    RecordCalls();
    EXPECT_EQ(ACC_MAKEVIEW(Zot(), 3), 1);
    const ViewRecord& record = g_pluginState.viewRecords[3];
    const std::vector<int> have = {record.left,    record.top,    record.width,    record.height,
                                   record.srcLeft, record.srcTop, record.srcWidth, record.srcHeight};
    EXPECT_EQ(have, (std::vector<int>{15, 26, 100, 50, 0, 0, 100, 50}));
    EXPECT_TRUE(D3DStandInCalls().empty());
    // Making view 3 also makes it the current view, and each placement field is copied into its
    // per-view array.
    EXPECT_EQ(g_pluginState.currentView, 3);
    EXPECT_EQ(g_pluginState.viewX[3], 10);
    EXPECT_EQ(g_pluginState.viewWidth[3], 7);
    EXPECT_EQ(g_pluginState.viewOffsetY[3], 6);
    EXPECT_EQ(g_pluginState.viewDrawHeight[3], 50);
}

// Releasing a view other than 0 makes no device call and keeps the device, the view record and the
// current view. Only its eight placement copies are zeroed.
TEST_F(ViewsTest, ReleasingViewFiveKeepsDeviceAndRecord)
{
    StartWithViewZero(4);
    tagZOTVIEW& view = m_zot->views[5];
    view.x = 1;
    view.y = 2;
    view.width = 30;
    view.height = 40;
    view.drawWidth = 11;
    view.drawHeight = 12;
    ACC_MAKEVIEW(Zot(), 5);
    const ViewRecord before = g_pluginState.viewRecords[5];
    IDirect3DDevice9* device = g_pluginState.device;

    RecordCalls();
    EXPECT_EQ(ACC_RELEASEVIEW(Zot(), 5), 1);
    EXPECT_TRUE(D3DStandInCalls().empty());
    EXPECT_EQ(g_pluginState.device, device);
    EXPECT_EQ(std::memcmp(&g_pluginState.viewRecords[5], &before, sizeof(ViewRecord)), 0);
    EXPECT_EQ(g_pluginState.currentView, 5);
    for (const int* array : {g_pluginState.viewX, g_pluginState.viewY, g_pluginState.viewWidth,
                             g_pluginState.viewHeight, g_pluginState.viewOffsetX, g_pluginState.viewOffsetY,
                             g_pluginState.viewDrawWidth, g_pluginState.viewDrawHeight})
        EXPECT_EQ(array[5], 0);
}

// Releasing view 0 releases the device and the Direct3D object once each. It clears deviceMade,
// the release mark and the view's copies, and drops the batch with the device.
TEST_F(ViewsTest, ReleasingViewZeroReleasesDeviceAndDirect3D)
{
    StartWithViewZero(4);
    m_zot->views[0].releaseMark = 77;
    RecordCalls();
    EXPECT_EQ(ACC_RELEASEVIEW(Zot(), 0), 1);
    EXPECT_EQ(g_pluginState.device, nullptr);
    EXPECT_EQ(g_pluginState.d3d, nullptr);
    EXPECT_EQ(g_pluginState.deviceMade, 0);
    EXPECT_EQ(m_zot->views[0].releaseMark, 0);
    EXPECT_EQ(g_pluginState.viewWidth[0], 0);
    // The buffers go with the device, so nothing of it stays alive.
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    EXPECT_FALSE(BatchReady(g_pluginState.drawBuffers));
    EXPECT_EQ(g_pluginState.drawBuffers.vertices, nullptr);
    EXPECT_EQ(CallsOf("IDirect3DDevice9::Release").size(), 1u);
    EXPECT_EQ(CallsOf("IDirect3D9::Release").size(), 1u);
}

// Making view 0 a second time leaves exactly one device and one buffer of each kind alive, so the
// old ones are replaced rather than leaked. The batch is resized to 8 triangles, giving 8 * 3 = 24
// vertices.
TEST_F(ViewsTest, MakingViewZeroAgainReplacesDeviceAndBuffers)
{
    StartWithViewZero(4);
    m_zot->batchTriangles = 8;
    ACC_MAKEVIEW(Zot(), 0);
    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    EXPECT_EQ(live.devices, 1);
    EXPECT_EQ(live.indexBuffers, 1);
    EXPECT_EQ(live.vertexBuffers, 1);
    EXPECT_EQ(g_pluginState.drawBuffers.capacity, 8);
    EXPECT_EQ(g_pluginState.drawBuffers.vertexCapacity, 24u);
}

// A failed part of the batch takes the rest with it: the frame draws nothing.
struct BufferFailureCase {
    const char* name;
    const char* method;
    // Counted only for SetIndices calls whose argument is a non-null buffer.
    bool indexBound;  // SetIndices was called with the index buffer
    // The expected result of BatchReady after the fault.
    bool ready;
    const char* report;  // the message box shown, or null
};

class BufferFailureTest : public PluginTest, public ::testing::WithParamInterface<BufferFailureCase> {};

// Each case fails one creation step once with out-of-video-memory. The device and view 0 still
// succeed. When the batch is not ready, every buffer field must be zero and no buffer may remain
// alive.
TEST_P(BufferFailureTest, BatchIsAllOrNothing)
{
    const BufferFailureCase& c = GetParam();
    START(Zot());
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    D3DStandInInjectFault(c.method, D3DERR_OUTOFVIDEOMEMORY, 1);
    RecordCalls();
    EXPECT_EQ(ACC_MAKEVIEW(Zot(), 0), 1);
    const DrawBuffers& buffers = g_pluginState.drawBuffers;
    EXPECT_EQ(BatchReady(buffers), c.ready);
    EXPECT_NE(g_pluginState.device, nullptr);
    EXPECT_EQ(g_pluginState.deviceMade, 1);
    if (!c.ready) {
        EXPECT_EQ(buffers.indexBuffer, nullptr);
        EXPECT_EQ(buffers.indexCapacity, 0u);
        EXPECT_EQ(buffers.vertexBuffer, nullptr);
        EXPECT_EQ(buffers.vertexCapacity, 0u);
        EXPECT_EQ(buffers.fvf, 0u);
        EXPECT_EQ(buffers.stride, 0u);
        EXPECT_EQ(buffers.vertices, nullptr);
        EXPECT_EQ(buffers.capacity, 0);
        const D3DStandInLiveCounts live = D3DStandInLiveObjects();
        EXPECT_EQ(live.indexBuffers, 0);
        EXPECT_EQ(live.vertexBuffers, 0);
    }
    int bound = 0;
    for (const D3DStandInCall& call : CallsOf("IDirect3DDevice9::SetIndices"))
        if (!call.args.empty() && call.args[0] != 0) ++bound;
    EXPECT_EQ(bound, c.indexBound ? 1 : 0);
    std::vector<std::string> boxes;
    for (const StandInMessageBox& box : StandInMessageBoxes()) boxes.push_back(box.text);
    EXPECT_EQ(boxes, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    // The error count rises exactly when a box is shown.
    EXPECT_EQ(g_pluginState.errorCount, c.report ? 1 : 0);
}

// The calls run in the order CreateIndexBuffer, Lock and fill, SetIndices, CreateVertexBuffer. A
// failure before SetIndices leaves nothing bound; a failure at SetIndices or later still counts
// one binding call. Only the lock failure reports a box.
const BufferFailureCase kBufferFailures[] = {
    {"IndexBufferNotCreated", "IDirect3DDevice9::CreateIndexBuffer", false, false, nullptr},
    {"VertexBufferNotCreated", "IDirect3DDevice9::CreateVertexBuffer", true, false, nullptr},
    {"IndicesNotBound", "IDirect3DDevice9::SetIndices", true, false, nullptr},
    // Bound unfilled, the index buffer would make every draw show nothing.
    {"IndexBufferNotLockable", "IDirect3DIndexBuffer9::Lock", false, false, "LockIndex : D3DERR_OUTOFVIDEOMEMORY"},
};

// The case name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Faults, BufferFailureTest, ::testing::ValuesIn(kBufferFailures),
                         [](const ::testing::TestParamInfo<BufferFailureCase>& info) { return info.param.name; });

// A batch size of zero, a negative size, or one more than kMaxBatchTriangles gives a device with
// no batch and no vertex buffer, while kMaxBatchTriangles itself still makes one. END between
// rounds makes each start fresh.
TEST_F(ViewsTest, BatchSizesOutsideSixteenBitIndicesMakeNoBatch)
{
    for (const int triangles : {0, -5, kMaxBatchTriangles + 1}) {
        StartWithViewZero(triangles);
        EXPECT_NE(g_pluginState.device, nullptr) << triangles;
        EXPECT_FALSE(BatchReady(g_pluginState.drawBuffers)) << triangles;
        EXPECT_EQ(g_pluginState.drawBuffers.vertices, nullptr) << triangles;
        EXPECT_EQ(D3DStandInLiveObjects().vertexBuffers, 0) << triangles;
        END(Zot());
    }
    StartWithViewZero(kMaxBatchTriangles);
    EXPECT_TRUE(BatchReady(g_pluginState.drawBuffers));
}

struct ViewportCase {
    const char* name;
    int view;
    ViewRecord record;
    // The expected viewport, which must also be the returned rectangle.
    std::vector<uint64_t> viewport;  // X, Y, Width, Height
};

class ViewportTest : public PluginTest, public ::testing::WithParamInterface<ViewportCase> {};

// Installs the case's record as the current view. SetViewViewport must then issue exactly one
// SetViewport with depth 0 to 1 and return the same rectangle as left, top, right and bottom.
TEST_P(ViewportTest, SetViewViewportUsesTheCurrentView)
{
    const ViewportCase& c = GetParam();
    StartWithViewZero(4);
    g_pluginState.viewRecords[c.view] = c.record;
    g_pluginState.currentView = c.view;
    RecordCalls();
    const RECT rect = SetViewViewport();
    const auto viewports = CallsOf("IDirect3DDevice9::SetViewport");
    ASSERT_EQ(viewports.size(), 1u);
    std::vector<uint64_t> want = {1};
    want.insert(want.end(), c.viewport.begin(), c.viewport.end());
    want.push_back(Bits(0.0f));
    want.push_back(Bits(1.0f));
    EXPECT_EQ(viewports[0].args, want);
    EXPECT_EQ(static_cast<uint64_t>(rect.left), c.viewport[0]);
    EXPECT_EQ(static_cast<uint64_t>(rect.top), c.viewport[1]);
    EXPECT_EQ(static_cast<uint64_t>(rect.right - rect.left), c.viewport[2]);
    EXPECT_EQ(static_cast<uint64_t>(rect.bottom - rect.top), c.viewport[3]);
}

// The back buffer is 64 x 48. For 50, 40 at 30 x 20, the right edge min(80, 64) gives width 14 and
// the bottom edge min(60, 48) gives height 8. For -10, -6 at 20 x 12, the left and top are clamped
// to 0, leaving 10 x 6. At x 100, the left is clamped to 64 with width 0, while y and height stay
// 10 and 20. A zero or negative width gives the empty viewports shown.
const ViewportCase kViewports[] = {
    {"ViewZero", 0, {0, 0, 64, 48, 0, 0, 64, 48}, {0, 0, 64, 48}},
    {"OtherViewMoved", 4, {15, 26, 30, 20, 0, 0, 30, 20}, {15, 26, 30, 20}},
    {"EmptyViewZeroAtOrigin", 0, {0, 0, 0, 48, 0, 0, 0, 48}, {0, 0, 0, 0}},
    {"NegativeOtherViewAtItsCorner", 2, {7, 9, -4, 10, 0, 0, -4, 10}, {7, 9, 0, 0}},
    // The back buffer is 64 x 48: a view reaching outside gets the part inside.
    {"OtherViewCutAtTheRightAndBottom", 4, {50, 40, 30, 20, 0, 0, 30, 20}, {50, 40, 14, 8}},
    {"OtherViewCutAboveAndLeft", 5, {-10, -6, 20, 12, 0, 0, 20, 12}, {0, 0, 10, 6}},
    {"OtherViewWhollyOutsideIsEmpty", 6, {100, 10, 30, 20, 0, 0, 30, 20}, {64, 10, 0, 20}},
};

INSTANTIATE_TEST_SUITE_P(Views, ViewportTest, ::testing::ValuesIn(kViewports),
                         [](const ::testing::TestParamInfo<ViewportCase>& info) { return info.param.name; });

// Builds the clip-mask cells with LeftTop at 10 % and 20 % of the view, read from the ini file.
TEST_F(ViewsTest, ClipMaskCellsRebuiltForViewZero)
{
    WriteIni("[CLIPMASK]\nColor=0\nLeftTopX=10\nLeftTopY=20\n");
    StartWithViewZero(4);
    const CellRecord* cells = g_pluginState.clipMaskCells;
    // The eight points for a 64 x 48 view: the rim's corners, then the
    // quadrilateral's with LeftTop at 10 % and 20 % and the other corners at
    // their defaults (RightTop 100 %, 0 %; LeftBottom 0 %, 100 %; RightBottom 100 %, 100 %).
    const double points[8][2] = {
        {-1, -1}, {64, -1}, {-1, 48}, {64, 48},  // P0 .. P3
        {6, 9},   {64, 0},  {0, 48},  {64, 48},  // P4 .. P7
    };
    // Corners 0, 1, 2 of each cell, as points.
    const int want[kClipMaskCellCount][3] = {
        {0, 5, 1}, {0, 4, 5}, {0, 2, 6}, {0, 6, 4}, {1, 5, 3}, {3, 5, 7}, {2, 3, 7}, {2, 7, 6},
    };
    static_assert(kWidth == 64 && kHeight == 48, "points above");
    for (int i = 0; i < kClipMaskCellCount; ++i) {
        // Every cell has header 1, and all corners lie in the plane with z and w at zero.
        EXPECT_EQ(cells[i].header, 1) << "cell " << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(cells[i].corner[k].x, points[want[i][k]][0]) << "cell " << i << " corner " << k;
            EXPECT_EQ(cells[i].corner[k].y, points[want[i][k]][1]) << "cell " << i << " corner " << k;
            EXPECT_EQ(cells[i].corner[k].z, 0.0);
            EXPECT_EQ(cells[i].corner[k].w, 0.0);
        }
    }
    // The cells carry no flags, no texture and zero colour and transparency.
    for (int i = 0; i < kClipMaskCellCount; ++i) {
        EXPECT_EQ(cells[i].flags, 0u);
        EXPECT_EQ(cells[i].textureRecord, nullptr);
        EXPECT_EQ(cells[i].red[0] | cells[i].green[1] | cells[i].blue[2] | cells[i].transparency[0], 0);
    }
}

// Views -1, 10 and 1000 are refused by all five entry points with a result of 0. No device call is
// made, and the plug-in state bytes stay exactly as they were.
TEST_F(ViewsTest, ViewIndicesOutsideZeroToNineAreRefused)
{
    StartWithViewZero(4);
    const std::vector<uint8_t> before = StateBytes();
    RecordCalls();
    for (const int view : {-1, 10, 1000}) {
        EXPECT_EQ(ACC_MAKEVIEW(Zot(), view), 0) << view;
        EXPECT_EQ(ACC_RELEASEVIEW(Zot(), view), 0) << view;
        EXPECT_EQ(ACC_RASTER(Zot(), view, 0), 0) << view;
        EXPECT_EQ(ACC_FLIP(Zot(), view), 0) << view;
        EXPECT_EQ(ACC_REFRESH(Zot(), view, nullptr), 0) << view;
    }
    EXPECT_TRUE(D3DStandInCalls().empty());
    EXPECT_TRUE(StateBytes() == before) << "PluginState changed";
}
