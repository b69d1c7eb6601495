// Rectangle helpers.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Wrapping SetRect lets the case tables build rectangles inline.
RECT Make(LONG left, LONG top, LONG right, LONG bottom)
{
    RECT r;
    SetRect(&r, left, top, right, bottom);
    return r;
}

::testing::AssertionResult SameRect(const RECT& have, const RECT& want)
{
    // Returning an AssertionResult lets a failure print both rectangles' edges.
    if (EqualRect(&have, &want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "have (" << have.left << "," << have.top << "," << have.right << ","
                                         << have.bottom << "), want (" << want.left << "," << want.top << ","
                                         << want.right << "," << want.bottom << ")";
}

TEST(RectTest, SetCopyOffsetAndEmpty)
{
    RECT r = Make(1, 2, 3, 4);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    RECT copy;
    ASSERT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(SameRect(copy, r));
    ASSERT_TRUE(OffsetRect(&copy, 10, -5));
    EXPECT_TRUE(SameRect(copy, Make(11, -3, 13, -1)));
    ASSERT_TRUE(SetRectEmpty(&copy));
    EXPECT_TRUE(SameRect(copy, Make(0, 0, 0, 0)));
    // Null pointers make the helpers return FALSE.
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(EqualRect(&r, nullptr));
}

TEST(RectTest, IsRectEmpty)
{
    // A rectangle is empty when right is not beyond left or bottom is not below top. That covers
    // zero width, zero height and crossed edges such as 5..2, while negative coordinates are fine.
    struct Case {
        RECT rect;
        BOOL want;
    } cases[] = {
        {Make(0, 0, 1, 1), FALSE},     {Make(0, 0, 0, 1), TRUE},
        {Make(0, 0, 1, 0), TRUE},      {Make(5, 5, 2, 9), TRUE},  // crossed edges
        {Make(-3, -3, -1, -1), FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRectEmpty(&c.rect), c.want) << c.rect.left << "," << c.rect.right;
    // A null rectangle counts as empty.
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST(RectTest, IntersectRect)
{
    // Every failing row expects the output to be all zeros.
    struct Case {
        const char* name;
        RECT a, b;
        BOOL want;
        RECT result;
    } cases[] = {
        {"overlap", Make(0, 0, 10, 10), Make(5, 3, 20, 8), TRUE, Make(5, 3, 10, 8)},
        {"contained", Make(0, 0, 10, 10), Make(2, 2, 4, 4), TRUE, Make(2, 2, 4, 4)},
        {"edges touch", Make(0, 0, 10, 10), Make(10, 0, 20, 10), FALSE, Make(0, 0, 0, 0)},
        {"apart", Make(0, 0, 10, 10), Make(30, 30, 40, 40), FALSE, Make(0, 0, 0, 0)},
        {"one empty", Make(0, 0, 10, 10), Make(3, 3, 3, 8), FALSE, Make(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // The 7s show that a failing call still clears the output.
        RECT out = Make(7, 7, 7, 7);
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.want) << c.name;
        EXPECT_TRUE(SameRect(out, c.result)) << c.name;
    }
    // The destination may be one of the sources.
    RECT a = Make(0, 0, 10, 10);
    const RECT b = Make(5, 5, 15, 15);
    // The output may be one of the sources. The overlap of (0,0,10,10) and (5,5,15,15) is
    // (5,5,10,10).
    EXPECT_TRUE(IntersectRect(&a, &a, &b));
    EXPECT_TRUE(SameRect(a, Make(5, 5, 10, 10)));
}

}  // namespace
