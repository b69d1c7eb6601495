// SurfaceLock: block- and pair-aligned locks, temporary copies, discard and
// write-back, checked through the stand-in's call log and live objects.
#include "device_test_fixture.h"

#include "device/surface_lock.h"

namespace {

// One SurfaceLock is reused for every lock in a test, so each lock must be unlocked before the
// next.
class SurfaceLockTest : public DeviceTest {
protected:
    // Locks `rect` of level `level` and returns the LockRect texts it made.
    std::vector<std::string> LockAndLog(IDirect3DSurface9* surface, const RECT* rect, uint32_t flags,
                                        SurfaceRegion& region, HRESULT expected = D3D_OK)
    {
        // Recording is turned on and the log cleared, so the returned texts cover only this lock.
        // The region is unlocked before returning: its box and format stay readable, but Bits must
        // not be used afterwards.
        D3DStandInRecordCalls(true);
        D3DStandInClearCalls();
        EXPECT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, rect, 0, flags), expected);
        std::vector<std::string> locks = Calls("LockRect");
        EXPECT_EQ(m_lock.UnlockRegion(), S_OK);
        return locks;
    }

    SurfaceLock m_lock;
};

// Only the four edges are compared; Front and Back are checked separately where they matter.
void ExpectBox(const RegionBox& box, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    EXPECT_EQ(box.Left, left);
    EXPECT_EQ(box.Top, top);
    EXPECT_EQ(box.Right, right);
    EXPECT_EQ(box.Bottom, bottom);
}

// One partial lock: the surface, the requested rectangle, the rectangle that
// must reach LockRect and the region's resulting box.
struct AlignCase {
    const char* name;
    D3DFORMAT format;
    UINT textureSize;
    UINT level;
    RECT requested;
    const char* lockText;
    RegionBox box;
};

// DXT rectangles are widened to multiples of 4 and the box is rebased to that origin: {5, 5, 7, 7}
// locks {4, 4, 8, 8} with box 5-4=1 to 7-4=3. {3, 6, 9, 13} locks {0, 4, 12, 16} with box 3, 2, 9,
// 9. YUY2 widens to even columns: 3..5 becomes 2..6, giving box 1..3. A linear format locks the
// rectangle as given, with box 0, 0, 2, 1.
const AlignCase kAlignCases[] = {
    {"Dxt1InsideOneBlock", D3DFMT_DXT1, 16, 0, {5, 5, 7, 7}, "LockRect(ptr, {4, 4, 8, 8}, 2048)", {1, 1, 3, 3, 0, 1}},
    {"Dxt5AcrossBlocks", D3DFMT_DXT5, 16, 0, {3, 6, 9, 13}, "LockRect(ptr, {0, 4, 12, 16}, 2048)", {3, 2, 9, 9, 0, 1}},
    // The aligned 0,0-8,8 is limited to the 6 x 6 surface: the whole surface.
    {"Dxt1WholeSmallLevel", D3DFMT_DXT1, 12, 1, {0, 0, 5, 5}, "LockRect(ptr, null, 2048)", {0, 0, 5, 5, 0, 1}},
    {"Yuy2EvenColumns", D3DFMT_YUY2, 16, 0, {3, 1, 5, 2}, "LockRect(ptr, {2, 1, 6, 2}, 2048)", {1, 0, 3, 1, 0, 1}},
    {"LinearUnchanged", D3DFMT_A8R8G8B8, 16, 0, {3, 1, 5, 2}, "LockRect(ptr, {3, 1, 5, 2}, 2048)", {0, 0, 2, 1, 0, 1}},
    // An empty rectangle cannot be locked by itself: the whole surface is.
    {"EmptyRectangle", D3DFMT_A8R8G8B8, 16, 0, {4, 4, 4, 9}, "LockRect(ptr, null, 2048)", {4, 4, 4, 9, 0, 1}},
};

class SurfaceLockAlign : public SurfaceLockTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(SurfaceLockAlign, LocksWholeBlocksAndRebasesTheBox)
{
    const AlignCase& c = GetParam();
    // Removing the power-of-two cap is what allows the 12 x 12 texture of the small-level case.
    UseTypicalWithCaps(D3DPTEXTURECAPS_POW2, 0);
    // c.level + 1 levels makes sure the level under test exists.
    IDirect3DTexture9* texture = MakeTexture(c.textureSize, c.textureSize, c.level + 1, 0, c.format, D3DPOOL_MANAGED);
    ASSERT_NE(texture, nullptr);
    IDirect3DSurface9* surface = Level(texture, c.level);
    SurfaceRegion region{};
    const std::vector<std::string> locks = LockAndLog(surface, &c.requested, 0, region);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0], c.lockText);
    ExpectBox(region.Box, c.box.Left, c.box.Top, c.box.Right, c.box.Bottom);
    EXPECT_EQ(region.Format, static_cast<uint32_t>(c.format));
    // Whatever the case, the rebased box must fit inside the extent that was actually locked.
    EXPECT_LE(region.Box.Right, region.Extent.Right);
    EXPECT_LE(region.Box.Bottom, region.Extent.Bottom);
    EXPECT_FALSE(Called("IDirect3DDevice9::CreateTexture")) << "a lockable surface needs no copy";
    surface->Release();
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceLockAlign, ::testing::ValuesIn(kAlignCases),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

TEST_F(SurfaceLockTest, RejectsRectanglesOutsideTheSurfaceAndHoldsNothing)
{
    IDirect3DTexture9* texture = MakeTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    IDirect3DSurface9* surface = Level(texture, 0);
    // In order, the rectangles have a negative left, a right beyond the width of 16, left after
    // right, top after bottom, and a bottom beyond the height of 16.
    const RECT bad[] = {{-1, 0, 4, 4}, {0, 0, 17, 4}, {5, 0, 4, 4}, {0, 6, 4, 5}, {0, 0, 4, 17}};
    for (const RECT& rect : bad) {
        SurfaceRegion region{};
        EXPECT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, &rect, 0, 0), D3DERR_INVALIDCALL);
    }
    SurfaceRegion region{};
    EXPECT_EQ(m_lock.LockSurfaceRegion(&region, nullptr, nullptr, nullptr, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_lock.LockSurfaceRegion(nullptr, surface, nullptr, nullptr, 0, 0), D3DERR_INVALIDCALL);
    // Nothing is locked: the surface can be locked directly.
    D3DLOCKED_RECT locked{};
    // This lock succeeds only if none of the failed calls left the surface locked.
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    surface->UnlockRect();
    surface->Release();
    texture->Release();
}

TEST_F(SurfaceLockTest, FillsTheRegionFromTheLock)
{
    IDirect3DTexture9* texture = MakeTexture(16, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED);
    IDirect3DSurface9* surface = Level(texture, 0);
    PALETTEENTRY palette[256] = {};
    SurfaceRegion region{};
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, palette, nullptr, 0xFF00FF00u, 0), S_OK);
    EXPECT_NE(region.Bits, nullptr);
    EXPECT_EQ(region.Format, static_cast<uint32_t>(D3DFMT_R5G6B5));
    // A 16-texel row of this 2-byte format is 32 bytes. A surface has no slices, so SlicePitch is
    // 0 and Back is 1.
    EXPECT_EQ(region.RowPitch, 32u);
    EXPECT_EQ(region.SlicePitch, 0u);
    ExpectBox(region.Extent, 0, 0, 16, 8);
    ExpectBox(region.Box, 0, 0, 16, 8);
    EXPECT_EQ(region.Box.Back, 1u);
    // The color key and the palette pointer are passed through to the region unchanged.
    EXPECT_EQ(region.ColorKey, 0xFF00FF00u);
    EXPECT_EQ(region.Palette, palette);
    m_lock.UnlockRegion();
    m_lock.UnlockRegion();  // a second unlock is harmless
    surface->Release();
    texture->Release();
}

// A level of a default-pool texture cannot be locked: a 6 x 6 DXT1 level goes
// through level 1 of a 12 x 12 two-level system-memory texture, and a whole
// write skips copying the old contents but writes the copy back.
TEST_F(SurfaceLockTest, SmallDxtLevelGoesThroughALargerTemporaryTexture)
{
    UseTypicalWithCaps(D3DPTEXTURECAPS_POW2, 0);
    IDirect3DTexture9* texture = MakeTexture(12, 12, 2, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT);
    ASSERT_NE(texture, nullptr);
    IDirect3DSurface9* surface = Level(texture, 1);
    D3DStandInRecordCalls(true);
    SurfaceRegion region{};
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, nullptr, 0, 0), S_OK);
    const std::vector<std::string> creations = Calls("CreateTexture");
    ASSERT_EQ(creations.size(), 1u);
    // The temporary texture repeats the original's 12 x 12 size and its two levels, so its level 1
    // has the same 6 x 6 size as the level being locked.
    EXPECT_EQ(creations[0], "CreateTexture(12, 12, 2, 0, 827611204, 2, ptr, null)");
    EXPECT_EQ(Calls("GetSurfaceLevel"), std::vector<std::string>{"GetSurfaceLevel(1, ptr)"});
    EXPECT_FALSE(Called("IDirect3DDevice9::StretchRect")) << "a whole write copies nothing in";
    ExpectBox(region.Box, 0, 0, 6, 6);
    // 6 texels round up to 2 blocks of 4, and 2 blocks of 8 bytes each make 16 bytes.
    EXPECT_EQ(region.RowPitch, 16u);  // two DXT1 blocks
    D3DStandInClearCalls();
    m_lock.UnlockRegion();
    // Unlocking writes the copy back with one UpdateSurface over the whole surfaces (both
    // rectangles null).
    EXPECT_EQ(Calls("UpdateSurface"), std::vector<std::string>{"UpdateSurface(ptr, null, ptr, null)"});
    surface->Release();
    texture->Release();
}

// The old contents of such a level cannot be read (no render target of a
// 6 x 6 DXT1 surface exists): the lock fails and holds nothing.
TEST_F(SurfaceLockTest, UnreadableSmallDxtLevelFailsCleanly)
{
    UseTypicalWithCaps(D3DPTEXTURECAPS_POW2, 0);
    IDirect3DTexture9* texture = MakeTexture(12, 12, 2, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT);
    IDirect3DSurface9* surface = Level(texture, 1);
    SurfaceRegion region{};
    // A read-only lock needs the old contents, which cannot be read here, so a failing HRESULT
    // (negative) is expected.
    EXPECT_LT(m_lock.LockSurfaceRegion(&region, surface, nullptr, nullptr, 0, kSurfaceLockReadOnly), 0);
    surface->Release();
    texture->Release();
    // With the test's own texture released, no texture may be left alive, so the temporary copy
    // must already be gone.
    EXPECT_EQ(D3DStandInLiveObjects().textures, 0);
}

struct DiscardCase {
    const char* name;
    UINT levels;
    uint32_t flags;
    const RECT* rect;
    const char* lockText;
    bool asksContainer;
};

// The top-left quarter of the 16 x 16 level.
const RECT kQuarter{0, 0, 8, 8};

// The whole-write single-level case and CallerOverwritesAll share one flag word in their LockRect
// call; the two-level, partial and read-only cases each get a different one. The container is
// queried only for a whole write without kSurfaceLockOverwriteAll, which is where the level count
// matters.
const DiscardCase kDiscardCases[] = {
    {"SingleLevelWholeWrite", 1, 0, nullptr, "LockRect(ptr, null, 10240)", true},
    {"TwoLevelsWholeWrite", 2, 0, nullptr, "LockRect(ptr, null, 2048)", true},
    {"CallerOverwritesAll", 2, kSurfaceLockOverwriteAll, nullptr, "LockRect(ptr, null, 10240)", false},
    {"PartialWrite", 1, 0, &kQuarter, "LockRect(ptr, {0, 0, 8, 8}, 2048)", false},
    {"ReadOnly", 1, kSurfaceLockReadOnly, nullptr, "LockRect(ptr, null, 2064)", false},
};

class SurfaceLockDiscard : public SurfaceLockTest, public ::testing::WithParamInterface<DiscardCase> {};

TEST_P(SurfaceLockDiscard, DiscardsOnlyWholeWritesOfSingleLevelDynamicTextures)
{
    const DiscardCase& c = GetParam();
    IDirect3DTexture9* texture = MakeTexture(16, 16, c.levels, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    IDirect3DSurface9* surface = Level(texture, 0);
    SurfaceRegion region{};
    D3DStandInRecordCalls(true);
    D3DStandInClearCalls();
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, c.rect, 0, c.flags), S_OK);
    EXPECT_EQ(Calls("LockRect"), std::vector<std::string>{c.lockText});
    EXPECT_EQ(Called("GetContainer"), c.asksContainer);
    // A dynamic default-pool level is locked directly, so no temporary texture is created.
    EXPECT_FALSE(Called("IDirect3DDevice9::CreateTexture"));
    m_lock.UnlockRegion();
    surface->Release();
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceLockDiscard, ::testing::ValuesIn(kDiscardCases),
                         [](const ::testing::TestParamInfo<DiscardCase>& info) { return info.param.name; });

// The direct lock (and the container query) may fail on purpose: the debug
// runtime is muted around each and its previous state restored.
TEST_F(SurfaceLockTest, DirectLockAndContainerQueryRunMuted)
{
    IDirect3DTexture9* texture = MakeTexture(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    IDirect3DSurface9* surface = Level(texture, 0);
    D3DStandInResetDebugSetMute();
    SurfaceRegion region{};
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, nullptr, 0, 0), S_OK);
    m_lock.UnlockRegion();
    // One mute-then-restore pair each, around the container query and around the direct lock. The
    // restored value is the previous 0.
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().values, (std::vector<int>{1, 0, 1, 0}));
    surface->Release();
    texture->Release();
}

// A default-pool 32-bit level is read through a render target, written
// through a system-memory copy and UpdateSurface; a read-only lock never
// writes its copy back.
TEST_F(SurfaceLockTest, DefaultPoolLevelRoundTripsThroughCopies)
{
    IDirect3DTexture9* texture = MakeTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    IDirect3DSurface9* surface = Level(texture, 0);
    D3DStandInRecordCalls(true);

    const RECT pixel{3, 2, 4, 3};
    SurfaceRegion region{};
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, &pixel, 0, 0), S_OK);
    // A partial write must keep the pixels outside the rectangle, so the old contents are first
    // copied through a render target.
    EXPECT_TRUE(Called("IDirect3DDevice9::StretchRect")) << "a partial write keeps the old contents";
    // The box is rebased to the one-pixel rectangle, so Bits points at texel (3, 2) and the write
    // below lands there.
    ExpectBox(region.Box, 0, 0, 1, 1);
    *static_cast<uint32_t*>(region.Bits) = 0x12345678u;
    D3DStandInClearCalls();
    m_lock.UnlockRegion();
    EXPECT_EQ(Calls("UpdateSurface").size(), 1u);

    D3DStandInClearCalls();
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, nullptr, 0, kSurfaceLockReadOnly), S_OK);
    // The whole level is now locked, so row 2, column 3 holds the value just written and column 2
    // is untouched.
    const uint8_t* row = static_cast<const uint8_t*>(region.Bits) + 2 * region.RowPitch;
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[3], 0x12345678u);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[2], 0u);
    static_cast<uint32_t*>(region.Bits)[0] = 0xDEADBEEFu;  // must not reach the texture
    m_lock.UnlockRegion();
    EXPECT_FALSE(Called("UpdateSurface"));
    EXPECT_EQ(D3DStandInLiveObjects().surfaces, 0) << "the render target is released";

    // The third lock still finds 0 at texel (0, 0), so the write made through the read-only copy
    // was dropped.
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, nullptr, 0, kSurfaceLockReadOnly), S_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(region.Bits)[0], 0u);
    m_lock.UnlockRegion();
    surface->Release();
    texture->Release();
}

// A failed UpdateSurface falls back to copying by lock (a managed level
// reached through a copy on request).
TEST_F(SurfaceLockTest, WriteBackFallsBackToACopyByLock)
{
    IDirect3DTexture9* texture = MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    IDirect3DSurface9* surface = Level(texture, 0);
    SurfaceRegion region{};
    // kSurfaceLockThroughCopy makes even a managed level go through a copy. Element 1 of the
    // result is texel (1, 0).
    ASSERT_EQ(m_lock.LockSurfaceRegion(&region, surface, nullptr, nullptr, 0, kSurfaceLockThroughCopy), S_OK);
    static_cast<uint32_t*>(region.Bits)[1] = 0xFF00FF00u;
    EXPECT_EQ(m_lock.UnlockRegion(), S_OK);
    EXPECT_EQ(ReadLevel32(texture, 0)[1], 0xFF00FF00u);
    surface->Release();
    texture->Release();
}

TEST_F(SurfaceLockTest, CopySurfaceByLockCopiesRowsOfBlocks)
{
    // An 8 x 8 DXT1 level is 2 x 2 blocks of 8 bytes, which is 32 bytes. They are filled with 1 to
    // 32 so that any misplaced block shows.
    IDirect3DTexture9* from = MakeTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    IDirect3DTexture9* to = MakeTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(from->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int i = 0; i < 32; ++i) static_cast<uint8_t*>(locked.pBits)[i] = static_cast<uint8_t>(i + 1);
    from->UnlockRect(0);
    IDirect3DSurface9* source = Level(from, 0);
    IDirect3DSurface9* destination = Level(to, 0);
    ASSERT_EQ(CopySurfaceByLock(source, destination), S_OK);
    ASSERT_EQ(to->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[i], i + 1) << "byte " << i;
    to->UnlockRect(0);
    // A locked destination fails the copy and leaves the source unlocked.
    ASSERT_EQ(to->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_LT(CopySurfaceByLock(source, destination), 0);
    to->UnlockRect(0);
    // This lock succeeds only if the failed copy unlocked the source.
    ASSERT_EQ(from->LockRect(0, &locked, nullptr, 0), D3D_OK);
    from->UnlockRect(0);
    source->Release();
    destination->Release();
    from->Release();
    to->Release();
}

TEST_F(SurfaceLockTest, VolumeBoxIsLockedAndRebased)
{
    IDirect3DVolumeTexture9* volumeTexture = nullptr;
    ASSERT_EQ(m_device->CreateVolumeTexture(8, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volumeTexture, nullptr),
              D3D_OK);
    IDirect3DVolume9* volume = nullptr;
    ASSERT_EQ(volumeTexture->GetVolumeLevel(0, &volume), D3D_OK);
    // The fields are in the order Left, Top, Right, Bottom, Front, Back. The box is 2 wide, 3 high
    // and 2 deep, and is rebased to 0, 0, 2, 3 with Front 0 and Back 2.
    const D3DBOX box{1, 2, 3, 5, 1, 3};
    SurfaceRegion region{};
    D3DStandInRecordCalls(true);
    ASSERT_EQ(m_lock.LockVolumeRegion(&region, volume, nullptr, &box, 0, 0), S_OK);
    ExpectBox(region.Box, 0, 0, 2, 3);
    EXPECT_EQ(region.Box.Front, 0u);
    EXPECT_EQ(region.Box.Back, 2u);
    // The slice pitch covers a whole 8 x 8 slice of 4-byte texels, which is 256 bytes, not just
    // the locked width.
    EXPECT_EQ(region.SlicePitch, 8u * 8u * 4u);
    EXPECT_EQ(region.Extent.Back, 2u);
    EXPECT_EQ(Calls("LockBox").size(), 1u);
    m_lock.UnlockRegion();
    // A Back of 5 goes past the depth of 4.
    const D3DBOX tooDeep{0, 0, 1, 1, 0, 5};
    EXPECT_EQ(m_lock.LockVolumeRegion(&region, volume, nullptr, &tooDeep, 0, 0), D3DERR_INVALIDCALL);
    volume->Release();
    volumeTexture->Release();

    ASSERT_EQ(m_device->CreateVolumeTexture(8, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volumeTexture, nullptr),
              D3D_OK);
    ASSERT_EQ(volumeTexture->GetVolumeLevel(0, &volume), D3D_OK);
    // A default-pool volume is rejected with D3DERR_INVALIDCALL even for a whole-volume lock.
    EXPECT_EQ(m_lock.LockVolumeRegion(&region, volume, nullptr, nullptr, 0, 0), D3DERR_INVALIDCALL);
    volume->Release();
    volumeTexture->Release();
}

}  // namespace
