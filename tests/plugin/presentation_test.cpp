// ACC_FLIP, ACC_REFRESH, PresentView and ReportError.
#include "plugin_fixture.h"

#include "plugin/error_report.h"
#include "plugin/presentation.h"

#include <cstring>

using PresentationTest = PluginTest;

namespace {

// Source and destination rectangles of a recorded Present: (1, l, t, r, b) each.
struct PresentRects {
    // Each vector holds the five values RectsOf copies from the call: 1, then left, top, right and
    // bottom.
    std::vector<uint64_t> source;
    std::vector<uint64_t> destination;
};

// The recorded arguments of Present hold the source at 0 to 4, the destination at 5 to 9, the
// window at 10 and the dirty region at 11. A shorter list gives two empty vectors, so the
// comparisons fail instead of reading past the end.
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

// Each flip toggles the view's parity: 1, 0, 1.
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

// View 0 at (5, 7) presents the whole 64 x 48 back buffer, and the destination is shifted by the
// view's origin: (5, 7) to (69, 55).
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

// The source starts at the view's position plus its offset, (8 + 2, 6 + 1) = (10, 7), and spans
// the draw size, giving right 10 + 32 = 42 and bottom 7 + 24 = 31. The destination starts at view
// 0's origin (3, 4) and spans the view's 320 x 240, giving (323, 244). The flip also makes view 2
// current.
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

// A view reaching outside the 64 x 48 back buffer: only the part inside is
// presented, into the matching part of its destination; nothing at all when
// nothing is inside. Either way no failure is reported.
struct OutsideCase {
    const char* name;
    int x, y, drawWidth, drawHeight, width, height;
    bool presented;
    std::vector<uint64_t> source;
    std::vector<uint64_t> destination;
};

class PresentOutsideTest : public PluginTest, public ::testing::WithParamInterface<OutsideCase> {};

// The loop runs a flip and then a refresh. RecordCalls at the end of the first pass clears the
// log, so the second pass sees only the refresh's Present. Parity ends at 1 because only the flip
// counts toward it.
TEST_P(PresentOutsideTest, OnlyThePartInsideIsPresented)
{
    const OutsideCase& c = GetParam();
    StartWithViewZero(4);
    tagZOTVIEW& view = m_zot->views[3];
    view.x = c.x;
    view.y = c.y;
    view.drawWidth = c.drawWidth;
    view.drawHeight = c.drawHeight;
    view.width = c.width;
    view.height = c.height;
    ACC_MAKEVIEW(Zot(), 3);
    RecordCalls();
    for (int flip = 0; flip < 2; ++flip) {
        EXPECT_EQ(flip == 0 ? ACC_FLIP(Zot(), 3) : ACC_REFRESH(Zot(), 3, nullptr), 1);
        const auto presents = CallsOf("IDirect3DDevice9::Present");
        ASSERT_EQ(presents.size(), c.presented ? 1u : 0u) << (flip == 0 ? "flip" : "refresh");
        if (c.presented) {
            const PresentRects rects = RectsOf(presents[0]);
            EXPECT_EQ(rects.source, c.source);
            EXPECT_EQ(rects.destination, c.destination);
        }
        RecordCalls();
    }
    EXPECT_EQ(m_zot->views[3].flipParity, 1) << "the flip counts all the same";
    EXPECT_EQ(g_pluginState.errorCount, 0);
    EXPECT_TRUE(StandInMessageBoxes().empty());
}

// In PastTheRightEdge the destination scale is 60 / 30 = 2 across, so the 14 columns inside become
// 28, while rows 10 to 30 lie wholly inside and fill all 40. In AboveAndLeft the destination is 2
// x 2 the area, so the part inside, (0, 0) to (10, 6), lands at (20, 12) to (40, 24). WhollyRight
// starts past column 64, and WhollyAbove covers rows -40 to -20, so neither is presented.
const OutsideCase kOutsideCases[] = {
    // Area x 50..80 of 64: the left 14 of 30 columns, shown in 28 of 60.
    {"PastTheRightEdge", 50, 10, 30, 20, 60, 40, true, Rect(50, 10, 64, 30), Rect(0, 0, 28, 40)},
    // Area (-10, -6) .. (10, 6): its lower right quarter, at the destination's lower right.
    {"AboveAndLeft", -10, -6, 20, 12, 40, 24, true, Rect(0, 0, 10, 6), Rect(20, 12, 40, 24)},
    {"WhollyRight", 100, 10, 30, 20, 60, 40, false, {}, {}},
    {"WhollyAbove", 0, -40, 30, 20, 60, 40, false, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Views, PresentOutsideTest, ::testing::ValuesIn(kOutsideCases),
                         [](const ::testing::TestParamInfo<OutsideCase>& info) { return info.param.name; });

// The window is filled with white first. A zero in its first and last pixels then shows that the
// flip copied the cleared back buffer over the whole window.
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

// START alone makes no device, so the refresh returns 0 without a Direct3D call and the current
// view stays 0.
TEST_F(PresentationTest, RefreshBeforeViewZeroReturnsZeroAndCallsNothing)
{
    START(Zot());
    RecordCalls();
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 0);
    EXPECT_TRUE(D3DStandInCalls().empty());
    EXPECT_EQ(g_pluginState.currentView, 0);
}

// A refresh presents once but leaves the parity at 0.
TEST_F(PresentationTest, RefreshPresentsWithoutTouchingParity)
{
    StartWithViewZero(4);
    RecordCalls();
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 1);
    EXPECT_EQ(CallsOf("IDirect3DDevice9::Present").size(), 1u);
    EXPECT_EQ(m_zot->views[0].flipParity, 0);
}

// With presentEnabled cleared, the refresh returns 0 before any device call.
TEST_F(PresentationTest, RefreshNeedsPresentEnabled)
{
    StartWithViewZero(4);
    g_pluginState.presentEnabled = 0;
    RecordCalls();
    EXPECT_EQ(ACC_REFRESH(Zot(), 0, nullptr), 0);
    EXPECT_TRUE(D3DStandInCalls().empty());
}

// Once view 0 is released, both calls return 0 and call nothing. The parity does not advance and
// no error is counted.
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

// The fault covers two calls, so the flip and the refresh both fail, and both still return 1. Only
// the first failure shows a box, with the text "<call> : <code name>" and the host window as
// owner, while errorCount counts both.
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

// MessageBoxA fails once, so no box is recorded, but the failure is still counted. The second flip
// succeeds: parity returns to 0 and the count stays at 1.
TEST_F(PresentationTest, ABoxThatCannotBeShownChangesNothingElse)
{
    StartWithViewZero(4);
    D3DStandInInjectFault("IDirect3DDevice9::Present", D3DERR_DEVICELOST, 1);
    StandInInjectFault("MessageBoxA", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 1);
    EXPECT_EQ(m_zot->views[0].flipParity, 1);
    EXPECT_TRUE(StandInMessageBoxes().empty());
    EXPECT_EQ(g_pluginState.errorCount, 1);
    EXPECT_EQ(ACC_FLIP(Zot(), 0), 1);
    EXPECT_EQ(m_zot->views[0].flipParity, 0);
    EXPECT_EQ(g_pluginState.errorCount, 1);
}

// S_FALSE is a success code, yet PresentView treats it as a failure and names it D3DERR_UNKNOWN,
// since it has no row in the table. Once the one-call fault is used up, the same call returns 1.
// currentView is set by hand because PresentView reads it.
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

// errorCount is not reset by END or START, so the failure after the restart counts as the second
// and shows no box.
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

// The owner handle is only passed through and compared, never used as a window.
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

// A driver internal error counts as the first failure but shows no box, so the later failure shows
// none either. 0x80001234 and 0 both fall to the D3DERR_UNKNOWN name, 0 because the table's last
// row holds code 0.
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

// The static_assert ties the expected rows to kErrorNameRowCount, and the loop checks each row's
// code and name at its position.
TEST(ErrorNameTableTest, HoldsTheTwentyFourCodesAndNamesInOrder)
{
    struct Row {
        uint32_t code;
        const char* name;
    };
    const Row want[] = {
        {0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE"},
        {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER"},
        {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {0x88760868u, "D3DERR_DEVICELOST"},
        {0x88760869u, "D3DERR_DEVICENOTRESET"},
        {0x88760827u, "D3DERR_DRIVERINTERNALERROR"},
        {0x8876086Cu, "D3DERR_INVALIDCALL"},
        {0x8876086Bu, "D3DERR_INVALIDDEVICE"},
        {0x88760867u, "D3DERR_MOREDATA"},
        {0x88760866u, "D3DERR_NOTFOUND"},
        {0x8876086Au, "D3DERR_NOTAVAILABLE"},
        {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x8876081Du, "D3DERR_TOOMANYOPERATIONS"},
        {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG"},
        {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
        {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG"},
        {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
        {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE"},
        {0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
        {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
        {0x80004005u, "E_FAIL"},
        {0x80070057u, "E_INVALIDARG"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0u, "D3DERR_UNKNOWN"},
    };
    static_assert(sizeof(want) / sizeof(want[0]) == kErrorNameRowCount, "24 rows");
    for (int i = 0; i < kErrorNameRowCount; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(ErrorNameTable[i].code), want[i].code) << "row " << i;
        EXPECT_STREQ(ErrorNameTable[i].name, want[i].name) << "row " << i;
    }
}

// Each name fits in 32 characters, and the rest of its fixed array is zero-filled. Because the
// codes are unique, FindErrorName returns a reference to the very row that holds each code.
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
