// Global memory: zero-filled blocks for the vertex batch.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(GlobalMemoryTest, ZeroInitAndFree)
{
    // 3 * 1000 * 32 is 96000 bytes.
    const SIZE_T size = 3 * 1000 * 32;  // a batch of 1000 triangles of 32-byte vertices
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    ASSERT_NE(block, nullptr);
    size_t nonZero = 0;
    // GPTR asks for fixed, zero-initialized memory, so every byte must read zero.
    for (SIZE_T i = 0; i < size; ++i) nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    block[size - 1] = 1;  // the whole block is usable
    EXPECT_EQ(GlobalFree(block), nullptr);

    // A zero-byte request still returns a non-null block. Freeing it, like freeing null, returns
    // null for success.
    void* empty = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemoryTest, BadFreeAndUnsupportedFlagsFail)
{
    void* block = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalFree(block), nullptr);
    // GlobalFree reports failure by returning the handle it was given instead of null.
    EXPECT_EQ(GlobalFree(block), block) << "freeing twice fails and returns the handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int local = 0;
    EXPECT_EQ(GlobalFree(&local), static_cast<HGLOBAL>(&local)) << "not a global block";

    const UINT kMoveable = 0x0002;
    // A moveable block is refused with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(GlobalAlloc(kMoveable, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

}  // namespace
