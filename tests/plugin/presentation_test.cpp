// ACC_FLIP, ACC_REFRESH, PresentView and ReportError.
#include "plugin_fixture.h"

#include "plugin/error_report.h"
#include "plugin/presentation.h"

#include <cstring>

using PresentationTest = PluginTest;

namespace {

// Source and destination rectangles of a recorded Present: (1, l, t, r, b) each.
struct PresentRects {
    std::vector<uint64_t> source;
    std::vector<uint64_t> destination;
};

PresentRects RectsOf(const D3DStandInCall& call)
{
    PresentRects rects;
    const std::vector<uint64_t>& a = call.args;
    if (a.size() < 10) return rects;
    rects.source.assign(a.begin(), a.begin() + 5);
    rects.destination.assign(a.begin() + 5, a.begin() + 10);
    return rects;
}

std::vector<uint64_t> Rect(int left, int top, int right, int bottom)
{
    return {1, static_cast<uint64_t>(left), static_cast<uint64_t>(top), static_cast<uint64_t>(right),
            static_cast<uint64_t>(bottom)};
}

}  // namespace

TEST_F(PresentationTest, FlipParityAfterOneAndTwoFlips)
{
    StartWithViewZero(4);
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 1);
    EXPECT_EQ(m_zot->views[0].flipParity, 1);
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 1);
    EXPECT_EQ(m_zot->views[0].flipParity, 0);
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 1);
    EXPECT_EQ(m_zot->views[0].flipParity, 1);
}

TEST_F(PresentationTest, ViewZeroPresentsOneToOneAtItsPlace)
{
    StartWithViewZero(4, 5, 7);
    RecordCalls();
    ACC_FLIP(Zot(), 0);
    const auto presents = CallsOf("IDirect3DDevice9::Present");
    ASSERT_EQ(presents.size(), 1u);
    const PresentRects rects = RectsOf(presents[0]);
    EXPECT_EQ(rects.source, Rect(0, 0, kWidth, kHeight));
    EXPECT_EQ(rects.destination, Rect(5, 7, 5 + kWidth, 7 + kHeight));
    // Destination window is the host's; no dirty region.
    ASSERT_GE(presents[0].args.size(), 12u);
    EXPECT_EQ(presents[0].args[10], static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m_window)));
    EXPECT_EQ(presents[0].args[11], 0u);
    // The viewport is pointed at the view first.
    EXPECT_EQ(MethodNames("IDirect3DDevice9"), (std::vector<std::string>{"SetViewport", "Present"}));
}

TEST_F(PresentationTest, OtherViewPresentsItsAreaIntoItsSizeAtViewZerosPlace)
{
    StartWithViewZero(4, 3, 4);
    tagZOTVIEW& view = m_zot->views[2];
    view.x = 8;
    view.y = 6;
    view.offsetX = 2;
    view.offsetY = 1;
    view.drawWidth = 32;
    view.drawHeight = 24;
    view.width = 320;
    view.height = 240;
    ACC_MAKEVIEW(Zot(), 2);
    RecordCalls();
    EXPECT_EQ(ACC_FLIP(Zot(), 2), 1);
    const auto presents = CallsOf("IDirect3DDevice9::Present");
    ASSERT_EQ(presents.size(), 1u);
    const PresentRects rects = RectsOf(presents[0]);
    EXPECT_EQ(rects.source, Rect(10, 7, 42, 31));
    EXPECT_EQ(rects.destination, Rect(3, 4, 323, 244));
    EXPECT_EQ(m_zot->views[2].flipParity, 1);
    EXPECT_EQ(g_pluginState.currentView, 2);
}

TEST_F(PresentationTest, PresentedPixelsReachTheWindow)
{
    StartWithViewZero(4);
    // View 0 was cleared to opaque black; fill the window first to see the copy.
    StandInWindowPixels pixels = StandInGetWindowPixels(m_window);
    ASSERT_NE(pixels.pixels, nullptr);
    std::fill(pixels.pixels, pixels.pixels + pixels.width * pixels.height, 0x00FFFFFFu);
    ACC_FLIP(Zot(), 0);
    pixels = StandInGetWindowPixels(m_window);
    EXPECT_EQ(pixels.pixels[0], 0u);
    EXPECT_EQ(pixels.pixels[pixels.width * pixels.height - 1], 0u);
}

TEST_F(PresentationTest, RefreshBeforeViewZeroReturnsZeroAndCallsNothing)
{
    START(Zot());
    RecordCalls();
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 0);
    EXPECT_TRUE(D3DStandInCalls().empty());
    EXPECT_EQ(g_pluginState.currentView, 0);
}

TEST_F(PresentationTest, RefreshPresentsWithoutTouchingParity)
{
    StartWithViewZero(4);
    RecordCalls();
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 1);
    EXPECT_EQ(CallsOf("IDirect3DDevice9::Present").size(), 1u);
    EXPECT_EQ(m_zot->views[0].flipParity, 0);
}

TEST_F(PresentationTest, RefreshNeedsPresentEnabled)
{
    StartWithViewZero(4);
    g_pluginState.presentEnabled = 0;
    RecordCalls();
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 0);
    EXPECT_TRUE(D3DStandInCalls().empty());
}

TEST_F(PresentationTest, FlipAndRefreshAfterViewZeroReleasedTouchNoDevice)
{
    StartWithViewZero(4);
    ACC_RELEASEVIEW(Zot(), 0);
    RecordCalls();
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 0);
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 0);
    EXPECT_TRUE(D3DStandInCalls().empty());
    EXPECT_EQ(m_zot->views[0].flipParity, 0);
    EXPECT_EQ(g_pluginState.errorCount, 0);
}

TEST_F(PresentationTest, FailedPresentIsReportedOnceAndFlipStillAdvances)
{
    StartWithViewZero(4);
    D3DStandInInjectFault("IDirect3DDevice9::Present", D3DERR_DEVICELOST, 2);
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 1);
    EXPECT_EQ(m_zot->views[0].flipParity, 1);
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 1);
    const auto boxes = StandInMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Present : D3DERR_DEVICELOST");
    EXPECT_EQ(boxes[0].caption, "Microsoft DirectX9");
    EXPECT_EQ(boxes[0].owner, m_window);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(g_pluginState.errorCount, 2);
}

TEST_F(PresentationTest, PositivePresentResultIsAFailure)
{
    StartWithViewZero(4);
    D3DStandInInjectFault("IDirect3DDevice9::Present", S_FALSE, 1);
    const RECT destination = {0, 0, kWidth, kHeight};
    g_pluginState.currentView = 0;
    EXPECT_EQ(PresentView(destination), 0);
    ASSERT_EQ(StandInMessageBoxes().size(), 1u);
    EXPECT_EQ(StandInMessageBoxes()[0].text, "Present : D3DERR_UNKNOWN");
    EXPECT_EQ(PresentView(destination), 1);
}

TEST_F(PresentationTest, ErrorCountSurvivesStart)
{
    StartWithViewZero(4);
    D3DStandInInjectFault("IDirect3DDevice9::Present", D3DERR_INVALIDCALL, 1);
    ACC_FLIP(Zot(), 0);
    ASSERT_EQ(g_pluginState.errorCount, 1);
    ACC_RELEASEVIEW(Zot(), 0);
    END(Zot());
    StartWithViewZero(4);
    EXPECT_EQ(g_pluginState.errorCount, 1);
    D3DStandInInjectFault("IDirect3DDevice9::Present", D3DERR_DEVICELOST, 1);
    ACC_FLIP(Zot(), 0);
    EXPECT_EQ(StandInMessageBoxes().size(), 1u);  // only the first failure's box
    EXPECT_EQ(g_pluginState.errorCount, 2);
}

// ReportError's first-only box: each sequence starts at errorCount 0.
struct ReportCase {
    const char* name;
    std::vector<HRESULT> codes;
    std::vector<std::string> boxTexts;
};

class ReportErrorTest : public PluginTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportErrorTest, OnlyTheFirstFailureCanShowABox)
{
    const ReportCase& c = GetParam();
    HWND owner = reinterpret_cast<HWND>(0x1234);
    for (const HRESULT code : c.codes) ReportError(code, owner, "LockVertex");
    std::vector<std::string> texts;
    for (const StandInMessageBox& box : StandInMessageBoxes()) {
        texts.push_back(box.text);
        EXPECT_EQ(box.caption, "Microsoft DirectX9");
        EXPECT_EQ(box.owner, owner);
    }
    EXPECT_EQ(texts, c.boxTexts);
    EXPECT_EQ(g_pluginState.errorCount, static_cast<int>(c.codes.size()));
}

const ReportCase kReportCases[] = {
    {"DeviceLostThenAnother", {D3DERR_DEVICELOST, D3DERR_INVALIDCALL}, {"LockVertex : D3DERR_DEVICELOST"}},
    {"DriverInternalErrorShowsNothingAndUsesTheBox", {D3DERR_DRIVERINTERNALERROR, D3DERR_INVALIDCALL}, {}},
    {"UnknownCode", {static_cast<HRESULT>(0x80001234u)}, {"LockVertex : D3DERR_UNKNOWN"}},
    {"LastNamedRow", {E_OUTOFMEMORY}, {"LockVertex : E_OUTOFMEMORY"}},
    {"FirstRow", {D3DERR_CONFLICTINGRENDERSTATE}, {"LockVertex : D3DERR_CONFLICTINGRENDERSTATE"}},
    {"ZeroIsNamedUnknown", {0}, {"LockVertex : D3DERR_UNKNOWN"}},
};

INSTANTIATE_TEST_SUITE_P(Codes, ReportErrorTest, ::testing::ValuesIn(kReportCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST(ErrorNameTableTest, RowsAreUniqueAndEndWithUnknown)
{
    EXPECT_EQ(ErrorNameTable[kErrorNameRowCount - 1].code, 0);
    EXPECT_STREQ(ErrorNameTable[kErrorNameRowCount - 1].name, "D3DERR_UNKNOWN");
    for (int i = 0; i < kErrorNameRowCount; ++i) {
        const ErrorNameRow& row = ErrorNameTable[i];
        const size_t length = std::strlen(row.name);
        EXPECT_LE(length, 32u) << row.name;
        for (size_t k = length; k < sizeof(row.name); ++k) EXPECT_EQ(row.name[k], '\0') << row.name;
        EXPECT_EQ(&FindErrorName(row.code), &row) << row.name;
        for (int j = 0; j < i; ++j) EXPECT_NE(ErrorNameTable[j].code, row.code) << row.name;
    }
    EXPECT_EQ(FindErrorName(D3DERR_DRIVERINTERNALERROR).code, D3DERR_DRIVERINTERNALERROR);
    EXPECT_STREQ(FindErrorName(D3DERR_NOTAVAILABLE).name, "D3DERR_NOTAVAILABLE");
}
