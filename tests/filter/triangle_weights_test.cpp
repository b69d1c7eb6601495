// TriangleWeights and LinearTaps: the per-axis tables of the two filters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "filter/linear_taps.h"
#include "filter/triangle_weights.h"

namespace {

// Sum of the weights reaching each destination index.
std::vector<double> DestinationSums(const TriangleWeights& w)
{
    // Sums are kept in double, so that adding up many float weights puts no rounding of its own
    // into what the check measures.
    std::vector<double> sums(w.DestinationSize(), 0.0);
    for (uint32_t j = 0; j < w.SourceSize(); ++j) {
        for (uint32_t n = 0; n < w.EntryCount(j); ++n) {
            const TriangleWeights::Entry e = w.EntryAt(j, n);
            // Every stored entry must land inside the destination, and none may carry a weight of
            // 0.00001 or less.
            EXPECT_LT(e.Destination, w.DestinationSize());
            EXPECT_GT(e.Weight, 0.00001f);
            sums[e.Destination] += e.Weight;
        }
    }
    return sums;
}

// Each destination pixel's weights must add up to 1, in both edge modes, so that a flat image
// keeps its level.
TEST(TriangleWeights, EveryDestinationPixelReceivesWeightOne)
{
    // Sizes of 1 on either side, reversed pairs, near-equal sizes and large ratios in both
    // directions.
    const uint32_t pairs[][2] = {{1, 1},    {1, 2},    {2, 1},    {1, 7},    {7, 1},       {2, 3},     {3, 2},
                                 {5, 3},    {3, 5},    {8, 1},    {100, 60}, {60, 100},    {256, 255}, {255, 256},
                                 {1000, 3}, {3, 1000}, {4096, 7}, {7, 4096}, {2048, 1024}, {1, 1000},  {1000, 1}};
    for (const auto& pair : pairs) {
        for (AxisMode mode : {AxisMode::Wrap, AxisMode::Mirror}) {
            TriangleWeights w;
            ASSERT_TRUE(w.Build(pair[0], pair[1], mode));
            const std::vector<double> sums = DestinationSums(w);
            // Overlaps are measured in destination units in single precision:
            // near coordinate N they carry an error of up to one ulp of N.
            const double tolerance = 1e-4 + double(pair[1]) * 2.4e-7;
            for (uint32_t u = 0; u < pair[1]; ++u) {
                ASSERT_NEAR(sums[u], 1.0, tolerance) << pair[0] << " -> " << pair[1] << " at " << u
                                                     << (mode == AxisMode::Mirror ? " mirrored" : " wrapped");
            }
        }
    }
}

TEST(TriangleWeights, BlockLengthsDescribeTheLayout)
{
    TriangleWeights w;
    ASSERT_TRUE(w.Build(10, 4, AxisMode::Wrap));
    // Word 0 holds the total length in bytes. Each source pixel's sub-block follows, starting with
    // its own length in bytes: 4 bytes of header plus 8 per entry. So 2 entries give 20, and the
    // walk then skips 5 words.
    const uint32_t* block = w.Block();
    size_t word = 1;
    for (uint32_t j = 0; j < 10; ++j) {
        const uint32_t length = block[word];
        ASSERT_EQ((length - 4) % 8, 0u);
        EXPECT_EQ(w.EntryCount(j), (length - 4) / 8);
        word += length / 4;
    }
    EXPECT_EQ(block[0], word * 4) << "the total length covers every sub-block";
}

// Shrinking 8 to 1 gives each source a single entry of exactly 1/8 into destination 0, whichever
// edge mode is used.
TEST(TriangleWeights, EightToOneWeighsEverySourceEqually)
{
    for (AxisMode mode : {AxisMode::Wrap, AxisMode::Mirror}) {
        TriangleWeights w;
        ASSERT_TRUE(w.Build(8, 1, mode));
        for (uint32_t j = 0; j < 8; ++j) {
            ASSERT_EQ(w.EntryCount(j), 1u);
            EXPECT_EQ(w.EntryAt(j, 0).Destination, 0u);
            EXPECT_EQ(w.EntryAt(j, 0).Weight, 0.125f) << j;
        }
    }
}

TEST(TriangleWeights, WrapReachesAcrossTheEdgeAndMirrorFoldsBack)
{
    // Doubling 4 -> 8: destination 0 lies over the left half of source 0,
    // whose tent there falls off towards source -1. Wrapped, that is source 3.
    TriangleWeights wrap, mirror;
    ASSERT_TRUE(wrap.Build(4, 8, AxisMode::Wrap));
    ASSERT_TRUE(mirror.Build(4, 8, AxisMode::Mirror));
    // Adds up every entry of source j that reaches destination u, since one source may reach the
    // same destination more than once.
    auto weightOf = [](const TriangleWeights& w, uint32_t j, uint32_t u) {
        float sum = 0.0f;
        for (uint32_t n = 0; n < w.EntryCount(j); ++n) {
            if (w.EntryAt(j, n).Destination == u) sum += w.EntryAt(j, n).Weight;
        }
        return sum;
    };
    // Wrapped, source 3 feeds destination 0; mirrored, it does not. The edge pixels 0 and 3 then
    // take all of destinations 0 and 7.
    EXPECT_GT(weightOf(wrap, 3, 0), 0.1f);
    EXPECT_EQ(weightOf(mirror, 3, 0), 0.0f);
    EXPECT_EQ(weightOf(mirror, 0, 0), 1.0f) << "the folded tent gives the edge pixel its full weight";
    EXPECT_EQ(weightOf(mirror, 3, 7), 1.0f);
    EXPECT_LT(weightOf(wrap, 0, 0), 1.0f);
}

TEST(LinearTaps, TwoToFourWrapsOrMirrorsAtTheEdges)
{
    // f = 0.5: t = 0.75, 1.25, 1.75, 2.25.
    std::unique_ptr<LinearTap[]> wrap = BuildLinearTaps(2, 4, AxisMode::Wrap);
    std::unique_ptr<LinearTap[]> mirror = BuildLinearTaps(2, 4, AxisMode::Mirror);
    // A null table stops the test before any tap is read.
    ASSERT_TRUE(wrap && mirror);
    EXPECT_EQ(wrap[0].First, 1u);  // index -1 wraps to the last pixel
    EXPECT_EQ(wrap[0].Second, 0u);
    EXPECT_EQ(wrap[0].FirstWeight, 0.25f);
    EXPECT_EQ(wrap[0].SecondWeight, 0.75f);
    // Mirrored, both taps of destination 0 are pixel 0, so that destination copies it.
    EXPECT_EQ(mirror[0].First, 0u);
    EXPECT_EQ(mirror[0].Second, 0u);
    EXPECT_EQ(wrap[1].First, 0u);
    EXPECT_EQ(wrap[1].Second, 1u);
    EXPECT_EQ(wrap[1].FirstWeight, 0.75f);
    EXPECT_EQ(wrap[3].First, 1u);
    EXPECT_EQ(wrap[3].Second, 0u);  // index 2 wraps to the first pixel
    // Mirrored, index 2 folds back to pixel 1 instead of wrapping to pixel 0.
    EXPECT_EQ(mirror[3].Second, 1u);
    EXPECT_EQ(wrap[3].FirstWeight, 0.75f);
}

}  // namespace
