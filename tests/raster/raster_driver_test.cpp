// ACC_RASTER as a whole, through the call log: what a frame issues, how the
// opaque pass cuts batches, fog, failures inside a flush, and lists longer
// than the batch.
#include "raster/cell_outline.h"
#include "raster_fixture.h"

#include <limits>

namespace {

using RasterDriverTest = RasterTest;

// The short names of the recorded device calls, without the render states.
std::vector<std::string> Sequence()
{
    std::vector<std::string> names;
    for (const D3DStandInCall& call : D3DStandInCalls()) {
        // The prefix test keeps only device calls and drops those made on buffers and other
        // interfaces.
        if (call.method.rfind("IDirect3DDevice9::", 0) != 0) continue;
        const std::string name = call.method.substr(std::string("IDirect3DDevice9::").size());
        // Render states and transforms are left out so the sequences stay short; RenderStates()
        // and ArgsOf() check them separately.
        if (name == "SetRenderState" || name == "SetTransform") continue;
        names.push_back(name);
    }
    return names;
}

// The arguments of every recorded call of `method` ("IDirect3DDevice9::Clear").
std::vector<std::vector<uint64_t>> ArgsOf(const char* method)
{
    // Each entry holds the logged arguments of one call, in the order the calls were made.
    std::vector<std::vector<uint64_t>> args;
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method == method) args.push_back(call.args);
    return args;
}

// Logged pointer arguments are stored as uint64_t, so a pointer has to be widened the same way
// before it can be compared with them.
uint64_t Address(const void* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Every SetRenderState of the frame as "state=value".
std::vector<std::string> RenderStates()
{
    // Both the state and the value are printed as decimal numbers, so float-valued states appear
    // as their bit patterns (see FloatBits).
    std::vector<std::string> states;
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method == "IDirect3DDevice9::SetRenderState")
            states.push_back(std::to_string(call.args.at(0)) + "=" + std::to_string(call.args.at(1)));
    return states;
}

// Rasterising returns 0 and issues no device call at two stages: before START has run, and after
// START but before view 0 has been made.
TEST_F(RasterDriverTest, NothingIsIssuedBeforeTheDeviceExists)
{
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4)};
    EXPECT_EQ(Raster(), 0) << "not started";
    EXPECT_TRUE(Calls().empty());

    ASSERT_EQ(START(Zot()), 1);
    EXPECT_EQ(Raster(), 0) << "started, view 0 not made";
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RasterDriverTest, NothingIsIssuedAfterViewZeroIsReleased)
{
    Start();
    // Once view 0 has been released, rasterising is refused exactly as if the view had never been
    // made.
    ACC_RELEASEVIEW(Zot(), 0);
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4)};
    EXPECT_EQ(Raster(), 0);
    EXPECT_TRUE(Calls().empty());
}

// The view indices tried lie on both sides of 0..9, including large values. Each one must return
// 0, issue no call and leave currentView unchanged.
TEST_F(RasterDriverTest, ViewsOutsideZeroToNineAreRefused)
{
    Start();
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4)};
    Zot()->cells = m_cells.data();
    Zot()->cellCount = 1;
    // currentView is set beforehand so that a refused call which still wrote it would be caught.
    State().currentView = 0;
    D3DStandInRecordCalls(true);
    for (const int view : {-1, 10, 1000, -100000}) {
        D3DStandInClearCalls();
        EXPECT_EQ(ACC_RASTER(Zot(), view, 0), 0) << "view " << view;
        EXPECT_TRUE(Calls().empty()) << "view " << view;
        EXPECT_EQ(State().currentView, 0) << "view " << view;
    }
    D3DStandInRecordCalls(false);
}

TEST_F(RasterDriverTest, EmptyListStillClearsAndEndsTheScene)
{
    Start();
    // A count of zero and a negative count, each with null cells, are both treated as an empty
    // list.
    for (int count : {0, -3}) {
        m_cells.clear();
        Zot()->cellCount = count;
        Zot()->cells = nullptr;
        D3DStandInRecordCalls(true);
        D3DStandInClearCalls();
        // The background is 0x00BBGGRR: 0x030201 gives R 1, G 2, B 3. That becomes the clear
        // colour 0xFF010203 = 4278256131, with the alpha filled in.
        EXPECT_EQ(ACC_RASTER(Zot(), 0, 0x00030201u), 1);
        D3DStandInRecordCalls(false);
        // Even with no cells, the frame sets the viewport for the scene, clears the target, clears
        // depth to 1 (each clear after its own SetViewport) and ends the scene.
        EXPECT_EQ(Sequence(), (std::vector<std::string>{"BeginScene", "SetViewport", "SetViewport", "Clear",
                                                        "SetViewport", "Clear", "EndScene"}))
            << "count " << count;
        EXPECT_EQ(Texts("Clear"),
                  (std::vector<std::string>{"Clear(0, null, 1, 4278256131, 0, 0)", "Clear(0, null, 2, 0, 1, 0)"}));
        const std::vector<std::string> states = RenderStates();
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), "28=0") << "fog off is the frame's last state";
    }
}

// The render states must appear in exactly this order, so adding, dropping or reordering any of
// them fails the test.
TEST_F(RasterDriverTest, FrameAndPassStatesInOrder)
{
    Start();
    ASSERT_EQ(Raster(), 1);
    const std::vector<std::string> want = {
        "23=4", "15=0", "25=8",  "29=0", "27=0",  "171=1", "19=5", "20=6",  // frame states
        "7=1",  "14=1", "137=0", "22=1", "128=4",                           // pass states
        "28=0",                                                             // fog off
    };
    EXPECT_EQ(RenderStates(), want);
    // World and view are the identity; the projection follows.
    const std::vector<std::vector<uint64_t>> transforms = ArgsOf("IDirect3DDevice9::SetTransform");
    ASSERT_EQ(transforms.size(), 3u);
    const uint64_t kinds[3] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
    for (int t = 0; t < 3; ++t) {
        ASSERT_EQ(transforms[t].size(), 18u);
        EXPECT_EQ(transforms[t][0], kinds[t]);
        EXPECT_EQ(transforms[t][1], 1u) << "matrix present";
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(transforms[t][2 + i], FloatBits(identity[i])) << t << " element " << i;
}

// The projection is the identity except that element 11 is 1 and element 15 is 0. Under Direct3D's
// row-vector convention, the output w is therefore the input z.
TEST_F(RasterDriverTest, ProjectionTakesFogFromW)
{
    Start();
    ASSERT_EQ(Raster(), 1);
    for (const D3DStandInCall& call : Calls()) {
        if (call.method != "IDirect3DDevice9::SetTransform" || call.args.at(0) != D3DTS_PROJECTION) continue;
        ASSERT_EQ(call.args.size(), 18u);
        const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(call.args[2 + i], FloatBits(want[i])) << "element " << i;
    }
}

// Cells textured A, A, B form two batches of 2 and 1 triangles, with one SetTexture each. The FVF
// and stream are bound again before every draw, even between batches.
TEST_F(RasterDriverTest, TexturesAABIssueTwoDraws)
{
    Start();
    tagZOTTEXTURE* a = MakeTexture(0xFFFF0000u);
    tagZOTTEXTURE* b = MakeTexture(0xFF00FF00u);
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4)};
    m_cells[0].textureRecord = a;
    m_cells[1].textureRecord = a;
    m_cells[2].textureRecord = b;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{2, 1}));
    EXPECT_EQ(Texts("SetTexture").size(), 2u);
    // Vertex format and stream are bound before every draw.
    EXPECT_EQ(Sequence(),
              (std::vector<std::string>{"BeginScene", "SetViewport", "SetViewport", "Clear", "SetViewport", "Clear",
                                        "SetTexture", "SetFVF", "SetStreamSource", "DrawIndexedPrimitive", "SetTexture",
                                        "SetFVF", "SetStreamSource", "DrawIndexedPrimitive", "EndScene"}));
    // Triangle list from index 0 over the batch's vertices; stream 0 is the
    // vertex buffer from offset 0 with the 32-byte stride.
    EXPECT_EQ(
        ArgsOf("IDirect3DDevice9::DrawIndexedPrimitive"),
        (std::vector<std::vector<uint64_t>>{{D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2}, {D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1}}));
    // Both stream bindings must point at the vertex buffer held in the driver's state.
    const uint64_t vertexBuffer = Address(State().drawBuffers.vertexBuffer);
    EXPECT_EQ(ArgsOf("IDirect3DDevice9::SetStreamSource"),
              (std::vector<std::vector<uint64_t>>{{0, vertexBuffer, 0, 32}, {0, vertexBuffer, 0, 32}}));
    EXPECT_EQ(ArgsOf("IDirect3DDevice9::SetFVF"), (std::vector<std::vector<uint64_t>>{{0x1C4}, {0x1C4}}));
}

// An outline between two cells with texture A flushes the first cell's batch. It is drawn
// unbatched with the texture unbound, so the third cell starts a new batch and binds A again,
// giving two batches of one triangle each.
TEST_F(RasterDriverTest, OutlineBetweenTwoACellsCutsTheBatch)
{
    Start();
    tagZOTTEXTURE* a = MakeTexture(0xFFFF0000u);
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4)};
    m_cells[0].textureRecord = a;
    m_cells[1].flags = CELL_OUTLINE;
    m_cells[2].textureRecord = a;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(Sequence(),
              (std::vector<std::string>{"BeginScene", "SetViewport", "SetViewport", "Clear", "SetViewport", "Clear",
                                        "SetTexture", "SetFVF", "SetStreamSource", "DrawIndexedPrimitive", "SetTexture",
                                        "SetTexture", "SetFVF", "DrawPrimitiveUP", "SetTexture", "SetFVF",
                                        "SetStreamSource", "DrawIndexedPrimitive", "EndScene"}));
    EXPECT_EQ(Texts("SetTexture"), (std::vector<std::string>{"SetTexture(0, ptr)", "SetTexture(0, null)",
                                                             "SetTexture(0, null)", "SetTexture(0, ptr)"}));
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{1, 1}));
    // The outline: a line strip of three lines through four 32-byte vertices.
    const std::vector<std::vector<uint64_t>> strips = ArgsOf("IDirect3DDevice9::DrawPrimitiveUP");
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_EQ(strips[0].size(), 4u);
    // A line strip of 3 primitives needs 4 vertices: the three corners plus a return to the first.
    EXPECT_EQ(strips[0][0], static_cast<uint64_t>(D3DPT_LINESTRIP));
    EXPECT_EQ(strips[0][1], 3u);
    EXPECT_NE(strips[0][2], 0u) << "vertex data";
    EXPECT_EQ(strips[0][3], 32u);
}

// When the translucent middle cell uses the pending texture A, it is set aside without cutting the
// opaque batch. Its own draw comes last, after the batch of two. With texture B, the pending A
// batch is flushed first, which gives three draws of one triangle each.
TEST_F(RasterDriverTest, TranslucentCellWithThePendingTextureIsSetAsideWithoutAFlush)
{
    Start();
    tagZOTTEXTURE* a = MakeTexture(0xFFFF0000u);
    tagZOTTEXTURE* b = MakeTexture(0xFF00FF00u);
    for (tagZOTTEXTURE* second : {a, b}) {
        m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4)};
        m_cells[0].textureRecord = a;
        m_cells[1].textureRecord = second;
        m_cells[1].translucent = 1;
        m_cells[2].textureRecord = a;
        ASSERT_EQ(Raster(), 1);
        // Same texture: one opaque batch of two, then the translucent one.
        // Another texture: the pending batch is drawn first.
        const std::vector<uint64_t> want = second == a ? std::vector<uint64_t>{2, 1} : std::vector<uint64_t>{1, 1, 1};
        EXPECT_EQ(DrawnTriangleCounts(), want);
    }
}

// The view's fog offset is subtracted only from the start: 100 - 5 = 95, while the end stays at
// 500. The background 0x00332211 (BBGGRR) becomes the fog colour 0xFF112233.
TEST_F(RasterDriverTest, FogStatesUseTheViewsOffsetOnTheStartOnly)
{
    Start();
    Zot()->fogSwitch = 0.0;
    Zot()->viewFog[0].viewFogOffset = 5.0;
    Zot()->fogStart = 100.0;
    Zot()->fogEnd = 500.0;
    ASSERT_EQ(Raster(0x00332211u), 1);
    const std::vector<std::string> states = RenderStates();
    // These are the frame's last five states: table mode, colour, start and end as float bits,
    // then fog enable.
    const std::vector<std::string> tail(states.end() - 5, states.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"35=3", "34=" + std::to_string(0xFF112233u),
                                              "36=" + std::to_string(FloatBits(95.0f)),
                                              "37=" + std::to_string(FloatBits(500.0f)), "28=1"}));
    EXPECT_TRUE(State().fogThisFrame);
    EXPECT_TRUE(State().fogEnabled);
}

TEST_F(RasterDriverTest, NanFogSwitchTurnsFogOn)
{
    Start();
    // A NaN switch counts as fog on.
    Zot()->fogSwitch = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(RenderStates().back(), "28=1");
}

// In the middle of three cells sharing one batch, a no-fog cell toggles fog off and back on. The
// draw uses whatever state was set last.
TEST_F(RasterDriverTest, NoFogCellSwitchesFogOffForTheWholeBatch)
{
    Start();
    Zot()->fogSwitch = 0.0;
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4)};
    m_cells[1].flags = CELL_NO_FOG;
    ASSERT_EQ(Raster(), 1);
    // One batch: the plain cell leaves fog on (nothing issued), the no-fog
    // cell turns it off, the plain one after it on again; the draw sees the last.
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{3}));
    std::vector<std::string> fogSwitches;
    for (const std::string& state : RenderStates())
        if (state.rfind("28=", 0) == 0) fogSwitches.push_back(state);
    EXPECT_EQ(fogSwitches, (std::vector<std::string>{"28=1", "28=0", "28=1"}));

    // With the third cell removed, the last cell in the batch is the no-fog one, so the single
    // draw happens with fog off.
    m_cells.pop_back();
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(StateBeforeDraw(D3DRS_FOGENABLE, 0), 0) << "the batch holding both cells is drawn without fog";
}

// The first two untextured cells form the first batch, and the injected fault fails its lock. Only
// the textured third cell's batch gets drawn.
TEST_F(RasterDriverTest, FailedLockIsReportedAndDrawsNothingForThatBatch)
{
    Start();
    tagZOTTEXTURE* a = MakeTexture(0xFFFF0000u);
    // Two batches: the first one's lock fails; the buffer still holds nothing
    // of it, so drawing it would show whatever was there before.
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4)};
    m_cells[2].textureRecord = a;
    D3DStandInInjectFault("IDirect3DVertexBuffer9::Lock", D3DERR_INVALIDCALL);
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{1})) << "only the second batch";
    const std::vector<StandInMessageBox> boxes = StandInMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "LockVertex : D3DERR_INVALIDCALL");
    EXPECT_EQ(boxes[0].caption, "Microsoft DirectX9");
    // The error box is owned by the window in the host record, not the one START stored in the
    // state. The failure is counted once, and the batch is emptied.
    EXPECT_EQ(boxes[0].owner, Zot()->hWnd) << "owned by the host record's window";
    EXPECT_NE(boxes[0].owner, State().window) << "not by the window START took";
    EXPECT_EQ(State().errorCount, 1);
    EXPECT_EQ(State().drawBuffers.triangleCount, 0);
}

// A stream-binding failure is reported and suppresses the draw. The second frame draws normally,
// so the failure leaves nothing behind that blocks later frames.
TEST_F(RasterDriverTest, FailedStreamBindingIsReportedAndDrawsNothing)
{
    Start();
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4)};
    D3DStandInInjectFault("IDirect3DDevice9::SetStreamSource", D3DERR_DEVICELOST);
    ASSERT_EQ(Raster(), 1);
    EXPECT_TRUE(DrawnTriangleCounts().empty());
    const std::vector<StandInMessageBox> boxes = StandInMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "SetVertex : D3DERR_DEVICELOST");
    // The next frame draws again.
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{1}));
}

TEST_F(RasterDriverTest, ListsLongerThanTheBatchAreDrawnInSeveralBatches)
{
    // The batch holds 4 triangles, so 10 cells are drawn as 4, 4 and 2 on both the opaque and the
    // translucent path, and the batch is left empty.
    Start(4);
    for (bool translucent : {false, true}) {
        m_cells.assign(10, MakeCell(0, 0, 4, 0, 0, 4));
        for (CellRecord& cell : m_cells) cell.translucent = translucent ? 1 : 0;
        ASSERT_EQ(Raster(), 1);
        EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{4, 4, 2})) << (translucent ? "translucent" : "opaque");
        EXPECT_EQ(State().drawBuffers.triangleCount, 0);
    }
}

TEST_F(RasterDriverTest, WithoutBuffersFilledCellsAreSkippedAndOutlinesStillDrawn)
{
    // Failing to create the vertex buffer leaves the batch unready. Filled cells, opaque or
    // translucent, are skipped, while the outline is still drawn unbatched and the frame still
    // clears and ends.
    D3DStandInInjectFault("IDirect3DDevice9::CreateVertexBuffer", E_OUTOFMEMORY);
    Zot()->batchTriangles = 8;
    ASSERT_EQ(START(Zot()), 1);
    ASSERT_EQ(ACC_MAKEVIEW(Zot(), 0), 1);
    ASSERT_FALSE(BatchReady(State().drawBuffers));
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4)};
    m_cells[1].flags = CELL_OUTLINE;
    m_cells[2].translucent = 1;
    ASSERT_EQ(Raster(), 1);
    EXPECT_TRUE(DrawnTriangleCounts().empty());
    EXPECT_EQ(Texts("DrawPrimitiveUP").size(), 1u);
    EXPECT_EQ(Texts("Clear").size(), 2u);
    EXPECT_EQ(Texts("EndScene").size(), 1u);
}

TEST_F(RasterDriverTest, EmptyDepthRangePutsEveryDepthAtZero)
{
    Start();
    // depthFar + 1 == depthNear: no scale maps the range; no NaN or infinity
    // may reach the device.
    Zot()->depthNear = 10.0;
    Zot()->depthFar = 9.0;
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4, 5.0), MakeCell(0, 0, 4, 0, 0, 4, 10.0), MakeCell(0, 0, 4, 0, 0, 4, 20.0)};
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{3}));
    // Three cells of three vertices give the nine batch vertices checked here.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(Vertex(k).z, 0.0f) << "vertex " << k;
    EXPECT_EQ(State().zScale, 0.0);
    TLVertex strip[4];
    BuildOutlineVertices(State(), m_cells[1], strip);
    EXPECT_EQ(strip[0].z, 0.0f) << "outlines too";
}

// When view 2 is rasterised, its fog offset is used: 50 - 20 = 30. View 0's offset would have
// given 49.
TEST_F(RasterDriverTest, CellsOfOtherViewsUseThatViewsFogOffset)
{
    Start();
    Zot()->views[2].drawWidth = 8;
    Zot()->views[2].drawHeight = 8;
    Zot()->views[2].width = 8;
    Zot()->views[2].height = 8;
    ASSERT_EQ(ACC_MAKEVIEW(Zot(), 2), 1);
    Zot()->fogSwitch = 1.0;
    Zot()->fogStart = 50.0;
    Zot()->viewFog[0].viewFogOffset = 1.0;
    Zot()->viewFog[2].viewFogOffset = 20.0;
    D3DStandInRecordCalls(true);
    D3DStandInClearCalls();
    ASSERT_EQ(ACC_RASTER(Zot(), 2, 0), 1);
    D3DStandInRecordCalls(false);
    EXPECT_EQ(State().currentView, 2);
    bool found = false;
    for (const std::string& state : RenderStates())
        if (state == "36=" + std::to_string(FloatBits(30.0f))) found = true;
    EXPECT_TRUE(found) << "fog start 50 - 20";
    // The first viewport set covers view 2's 8 x 8 size.
    EXPECT_EQ(Texts("SetViewport").front().rfind("SetViewport({0, 0, 8, 8,", 0), 0u) << Texts("SetViewport").front();
}

}  // namespace
