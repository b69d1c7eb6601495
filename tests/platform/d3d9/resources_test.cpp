// Textures, surfaces and buffers: sizes and pitches per format, level chains,
// the pool and lock rules, the copies between resources, render targets and
// what CreateTexture refuses per adapter profile.
#include "d3d9_test_fixture.h"

#include <cstring>
#include <string>

namespace {

// --- Pitches and level chains ----------------------------------------------------------------

struct LayoutCase {
    // name is returned by the naming lambda of the instantiation below, so it becomes the test's
    // suffix and must be unique and made only of letters, digits and underscores.
    const char* name;
    D3DFORMAT format;
    UINT width, height;
    UINT level;  // level to inspect (the texture has a full chain)
    // levelWidth, levelHeight and pitch are the values expected at level. Pitch is in bytes per
    // row, and for DXT formats it is bytes per row of 4x4 blocks.
    UINT levelWidth, levelHeight;
    INT pitch;
};

// Each LayoutCase gets its own instance of the device fixture, so every case runs against the same
// device setup as the TEST_F cases.
class D3DLayoutTest : public D3DDeviceTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(D3DLayoutTest, PitchAndLevelSize)
{
    const LayoutCase& c = GetParam();
    // Levels 0 asks for the full chain. The scratch pool is used because, as the profile cases
    // below expect, scratch textures escape the adapter's size and format limits.
    ComHolder<IDirect3DTexture9> texture = MakeTexture(c.width, c.height, 0, 0, c.format, D3DPOOL_SCRATCH);
    ASSERT_NE(texture.Get(), nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(c.level, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, c.levelWidth);
    EXPECT_EQ(desc.Height, c.levelHeight);
    EXPECT_EQ(desc.Format, c.format);
    EXPECT_EQ(desc.Pool, D3DPOOL_SCRATCH);
    D3DLOCKED_RECT locked;
    // A null rectangle locks the whole level, so pBits points at its first row.
    ASSERT_EQ(texture->LockRect(c.level, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, c.pitch);
    // The whole level is writable: touch its last byte.
    const bool block = c.format == D3DFMT_DXT1 || c.format == D3DFMT_DXT5;
    // Block formats store 4-pixel-high block rows, rounded up. A 1x1 DXT1 level still has (1 + 3)
    // / 4 = 1 row, and its pitch of 8 is a single block.
    const UINT rows = block ? (c.levelHeight + 3) / 4 : c.levelHeight;
    // Writes the last byte of the last row, at (rows - 1) * Pitch + Pitch - 1. For A8R8G8B8 5x3
    // that is 2 * 20 + 19 = 59, so the lock must expose rows * Pitch bytes, padding included.
    static_cast<uint8_t*>(locked.pBits)[static_cast<size_t>(rows - 1) * locked.Pitch + locked.Pitch - 1] = 0xAB;
    ASSERT_EQ(texture->UnlockRect(c.level), D3D_OK);
    // Detach takes the reference out of the holder. A Release count of 0 shows the texture had no
    // other owner and that locking added no lasting reference.
    EXPECT_EQ(texture.Detach()->Release(), 0u);
}

// Rows are padded to 4 bytes: R8G8B8 3 * 3 = 9 becomes 12, L8 5 becomes 8, YUY2 5 * 2 = 10 becomes
// 12. Each level halves both sides with a floor of 1: R5G6B5 16x8 at level 2 is 4x2 with pitch 8,
// and A32B32G32R32F 8x2 at level 3 is 1x1 with pitch 16. DXT1 16 wide is 4 blocks * 8 = 32 bytes,
// and DXT5 8 wide is 2 blocks * 16 = 32.
INSTANTIATE_TEST_SUITE_P(Formats, D3DLayoutTest,
                         ::testing::Values(LayoutCase{"A8R8G8B8", D3DFMT_A8R8G8B8, 5, 3, 0, 5, 3, 20},
                                           LayoutCase{"R8G8B8_padded", D3DFMT_R8G8B8, 3, 2, 0, 3, 2, 12},
                                           LayoutCase{"L8_padded", D3DFMT_L8, 5, 5, 0, 5, 5, 8},
                                           LayoutCase{"R5G6B5_level2", D3DFMT_R5G6B5, 16, 8, 2, 4, 2, 8},
                                           LayoutCase{"A16B16G16R16", D3DFMT_A16B16G16R16, 3, 1, 0, 3, 1, 24},
                                           LayoutCase{"A32B32G32R32F_last", D3DFMT_A32B32G32R32F, 8, 2, 3, 1, 1, 16},
                                           LayoutCase{"DXT1", D3DFMT_DXT1, 16, 8, 0, 16, 8, 32},
                                           LayoutCase{"DXT1_level2_one_block", D3DFMT_DXT1, 16, 8, 2, 4, 2, 8},
                                           LayoutCase{"DXT1_level4_1x1", D3DFMT_DXT1, 16, 8, 4, 1, 1, 8},
                                           LayoutCase{"DXT5", D3DFMT_DXT5, 8, 8, 0, 8, 8, 32},
                                           LayoutCase{"YUY2_odd_width", D3DFMT_YUY2, 5, 2, 0, 5, 2, 12},
                                           LayoutCase{"UYVY", D3DFMT_UYVY, 4, 4, 0, 4, 4, 8}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(D3DDeviceTest, LevelCountZeroMeansTheFullChain)
{
    ComHolder<IDirect3DTexture9> texture = MakeTexture(64, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    // The chain halves the longer side down to 1: 64, 32, 16, 8, 4, 2, 1 gives seven levels. The
    // height of 16 reaches 1 after four halvings and stays there.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    EXPECT_EQ(texture->GetType(), D3DRTYPE_TEXTURE);
    ComHolder<IDirect3DSurface9> level;
    // The valid indices are 0 to 6, so 7 is one past the end. The failed call is expected to write
    // nullptr into the holder.
    EXPECT_EQ(texture->GetSurfaceLevel(7, level.Receive()), D3DERR_INVALIDCALL);
    EXPECT_EQ(level.Get(), nullptr);
    EXPECT_EQ(texture.Detach()->Release(), 0u);
}

TEST_F(D3DDeviceTest, DxtSubRectanglesAddressWholeBlocks)
{
    ComHolder<IDirect3DTexture9> texture = MakeTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    D3DLOCKED_RECT whole;
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    const uint8_t* base = static_cast<uint8_t*>(whole.pBits);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // In 4x4 blocks, left 4 is block column 1 and top 8 is block row 2. The right and bottom edges
    // also fall on block boundaries.
    const RECT rect{4, 8, 12, 16};
    D3DLOCKED_RECT part;
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
    // The offset is block row * pitch + block column * 8 bytes per DXT1 block. The pitch here is
    // 16 / 4 * 8 = 32, giving 64 + 8 = 72. base was taken before the unlock, so the check relies
    // on the level keeping the same storage across locks.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - base, 2 * whole.Pitch + 1 * 8);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture.Detach()->Release(), 0u);
}

// --- Lock rules -------------------------------------------------------------------------------

struct LockCase {
    const char* name;
    D3DFORMAT format;
    UINT size;  // square texture
    UINT levels;
    DWORD usage;
    D3DPOOL pool;
    UINT level;
    // When useRect is false, the surface is locked with a null rectangle and rect is ignored;
    // kNoRect fills it in those cases.
    bool useRect;
    RECT rect;
    DWORD flags;
    // want is the HRESULT expected from the first LockRect only. The follow-up double-lock and
    // unlock checks are derived from it.
    HRESULT want;
};

class D3DLockRuleTest : public D3DDeviceTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(D3DLockRuleTest, LockRect)
{
    const LockCase& c = GetParam();
    ComHolder<IDirect3DTexture9> texture = MakeTexture(c.size, c.size, c.levels, c.usage, c.format, c.pool);
    ASSERT_NE(texture.Get(), nullptr);
    ComHolder<IDirect3DSurface9> surface;
    // The lock goes through the level surface, so the surface's own lock state is what the
    // double-lock and unlock checks observe.
    ASSERT_EQ(texture->GetSurfaceLevel(c.level, surface.Receive()), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, c.useRect ? &c.rect : nullptr, c.flags), c.want);
    if (c.want == D3D_OK) {
        EXPECT_NE(locked.pBits, nullptr);
        // A surface allows one lock at a time, so a second lock while locked must fail. A single
        // UnlockRect then ends the first lock.
        EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    }
    // This runs in every case. After a refused lock, or after the matching unlock, the surface
    // must be unlocked, so a refused lock must leave no lock state behind.
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL) << "unlock of an unlocked surface";
    // The surface holder is emptied before the texture is released, so the texture's final Release
    // is expected to reach 0.
    surface.Reset();
    EXPECT_EQ(texture.Detach()->Release(), 0u);
}

// Placeholder for the cases where useRect is false.
const RECT kNoRect{0, 0, 0, 0};

// The cases cover several rules. The default pool is lockable only with D3DUSAGE_DYNAMIC, and
// D3DLOCK_DISCARD also needs it. A rectangle must lie inside the level and be non-empty: right 9
// exceeds 8, and right == left is refused. DXT rectangles must start and end on 4-pixel boundaries
// unless they end at the level's edge, as in 6x6. YUY2 rectangles must start on an even x.
INSTANTIATE_TEST_SUITE_P(
    Rules, D3DLockRuleTest,
    ::testing::Values(
        LockCase{"default_pool_refused", D3DFMT_A8R8G8B8, 8, 1, 0, D3DPOOL_DEFAULT, 0, false, kNoRect, 0,
                 D3DERR_INVALIDCALL},
        LockCase{"default_dynamic", D3DFMT_A8R8G8B8, 8, 1, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, 0, false, kNoRect,
                 D3DLOCK_DISCARD, D3D_OK},
        LockCase{"managed", D3DFMT_A8R8G8B8, 8, 1, 0, D3DPOOL_MANAGED, 0, false, kNoRect, D3DLOCK_NOSYSLOCK, D3D_OK},
        LockCase{"systemmem_readonly", D3DFMT_L8, 8, 1, 0, D3DPOOL_SYSTEMMEM, 0, false, kNoRect,
                 D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK, D3D_OK},
        LockCase{"scratch", D3DFMT_R8G8B8, 8, 1, 0, D3DPOOL_SCRATCH, 0, false, kNoRect, 0, D3D_OK},
        LockCase{"discard_needs_dynamic", D3DFMT_A8R8G8B8, 8, 1, 0, D3DPOOL_MANAGED, 0, false, kNoRect, D3DLOCK_DISCARD,
                 D3DERR_INVALIDCALL},
        LockCase{"rect_inside", D3DFMT_A8R8G8B8, 8, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{1, 2, 3, 4}, 0, D3D_OK},
        LockCase{"rect_outside", D3DFMT_A8R8G8B8, 8, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{4, 4, 9, 8}, 0,
                 D3DERR_INVALIDCALL},
        LockCase{"rect_empty", D3DFMT_A8R8G8B8, 8, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{4, 4, 4, 8}, 0,
                 D3DERR_INVALIDCALL},
        LockCase{"dxt_aligned", D3DFMT_DXT5, 16, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{4, 4, 8, 12}, 0, D3D_OK},
        LockCase{"dxt_misaligned", D3DFMT_DXT1, 16, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{5, 5, 7, 7}, 0,
                 D3DERR_INVALIDCALL},
        LockCase{"dxt_right_not_aligned", D3DFMT_DXT1, 16, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{4, 4, 6, 8}, 0,
                 D3DERR_INVALIDCALL},
        // Level 1 of a 12x12 DXT1 texture is 6x6: a rectangle may end at the edge.
        // (Scratch: the typical adapter wants powers of two for mip-mapped textures.)
        LockCase{"dxt_reaches_edge", D3DFMT_DXT1, 12, 2, 0, D3DPOOL_SCRATCH, 1, true, RECT{4, 4, 6, 6}, 0, D3D_OK},
        LockCase{"packed_odd_left", D3DFMT_YUY2, 8, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{1, 0, 4, 2}, 0,
                 D3DERR_INVALIDCALL},
        LockCase{"packed_even", D3DFMT_YUY2, 8, 1, 0, D3DPOOL_MANAGED, 0, true, RECT{2, 0, 4, 2}, 0, D3D_OK}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// --- What CreateTexture refuses ------------------------------------------------------------------

struct CreateCase {
    const char* name;
    // profile is the name passed to D3DStandInUseProfile, which selects the adapter limits that
    // CreateTexture is checked against.
    const char* profile;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    // want is the HRESULT expected from CreateTexture. wantLevels is checked only when want is
    // D3D_OK.
    HRESULT want;
    UINT wantLevels;  // when created
};

class D3DCreateTextureTest : public D3DDeviceTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(D3DCreateTextureTest, FollowsTheProfile)
{
    const CreateCase& c = GetParam();
    ASSERT_TRUE(D3DStandInUseProfile(c.profile));
    // The out pointer is primed with a non-null value, so a refused call must visibly overwrite it
    // with nullptr rather than leave it untouched.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_EQ(m_device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture, nullptr),
              c.want);
    if (c.want != D3D_OK) {
        EXPECT_EQ(texture, nullptr);
        return;
    }
    ASSERT_NE(texture, nullptr);
    // With levels 0, a 100x60 chain is 100, 50, 25, 12, 6, 3, 1, which is seven levels, the same
    // count as 64x64.
    EXPECT_EQ(texture->GetLevelCount(), c.wantLevels);
    EXPECT_EQ(texture->Release(), 0u);
}

// Under typical, a non-power-of-two size is accepted with one level but refused as a chain or in
// DXT1. pow2 refuses it even with one level, yet accepts it in scratch. square refuses 64x32. tiny
// refuses 512x256 and a 256x16 aspect. fewformats refuses L8 except in scratch. On nomipmap,
// levels 0 yields one level and an explicit 3 is refused. Eight levels exceed 64x64's chain of
// seven. 6x6 is not whole DXT1 blocks. Dynamic usage is refused in the managed pool, as are
// D3DUSAGE_QUERY_FILTER, a depth format, zero width and a pool value cast from an integer.
INSTANTIATE_TEST_SUITE_P(
    Profiles, D3DCreateTextureTest,
    ::testing::Values(
        CreateCase{"typical_nonpow2_one_level", "typical", 100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 1},
        CreateCase{"typical_nonpow2_chain", "typical", 100, 60, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                   D3DERR_INVALIDCALL, 0},
        CreateCase{"typical_nonpow2_dxt", "typical", 100, 60, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DERR_INVALIDCALL,
                   0},
        CreateCase{"pow2_refuses_100x60", "pow2", 100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL,
                   0},
        CreateCase{"pow2_scratch_is_free", "pow2", 100, 60, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, D3D_OK, 7},
        CreateCase{"square_refuses_64x32", "square", 64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL,
                   0},
        CreateCase{"square_64x64", "square", 64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 7},
        CreateCase{"tiny_refuses_512", "tiny", 512, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        CreateCase{"tiny_aspect_16", "tiny", 256, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        CreateCase{"fewformats_refuses_l8", "fewformats", 8, 8, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL,
                   0},
        CreateCase{"fewformats_scratch_l8", "fewformats", 8, 8, 1, 0, D3DFMT_L8, D3DPOOL_SCRATCH, D3D_OK, 1},
        CreateCase{"nomipmap_chain_is_one_level", "nomipmap", 64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK,
                   1},
        CreateCase{"nomipmap_refuses_levels", "nomipmap", 64, 64, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                   D3DERR_INVALIDCALL, 0},
        CreateCase{"too_many_levels", "typical", 64, 64, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        CreateCase{"dxt_top_level_whole_blocks", "typical", 6, 6, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM,
                   D3DERR_INVALIDCALL, 0},
        CreateCase{"dynamic_managed", "typical", 8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                   D3DERR_INVALIDCALL, 0},
        CreateCase{"query_usage_bits", "typical", 8, 8, 1, D3DUSAGE_QUERY_FILTER, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                   D3DERR_INVALIDCALL, 0},
        CreateCase{"depth_format", "typical", 8, 8, 1, 0, D3DFMT_D24X8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        CreateCase{"zero_width", "typical", 0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        CreateCase{"bad_pool", "typical", 8, 8, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(4), D3DERR_INVALIDCALL, 0}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

// --- Copies between resources --------------------------------------------------------------------

// Fills every level of a lockable texture with bytes that name the level and position.
void FillLevels(IDirect3DTexture9* texture)
{
    // Each texel becomes level << 16 | y << 8 | x, so a copied value shows its source level and
    // position: level 1, y 7, x 7 is 0x10707. Texels are written as 32-bit values, so the texture
    // must be a lockable 32-bit format smaller than 256 pixels on each side.
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows are stepped by Pitch, not Width * 4, because a row may be padded.
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) row[x] = (level << 16) | (y << 8) | x;
        }
        texture->UnlockRect(level);
    }
}

// Reads one 32-bit texel through a read-only lock of the whole level. A failed lock returns
// 0xFFFFFFFF, a value FillLevels never writes at these sizes, so the comparison fails.
uint32_t TexelOf(IDirect3DTexture9* texture, UINT level, UINT x, UINT y)
{
    D3DLOCKED_RECT locked;
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0xFFFFFFFF;
    uint32_t value;
    // memcpy reads the 4 bytes without assuming the address is aligned for uint32_t.
    std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    texture->UnlockRect(level);
    return value;
}

TEST_F(D3DDeviceTest, UpdateTextureMovesEveryLevelBySize)
{
    ComHolder<IDirect3DTexture9> source = MakeTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    FillLevels(source.Get());
    // A destination with the chain from 8x8 down takes source levels 1 to 4.
    ComHolder<IDirect3DTexture9> dest = MakeTexture(8, 8, 0, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    // A 16x16 source chain has levels 16, 8, 4, 2, 1. The copy matches levels by size, so it
    // starts from source level 1.
    ASSERT_EQ(m_device->UpdateTexture(source.Get(), dest.Get()), D3D_OK);
    for (UINT level = 0; level < dest->GetLevelCount(); ++level) {
        // Destination level L is 8 >> L wide, so last is 7, 3, 1, 0. That level must hold source
        // level L + 1, whose texels carry L + 1 from bit 16 up.
        const UINT last = (8u >> level) - 1;
        EXPECT_EQ(TexelOf(dest.Get(), level, 0, 0), (level + 1) << 16) << "level " << level;
        EXPECT_EQ(TexelOf(dest.Get(), level, last, last), ((level + 1) << 16) | (last << 8) | last)
            << "level " << level;
    }
    // A non-dynamic default texture cannot be locked; copy it out through a render target.
    ComHolder<IDirect3DTexture9> fixed = MakeTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_EQ(m_device->UpdateTexture(source.Get(), fixed.Get()), D3D_OK);
    ComHolder<IDirect3DSurface9> level0;
    fixed->GetSurfaceLevel(0, level0.Receive());
    ComHolder<IDirect3DSurface9> target;
    ASSERT_EQ(
        m_device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, target.Receive(), nullptr),
        D3D_OK);
    // With equal sizes and D3DTEXF_NONE, the copy into the lockable render target is texel for
    // texel and makes the contents readable.
    ASSERT_EQ(m_device->StretchRect(level0.Get(), nullptr, target.Get(), nullptr, D3DTEXF_NONE), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t texel;
    // Texel (14, 15) of source level 0 is 0 << 16 | 15 << 8 | 14.
    std::memcpy(&texel, static_cast<uint8_t*>(locked.pBits) + 15 * locked.Pitch + 14 * 4, 4);
    EXPECT_EQ(texel, (15u << 8) | 14u);
    target->UnlockRect();
}

TEST_F(D3DDeviceTest, UpdateTextureRefusesWhatDirect3DRefuses)
{
    ComHolder<IDirect3DTexture9> source = MakeTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ComHolder<IDirect3DTexture9> managed = MakeTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ComHolder<IDirect3DTexture9> larger = MakeTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComHolder<IDirect3DTexture9> otherFormat = MakeTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
    ComHolder<IDirect3DTexture9> good = MakeTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    EXPECT_EQ(m_device->UpdateTexture(source.Get(), managed.Get()), D3DERR_INVALIDCALL)
        << "destination not in the default pool";
    EXPECT_EQ(m_device->UpdateTexture(managed.Get(), good.Get()), D3DERR_INVALIDCALL) << "source not in system memory";
    EXPECT_EQ(m_device->UpdateTexture(source.Get(), larger.Get()), D3DERR_INVALIDCALL) << "no source level of the size";
    // Sizes and pools match, but X8R8G8B8 differs from A8R8G8B8, so the formats must match
    // exactly.
    EXPECT_EQ(m_device->UpdateTexture(source.Get(), otherFormat.Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->UpdateTexture(source.Get(), nullptr), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked;
    // The final call with the same pair succeeds once unlocked, so the refusal just before it came
    // from the lock alone.
    source->LockRect(0, &locked, nullptr, 0);
    EXPECT_EQ(m_device->UpdateTexture(source.Get(), good.Get()), D3DERR_INVALIDCALL) << "source locked";
    source->UnlockRect(0);
    EXPECT_EQ(m_device->UpdateTexture(source.Get(), good.Get()), D3D_OK);
}

TEST_F(D3DDeviceTest, UpdateSurfaceCopiesARectangleToAPoint)
{
    ComHolder<IDirect3DTexture9> source = MakeTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    FillLevels(source.Get());
    ComHolder<IDirect3DTexture9> dest = MakeTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComHolder<IDirect3DSurface9> from;
    ComHolder<IDirect3DSurface9> to;
    source->GetSurfaceLevel(0, from.Receive());
    dest->GetSurfaceLevel(0, to.Receive());
    // Rect {1, 1, 4, 3} is 3 wide and 2 tall. Placed at (5, 6), it covers x 5 to 7 and y 6 to 7.
    // Destination (5, 6) receives source (1, 1) = 1 << 8 | 1, and (7, 7) receives source (3, 2) =
    // 2 << 8 | 3.
    const RECT rect{1, 1, 4, 3};
    const POINT point{5, 6};
    ASSERT_EQ(m_device->UpdateSurface(from.Get(), &rect, to.Get(), &point), D3D_OK);
    EXPECT_EQ(TexelOf(dest.Get(), 0, 5, 6), (1u << 8) | 1u);
    EXPECT_EQ(TexelOf(dest.Get(), 0, 7, 7), (2u << 8) | 3u);
    // x 4 is just left of the copied area. The fresh dynamic texture is expected to read as zero
    // there.
    EXPECT_EQ(TexelOf(dest.Get(), 0, 4, 6), 0u) << "outside the copied rectangle";
    // From x 6, the 3-wide rectangle would end at x 9, past the 8-wide destination.
    const POINT tooFar{6, 6};
    EXPECT_EQ(m_device->UpdateSurface(from.Get(), &rect, to.Get(), &tooFar), D3DERR_INVALIDCALL);
    // With the arguments swapped, the source is the default-pool surface and the destination the
    // system-memory one.
    EXPECT_EQ(m_device->UpdateSurface(to.Get(), nullptr, from.Get(), nullptr), D3DERR_INVALIDCALL) << "wrong pools";
}

TEST_F(D3DDeviceTest, StretchRectScalesThirtyTwoBitSurfaces)
{
    ComHolder<IDirect3DSurface9> small;
    ComHolder<IDirect3DSurface9> large;
    ASSERT_EQ(
        m_device->CreateRenderTarget(2, 2, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, small.Receive(), nullptr),
        D3D_OK);
    ASSERT_EQ(
        m_device->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, large.Receive(), nullptr),
        D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(small->LockRect(&locked, nullptr, 0), D3D_OK);
    const uint32_t colors[4] = {0x110000, 0x002200, 0x000033, 0x444444};
    // Each row of the 2x2 surface takes two 4-byte colours, stepping by Pitch.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, colors + 2 * y, 8);
    small->UnlockRect();
    // A point-filtered 2x enlargement spreads each source texel over a 2x2 block, so the four
    // corners of the 4x4 target carry the four source colours.
    ASSERT_EQ(m_device->StretchRect(small.Get(), nullptr, large.Get(), nullptr, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(large->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto at = [&locked](int x, int y) {
        uint32_t value;
        std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        return value;
    };
    EXPECT_EQ(at(0, 0), colors[0]);
    EXPECT_EQ(at(3, 0), colors[1]);
    EXPECT_EQ(at(0, 3), colors[2]);
    EXPECT_EQ(at(3, 3), colors[3]);
    large->UnlockRect();
    // The same enlargement with D3DTEXF_LINEAR is expected to be refused, and so is a copy from a
    // surface onto itself.
    EXPECT_EQ(m_device->StretchRect(small.Get(), nullptr, large.Get(), nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(small.Get(), nullptr, small.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // A plain texture level is not something the device renders to.
    ComHolder<IDirect3DTexture9> texture = MakeTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
    ComHolder<IDirect3DSurface9> level;
    texture->GetSurfaceLevel(0, level.Receive());
    // The plain default-pool texture level is refused as a destination but accepted as a source.
    EXPECT_EQ(m_device->StretchRect(large.Get(), nullptr, level.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(level.Get(), nullptr, large.Get(), nullptr, D3DTEXF_NONE), D3D_OK);
}

TEST_F(D3DDeviceTest, RenderTargetsHonourLockableAndContainers)
{
    ComHolder<IDirect3DSurface9> locked;
    ComHolder<IDirect3DSurface9> closed;
    // A lockable DXT1 render target is accepted. Its 8-pixel width is two 8-byte blocks, so the
    // pitch is 16.
    ASSERT_EQ(m_device->CreateRenderTarget(8, 8, D3DFMT_DXT1, D3DMULTISAMPLE_NONE, 0, TRUE, locked.Receive(), nullptr),
              D3D_OK);
    ASSERT_EQ(
        m_device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, closed.Receive(), nullptr),
        D3D_OK);
    D3DLOCKED_RECT rect;
    EXPECT_EQ(locked->LockRect(&rect, nullptr, 0), D3D_OK);
    EXPECT_EQ(rect.Pitch, 16);
    EXPECT_EQ(locked->UnlockRect(), D3D_OK);
    // The surface was created with Lockable FALSE, so it cannot be locked.
    EXPECT_EQ(closed->LockRect(&rect, nullptr, 0), D3DERR_INVALIDCALL);
    void* container = nullptr;
    // A stand-alone render target has no texture container. Asking for the device instead returns
    // m_device with a reference that the caller must release.
    EXPECT_EQ(closed->GetContainer(IID_IDirect3DTexture9, &container), E_NOINTERFACE);
    EXPECT_EQ(container, nullptr);
    ASSERT_EQ(closed->GetContainer(IID_IDirect3DDevice9, &container), D3D_OK);
    EXPECT_EQ(container, static_cast<void*>(m_device));
    static_cast<IDirect3DDevice9*>(container)->Release();

    ComHolder<IDirect3DTexture9> texture = MakeTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComHolder<IDirect3DSurface9> level;
    texture->GetSurfaceLevel(0, level.Receive());
    ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture9, &container), D3D_OK);
    EXPECT_EQ(container, static_cast<void*>(texture.Get()));
    EXPECT_EQ(static_cast<IDirect3DTexture9*>(container)->GetLevelCount(), 1u);
    // GetContainer adds one reference. Dropping it is expected to leave a count of 2 while both
    // texture and level are still held.
    EXPECT_EQ(static_cast<IDirect3DTexture9*>(container)->Release(), 2u);
    EXPECT_EQ(level->GetContainer(IID_IDirect3DVolumeTexture9, &container), E_NOINTERFACE);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    // The level reports the texture's usage and pool, but its own type is SURFACE.
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
}

// --- Buffers --------------------------------------------------------------------------------------

TEST_F(D3DDeviceTest, BufferLocksReturnPointersIntoTheBuffer)
{
    ComHolder<IDirect3DVertexBuffer9> buffer;
    // The FVF value is not interpreted here; GetDesc must return it unchanged.
    ASSERT_EQ(m_device->CreateVertexBuffer(384, 0, 0x1C4, D3DPOOL_DEFAULT, buffer.Receive(), nullptr), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 384u);
    EXPECT_EQ(desc.FVF, 0x1C4u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    void* whole = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &whole, 0), D3D_OK);
    void* part = nullptr;
    // Unlike surfaces, buffer locks nest. Each lock needs its own Unlock, so two Unlocks succeed
    // and a third is refused.
    ASSERT_EQ(buffer->Lock(64, 32, &part, 0), D3D_OK) << "buffers may be locked more than once";
    EXPECT_EQ(static_cast<uint8_t*>(part) - static_cast<uint8_t*>(whole), 64);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    void* data = nullptr;
    // 380 + 8 = 388 runs past the 384-byte end. Offset 400 with size 0 starts past the end.
    EXPECT_EQ(buffer->Lock(380, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(400, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL) << "discard needs a dynamic buffer";
    EXPECT_EQ(buffer.Detach()->Release(), 0u);

    ComHolder<IDirect3DIndexBuffer9> indices;
    // An index buffer takes only index formats. A8R8G8B8 is refused, and the holder is expected to
    // stay null.
    EXPECT_EQ(m_device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, indices.Receive(),
                                          nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(indices.Get(), nullptr);
    ASSERT_EQ(m_device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices.Receive(),
                                          nullptr),
              D3D_OK);
    D3DINDEXBUFFER_DESC indexDesc;
    ASSERT_EQ(indices->GetDesc(&indexDesc), D3D_OK);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(indexDesc.Size, 12u);
    EXPECT_EQ(indices.Detach()->Release(), 0u);
    // buffer was detached above, so Receive fills an empty holder. A zero-byte buffer and a
    // scratch-pool buffer are both refused.
    EXPECT_EQ(m_device->CreateVertexBuffer(0, 0, 0x1C4, D3DPOOL_DEFAULT, buffer.Receive(), nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreateVertexBuffer(64, 0, 0x1C4, D3DPOOL_SCRATCH, buffer.Receive(), nullptr),
              D3DERR_INVALIDCALL);
}

}  // namespace

namespace {

// --- Volume textures --------------------------------------------------------------------------

TEST_F(D3DDeviceTest, VolumeTexturesHaveLevelsPitchesAndLockRules)
{
    ComHolder<IDirect3DVolumeTexture9> volume;
    // With levels 0, 8x4x2 halves to 4x2x1, 2x1x1 and 1x1x1, which is four levels.
    ASSERT_EQ(m_device->CreateVolumeTexture(8, 4, 2, 0, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, volume.Receive(), nullptr),
              D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 4u);
    EXPECT_EQ(volume->GetType(), D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(D3DStandInLiveObjects().textures, 1);
    D3DVOLUME_DESC desc;
    ASSERT_EQ(volume->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Depth, 1u);
    D3DLOCKED_BOX whole;
    ASSERT_EQ(volume->LockBox(0, &whole, nullptr, 0), D3D_OK);
    // The row pitch is 8 texels * 3 bytes = 24, already a multiple of 4. The slice pitch is 24 * 4
    // rows = 96.
    EXPECT_EQ(whole.RowPitch, 24);
    EXPECT_EQ(whole.SlicePitch, 96);
    EXPECT_EQ(volume->LockBox(0, &whole, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
    // base outlives the unlock; the offset check below relies on level 0 keeping the same storage.
    const uint8_t* base = static_cast<uint8_t*>(whole.pBits);
    // D3DBOX is Left, Top, Right, Bottom, Front, Back, so this box starts at x 2, y 1, slice 1.
    const D3DBOX box{2, 1, 4, 3, 1, 2};
    D3DLOCKED_BOX part;
    ComHolder<IDirect3DVolume9> level;
    ASSERT_EQ(volume->GetVolumeLevel(0, level.Receive()), D3D_OK);
    ASSERT_EQ(level->LockBox(&part, &box, D3DLOCK_READONLY), D3D_OK);
    // The offset is slice 1 * 96 + row 1 * 24 + x 2 * 3 bytes = 126.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - base, 96 + 24 + 2 * 3);
    EXPECT_EQ(level->UnlockBox(), D3D_OK);
    // Back 3 exceeds the level's depth of 2.
    const D3DBOX outside{0, 0, 8, 4, 1, 3};
    EXPECT_EQ(level->LockBox(&part, &outside, 0), D3DERR_INVALIDCALL);
    void* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DVolumeTexture9, &container), D3D_OK);
    EXPECT_EQ(container, static_cast<void*>(volume.Get()));
    // After the GetContainer reference is dropped, the count is expected to be 2 while the volume
    // and level holders are alive. Releasing the level then leaves 1, and releasing the volume
    // leaves 0.
    EXPECT_EQ(static_cast<IDirect3DVolumeTexture9*>(container)->Release(), 2u);
    EXPECT_EQ(level->GetContainer(IID_IDirect3DTexture9, &container), E_NOINTERFACE);
    EXPECT_EQ(level.Detach()->Release(), 1u);
    EXPECT_EQ(volume.Detach()->Release(), 0u);

    ComHolder<IDirect3DVolumeTexture9> fixed;
    ASSERT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, fixed.Receive(), nullptr),
              D3D_OK);
    // Created without D3DUSAGE_DYNAMIC in the default pool, so the volume cannot be locked.
    EXPECT_EQ(fixed->LockBox(0, &whole, nullptr, 0), D3DERR_INVALIDCALL) << "default pool without dynamic usage";
    EXPECT_EQ(fixed.Detach()->Release(), 0u);
    // Only the width has changed, from 4 to 6, which is not a whole number of 4-pixel DXT1 blocks,
    // and creation is refused.
    EXPECT_EQ(m_device->CreateVolumeTexture(6, 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, fixed.Receive(), nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(fixed.Get(), nullptr);
    EXPECT_EQ(
        m_device->CreateVolumeTexture(512, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, fixed.Receive(), nullptr),
        D3DERR_INVALIDCALL)
        << "beyond MaxVolumeExtent";
    // After the switch to nomipmap, a full-chain request of 8x8x8 yields a single level.
    ASSERT_TRUE(D3DStandInUseProfile("nomipmap"));
    ASSERT_EQ(m_device->CreateVolumeTexture(8, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, fixed.Receive(), nullptr),
              D3D_OK);
    EXPECT_EQ(fixed->GetLevelCount(), 1u);
    EXPECT_EQ(fixed.Detach()->Release(), 0u);
}

}  // namespace
