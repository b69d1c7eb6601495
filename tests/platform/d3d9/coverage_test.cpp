// The pipeline's triangle coverage: the top-left fill rule, shared edges,
// the guard band, culling, viewport clipping and degenerate input.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"
#include "platform/d3d9/pipeline/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- Coverage and the fill rule ---------------------------------------------

TEST(TriangleCoverage, HalfOpenTriangleFollowsTopLeftRule)
{
    Target target(8, 8);
    // Pixel centres lie on integer coordinates, so row y covers x + y < 8: row 0 keeps all eight
    // pixels because (7, 0) lies strictly inside, while centres on x + y = 8, such as (1, 7), are
    // dropped.
    Draw(target, CountingState(target), {V(0, 0, kCountColor), V(8, 0, kCountColor), V(0, 8, kCountColor)});
    // Top and left edges keep the centres on them; the hypotenuse (a right
    // edge) drops them.
    EXPECT_EQ(target.CountArt(),
              Art({"11111111", "11111110", "11111100", "11111000", "11110000", "11100000", "11000000", "10000000"}));
}

TEST(TriangleCoverage, TopLeftBiasPerEdgeDirection)
{
    // Edges of a triangle wound clockwise on screen (y down).
    struct Case {
        // Each edge's direction and the bias TopLeftBias must return: 0 for top and left edges,
        // which keep centres on them, -1 for bottom and right ones.
        const char* name;
        int64_t dx, dy, want;
    } cases[] = {
        {"top: horizontal, going right", 16, 0, 0},
        {"bottom: horizontal, going left", -16, 0, -1},
        {"left: going up", 5, -16, 0},
        {"left: vertical, going up", 0, -16, 0},
        {"right: going down", -5, 16, -1},
        {"right: vertical, going down", 0, 16, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(TopLeftBias(c.dx, c.dy), c.want) << c.name;
    // SnapToFixed works in sixteenths: 1.03125 * 16 = 16.5 becomes 17, and -0.5 * 16 = -8 exactly.
    EXPECT_EQ(SnapToFixed(1.03125f), 17);  // 1 + 1/32 rounds to 1 + 1/16
    EXPECT_EQ(SnapToFixed(-0.5f), -8);
}

// A quad drawn as two triangles and the count art it must give.
struct QuadCase {
    const char* name;
    float x0, y0, x1, y1;
    const char* rows;  // expected count art, rows of 8 concatenated
};

TEST(TriangleCoverage, QuadSplitEitherWayCoversEachPixelOnce)
{
    // Right and bottom edges are exclusive at integer centres: x from 0.3 to 7.9 covers centres 1
    // to 7, y from 1.7 to 3.2 covers rows 2 and 3, and 1..6 by 1..5 covers columns 1-5 of rows
    // 1-4.
    const QuadCase cases[] = {
        {"integer corners", 1, 1, 6, 5,
         "00000000"
         "01111100"
         "01111100"
         "01111100"
         "01111100"
         "00000000"
         "00000000"
         "00000000"},
        {"half-pixel corners", 0.5f, 0.5f, 4.5f, 2.5f,
         "00000000"
         "01111000"
         "01111000"
         "00000000"
         "00000000"
         "00000000"
         "00000000"
         "00000000"},
        {"fractional corners", 0.3f, 1.7f, 7.9f, 3.2f,
         "00000000"
         "00000000"
         "01111111"
         "01111111"
         "00000000"
         "00000000"
         "00000000"
         "00000000"},
        {"whole plane and beyond", -3, -3, 11, 11,
         "11111111"
         "11111111"
         "11111111"
         "11111111"
         "11111111"
         "11111111"
         "11111111"
         "11111111"},
    };
    for (const QuadCase& c : cases) {
        // Both diagonals are tried, so the shared edge must give each centre on it to exactly one
        // triangle whichever way the quad is split.
        for (bool otherDiagonal : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (otherDiagonal ? ", other diagonal" : ""));
            Target target(8, 8);
            Draw(target, CountingState(target), Quad(c.x0, c.y0, c.x1, c.y1, otherDiagonal));
            std::string want;
            // Re-slices the concatenated rows into eight lines, each ending in a newline, to
            // compare with CountArt.
            for (int row = 0; row < 8; ++row) want += std::string(c.rows + 8 * row, 8) + '\n';
            EXPECT_EQ(target.CountArt(), want);
        }
    }
}

TEST(TriangleCoverage, FanAroundSharedVertexHasNoGapsOrOverlaps)
{
    // Six triangles around an off-grid centre tile the 8x8 plane.
    Target target(8, 8);
    const float cx = 3.3f, cy = 4.6f;
    // The ring's corners lie outside the 8x8 plane, so the six triangles together cover all of it.
    const float ring[][2] = {{-1, -1}, {4, -1}, {9, -1}, {9, 9}, {2, 9}, {-1, 9}};
    std::vector<RasterVertex> vertices;
    for (int i = 0; i < 6; ++i) {
        const float* p = ring[i];
        // (i + 1) % 6 closes the ring by pairing the last corner with the first.
        const float* q = ring[(i + 1) % 6];
        // Every triangle starts at the shared centre, so neighbours share one edge from it; a
        // count of 1 everywhere means each centre on those edges went to exactly one side.
        vertices.push_back(V(cx, cy, kCountColor));
        vertices.push_back(V(p[0], p[1], kCountColor));
        vertices.push_back(V(q[0], q[1], kCountColor));
    }
    Draw(target, CountingState(target), vertices);
    EXPECT_EQ(target.CountArt(),
              Art({"11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111"}));
}

TEST(TriangleCoverage, HugeQuadBeyondGuardBandCoversEachPixelOnce)
{
    for (bool otherDiagonal : {false, true}) {
        Target target(8, 8);
        // Corners far outside the plane, so the triangles must be cut before rasterising, and the
        // cut must keep the diagonal seam exact: a pixel counted 0 or 2 would show in the art.
        Draw(target, CountingState(target), Quad(-1e6f, -3e5f, 2e6f, 7e5f, otherDiagonal));
        EXPECT_EQ(target.CountArt(), Art({"11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                                          "11111111", "11111111"}));
    }
}

TEST(TriangleCoverage, TriangleWithLargestFloatsKeepsItsNearEdge)
{
    // Corners at +-3e38 and an edge along y = 4.5 through the plane: the cut
    // to the guard band must not move that edge.
    Target target(8, 8);
    // Rows 0 to 4 lie above y = 4.5 and are covered; rows 5 to 7 lie below it and stay empty.
    Draw(target, CountingState(target),
         {V(-3e38f, 4.5f, kCountColor), V(3e38f, 4.5f, kCountColor), V(0.0f, -3e38f, kCountColor)});
    EXPECT_EQ(target.CountArt(),
              Art({"11111111", "11111111", "11111111", "11111111", "11111111", "00000000", "00000000", "00000000"}));
}

TEST(TriangleCoverage, HugeQuadIsCutAndFannedWithoutSeams)
{
    for (bool otherDiagonal : {false, true}) {
        Target target(8, 8);
        // Corners at ±3e38 sit near the float limit, yet the cut and fanned pieces must still tile
        // the plane with each pixel counted once.
        Draw(target, CountingState(target), Quad(-3e38f, -3e38f, 3e38f, 3e38f, otherDiagonal));
        EXPECT_EQ(target.CountArt(), Art({"11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                                          "11111111", "11111111"}));
    }
}

TEST(TriangleCoverage, CullModesDropOneWinding)
{
    // On screen (y down) a, b, c runs clockwise.
    const std::vector<RasterVertex> clockwise = {V(0, 0), V(8, 0), V(0, 8)};
    const std::vector<RasterVertex> counterClockwise = {V(0, 0), V(0, 8), V(8, 0)};
    struct Case {
        uint32_t cullMode;
        bool drawsClockwise, drawsCounterClockwise;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cullMode);
        Target target(8, 8);
        RasterState state = ProductState(target);
        state.cullMode = c.cullMode;
        // Draw returns the number of pixels written, so a result above 0 means the triangle was
        // drawn.
        EXPECT_EQ(Draw(target, state, clockwise) > 0, c.drawsClockwise);
        EXPECT_EQ(Draw(target, state, counterClockwise) > 0, c.drawsCounterClockwise);
    }
}

TEST(TriangleCoverage, ViewportAndPlaneClipTheWrites)
{
    Target target(8, 8);
    RasterState state = CountingState(target);
    // The viewport spans columns 2-5 and rows 3-42, but the plane ends at row 7, so writes are
    // limited to 4 columns by 5 rows = 20 pixels.
    state.viewportX = 2, state.viewportY = 3, state.viewportWidth = 4, state.viewportHeight = 40;
    const uint64_t written = Draw(target, state, Quad(-5, -5, 20, 20, false));
    EXPECT_EQ(written, 4u * 5u);
    EXPECT_EQ(target.CountArt(),
              Art({"00000000", "00000000", "00000000", "00111100", "00111100", "00111100", "00111100", "00111100"}));
}

TEST(TriangleCoverage, DegenerateAndNonFiniteTrianglesDrawNothing)
{
    Target target(8, 8);
    const float nan = std::nanf("");
    const std::vector<RasterVertex> vertices = {V(1, 1),   V(5, 5),        V(3, 3),   // collinear
                                                V(nan, 0), V(8, 0),        V(0, 8),   // NaN position
                                                V(0, 0),   V(INFINITY, 0), V(0, 8)};  // infinite position
    // Collinear, NaN and infinite vertices in one list: none may write a pixel, and Coverage must
    // show every cell untouched.
    EXPECT_EQ(Draw(target, ProductState(target), vertices), 0u);
    EXPECT_EQ(target.Coverage(),
              Art({"........", "........", "........", "........", "........", "........", "........", "........"}));
}

TEST(TriangleCoverage, WildGeometryStaysInsideViewportAndPitch)
{
    // A 12x10 plane inside a 20-word pitch, viewport (2, 1, 8, 7): random
    // triangles and strips from tiny to enormous, with NaN and infinities,
    // must never touch a word outside the viewport.
    constexpr int kPitch = 20, kRows = 12;
    // The plane is 12x10 but the buffers are 20 words wide and 12 rows tall, so writes past the
    // plane's width or height land in words the test inspects; depth starts at 0xFFFFFF so any
    // depth write there shows.
    std::vector<uint32_t> colorWords(size_t(kPitch) * kRows, 0), depthWords(size_t(kPitch) * kRows, 0xFFFFFF);
    PixelPlane color{colorWords.data(), 12, 10, kPitch}, depth{depthWords.data(), 12, 10, kPitch};
    RasterState state;
    state.viewportX = 2, state.viewportY = 1, state.viewportWidth = 8, state.viewportHeight = 7;
    // No culling and an always-passing depth test, so no primitive is rejected before its coverage
    // is checked.
    state.cullMode = D3DCULL_NONE, state.zFunc = D3DCMP_ALWAYS;
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so the geometry repeats from run to run;
    // the shift drops the low 8 bits and returns the other 24.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const float edgeValues[] = {0.0f, -0.5f, 7.5f, 3e38f, -3e38f, 65536.0f, -40000.0f, INFINITY, std::nanf("")};
    // One coordinate in eight is an edge value (including ±3e38, infinity and NaN), three in eight
    // are multiples of 1000 in [-100000, 99000], and the rest are hundredths in [-10, 29.99].
    auto coordinate = [&]() -> float {
        const uint32_t kind = next() % 8;
        if (kind == 0) return edgeValues[next() % 9];
        if (kind < 4) return float(int(next() % 200) - 100) * 1000.0f;
        return float(int(next() % 4000) - 1000) / 100.0f;
    };
    std::vector<RasterVertex> vertices;
    for (int i = 0; i < 3000; ++i) {
        // The colour's top byte is forced to 0xFF, so any colour word written is nonzero and
        // counts as touched.
        vertices.push_back(V(coordinate(), coordinate(), 0xFF000000u | next(), float(next() % 3) - 0.5f,
                             next() % 4 == 0 ? coordinate() : 0.5f, coordinate(), coordinate(), next()));
    }
    // 3000 vertices make 1000 triangles for the list, and the same vertices make 2999 segments for
    // the strip.
    DrawTriangleList(state, color, depth, vertices.data(), 1000);
    DrawLineStrip(state, color, depth, vertices.data(), 2999);
    int touchedInside = 0;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kPitch; ++x) {
            // The viewport (2, 1, 8, 7) spans columns 2-9 and rows 1-7.
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 8;
            const size_t i = size_t(y) * kPitch + x;
            if (inside) {
                touchedInside += colorWords[i] != 0 ? 1 : 0;
            } else {
                EXPECT_EQ(colorWords[i], 0u) << x << "," << y;
                EXPECT_EQ(depthWords[i], 0xFFFFFFu) << x << "," << y;
            }
        }
    }
    // Requires real drawing inside the viewport, so the test cannot pass by drawing nothing.
    EXPECT_GT(touchedInside, 40);
}

}  // namespace
}  // namespace d3d9standin
