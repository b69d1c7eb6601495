// Message boxes are recorded in order and answered with IDOK.
#include <gtest/gtest.h>
#include <win32_standin.h>

namespace {

// The recorded boxes form one list shared by the process. The test clears it first so boxes from
// other tests don't count.
TEST(MessageBoxTest, RecordsEveryBoxInOrder)
{
    StandInClearMessageBoxes();
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(MessageBoxA(owner, "SoftWareMode", "ZOT", MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "second", nullptr, MB_OK), IDOK);

    const std::vector<StandInMessageBox> boxes = StandInMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, "SoftWareMode");
    EXPECT_EQ(boxes[0].caption, "ZOT");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes[1].owner, nullptr);
    EXPECT_EQ(boxes[1].text, "second");
    // A null caption is recorded as "Error".
    EXPECT_EQ(boxes[1].caption, "Error") << "a box without caption shows \"Error\"";

    StandInClearMessageBoxes();
    EXPECT_TRUE(StandInMessageBoxes().empty());
}

TEST(MessageBoxTest, PrintsOneLineToStandardError)
{
    StandInClearMessageBoxes();
    ::testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "D3DERR : x", "Microsoft DirectX9", MB_ICONWARNING);
    // Each box prints one line: "MessageBox [caption] text".
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "MessageBox [Microsoft DirectX9] D3DERR : x\n");
    // Clearing at the end keeps this box out of the next test's list.
    StandInClearMessageBoxes();
}

}  // namespace
