// Cell classes, the flag argument, sort keys and the translucent sort: pure
// functions, no device.
#include "raster/cell_input.h"
#include "raster/translucent_sort.h"
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// One classification input: the cell's flags and translucent field, which texture record if any,
// and the outlineAll argument.
struct ClassCase {
    const char* name;
    uint32_t flags;
    int translucent;
    int texture;  // 0 none, 1 record with blackTransparent 0, 2 with blackTransparent 1
    bool outlineAll;
    CellClass want;
};

// The cases cover the precedence. An outline flag or outlineAll wins over everything. Next,
// translucency comes from the translucent field, either blend flag, or a texture with
// blackTransparent set. Otherwise the cell is opaque. The last case clears the outline and blend
// bits from a wide mask, so no other bit changes the class.
const ClassCase kClassCases[] = {
    {"plain", 0, 0, 0, false, CellClass::Opaque},
    {"textured", 0, 0, 1, false, CellClass::Opaque},
    {"no_fog_and_keep_order", CELL_NO_FOG | CELL_KEEP_ORDER, 0, 0, false, CellClass::Opaque},
    {"translucent_field", 0, 1, 0, false, CellClass::Translucent},
    {"blend_add", CELL_BLEND_ADD, 0, 0, false, CellClass::Translucent},
    {"blend_sub", CELL_BLEND_SUB, 0, 0, false, CellClass::Translucent},
    {"black_transparent", 0, 0, 2, false, CellClass::Translucent},
    {"outline_flag", CELL_OUTLINE, 0, 0, false, CellClass::Outline},
    {"outline_beats_translucent", CELL_OUTLINE | CELL_BLEND_ADD, 1, 2, false, CellClass::Outline},
    {"outline_all", 0, 1, 0, true, CellClass::Outline},
    {"ignored_bits", 0x7FFF0CAFu & ~(CELL_OUTLINE | CELL_BLEND_ADD | CELL_BLEND_SUB), 0, 0, false, CellClass::Opaque},
};

class CellClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(CellClassTest, ClassifiesInOrderOutlineTranslucentOpaque)
{
    const ClassCase& c = GetParam();
    // The record is zero-filled so that only blackTransparent differs between cases.
    tagZOTTEXTURE record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.blackTransparent = c.texture == 2 ? 1 : 0;
    CellRecord cell = MakeCell(0, 0, 1, 0, 0, 1);
    cell.flags = c.flags;
    cell.translucent = c.translucent;
    cell.textureRecord = c.texture ? &record : nullptr;
    EXPECT_EQ(static_cast<int>(ClassifyCell(cell, c.outlineAll)), static_cast<int>(c.want));
}

INSTANTIATE_TEST_SUITE_P(Cases, CellClassTest, ::testing::ValuesIn(kClassCases),
                         [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

// With no blend flag the cell uses alpha blending. When both flags are set, add takes precedence
// over subtract.
TEST(CellInputTest, BlendKindTreatsBothFlagsAsAdd)
{
    CellRecord cell = MakeCell(0, 0, 1, 0, 0, 1);
    EXPECT_EQ(CellBlendKind(cell), BlendKind::Alpha);
    cell.flags = CELL_BLEND_SUB;
    EXPECT_EQ(CellBlendKind(cell), BlendKind::Subtract);
    cell.flags = CELL_BLEND_ADD;
    EXPECT_EQ(CellBlendKind(cell), BlendKind::Add);
    cell.flags = CELL_BLEND_ADD | CELL_BLEND_SUB;
    EXPECT_EQ(CellBlendKind(cell), BlendKind::Add);
}

// With the background set, the flag argument is replaced by 0x20080000 whatever was passed.
// Without it, the flags pass through unchanged.
TEST(CellInputTest, FlagArgumentAndBackground)
{
    EXPECT_EQ(EffectiveRasterFlags(0x00123456u, false), 0x00123456u);
    EXPECT_EQ(EffectiveRasterFlags(0x00123456u, true), 0x20080000u);
    EXPECT_EQ(EffectiveRasterFlags(0, true), 0x20080000u);
    // 0x00BBGGRR in, 0xFFRRGGBB out; the bits above 23 are no colour.
    EXPECT_EQ(BackgroundDeviceColor(0x00332211u), 0xFF112233u);
    EXPECT_EQ(BackgroundDeviceColor(0xFF332211u), 0xFF112233u);
    EXPECT_EQ(BackgroundDeviceColor(0x20080000u), 0xFF000008u);
}

// Only exactly -1.0 turns fog off; NaN and values near -1 leave it on.
TEST(CellInputTest, OnlyMinusOneSwitchesFogOff)
{
    EXPECT_FALSE(FogSwitchedOn(-1.0));
    EXPECT_TRUE(FogSwitchedOn(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(FogSwitchedOn(0.0));
    EXPECT_TRUE(FogSwitchedOn(-0.999999));
}

TEST(CellInputTest, SortKeyIsTheMeanW)
{
    CellRecord cell = MakeCell(0, 0, 1, 0, 0, 1);
    cell.corner[0].w = 10;
    cell.corner[1].w = 20;
    cell.corner[2].w = 60;
    // The mean of the three corners' w values: (10 + 20 + 60) / 3 = 30.
    EXPECT_DOUBLE_EQ(CellSortKey(cell), 30.0);
}

TEST(TranslucentSortTest, FarToNearAndStableOnEqualKeys)
{
    int32_t cells[] = {0, 1, 2, 3, 4, 5};
    double keys[] = {10, 30, 20, 30, 10, 20};
    // The sort is descending by key and keeps input order among equal keys. The 30s come from
    // cells 1 and 3, the 20s from 2 and 5, and the 10s from 0 and 4, and the keys move with their
    // cells.
    SortTranslucentTable(cells, keys, 6);
    const std::vector<int32_t> wantCells = {1, 3, 2, 5, 0, 4};
    const std::vector<double> wantKeys = {30, 30, 20, 20, 10, 10};
    EXPECT_EQ(std::vector<int32_t>(cells, cells + 6), wantCells);
    EXPECT_EQ(std::vector<double>(keys, keys + 6), wantKeys);
}

TEST(TranslucentSortTest, MatchesAStableReferenceOnAFullTable)
{
    // The fixed seed makes the keys repeatable, and the narrow key range produces many ties, which
    // tests stability.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> keyOf(0, 40);  // many equal keys
    // The sizes include the empty table, one and two entries, and the full MaxTranslucentCells.
    for (int count : {0, 1, 2, 3, 17, 1024, 1999, MaxTranslucentCells}) {
        std::vector<int32_t> cells(count);
        std::vector<double> keys(count);
        std::vector<std::pair<double, int32_t>> reference(count);
        for (int i = 0; i < count; ++i) {
            // Cells are distinct (i * 3) so that any reordering among equal keys is visible.
            cells[i] = i * 3;
            keys[i] = keyOf(random);
            reference[i] = {keys[i], cells[i]};
        }
        // The reference is a stable descending sort of key and cell pairs, which the table sort
        // must match entry by entry.
        std::stable_sort(reference.begin(), reference.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        SortTranslucentTable(cells.data(), keys.data(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(cells[i], reference[i].second) << "count " << count << ", entry " << i;
            ASSERT_EQ(keys[i], reference[i].first) << "count " << count << ", entry " << i;
        }
    }
}

TEST(TranslucentSortTest, NanKeysKeepEveryEntry)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int32_t cells[] = {0, 1, 2, 3, 4};
    double keys[] = {5, nan, 9, nan, 1};
    // With NaN keys no order is checked. The test only requires that every cell survives exactly
    // once.
    SortTranslucentTable(cells, keys, 5);
    std::vector<int32_t> seen(cells, cells + 5);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
