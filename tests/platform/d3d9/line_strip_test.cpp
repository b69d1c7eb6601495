// Line strips: coverage with the last pixel included, and the depth test,
// fog and colour interpolation along a line.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- Line strips ------------------------------------------------------------

std::vector<RasterVertex> Strip(std::initializer_list<std::pair<float, float>> points)
{
    std::vector<RasterVertex> vertices;
    // Each vertex gets kCountColor, so under CountingState every pixel a segment touches adds one
    // to its blue count.
    for (const auto& p : points) vertices.push_back(V(p.first, p.second, kCountColor));
    return vertices;
}

// CountArt digits give hits per pixel. A joint drawn by both of its segments would read 2, and a
// dropped last pixel would read 0. For example, the three-point strip ends on (3, 6), which must
// read 1.
TEST(LineStrip, CoversEachPixelOnceWithTheLastIncluded)
{
    struct Case {
        const char* name;
        std::vector<RasterVertex> strip;
        std::string want;
    } cases[] = {
        {"three points", Strip({{1, 1}, {6, 1}, {3, 6}}),
         Art({"00000000", "01111110", "00000100", "00000100", "00001000", "00001000", "00010000", "00000000"})},
        {"diagonal", Strip({{0, 0}, {7, 7}}),
         Art({"10000000", "01000000", "00100000", "00010000", "00001000", "00000100", "00000010", "00000001"})},
        {"closed outline draws its first pixel once", Strip({{1, 1}, {6, 1}, {1, 6}, {1, 1}}),
         Art({"00000000", "01111110", "01000100", "01001000", "01010000", "01100000", "01000000", "00000000"})},
        {"leaves the plane", Strip({{2, 2}, {40, 2}, {40, -30}}),
         Art({"00000000", "00000000", "00111111", "00000000", "00000000", "00000000", "00000000", "00000000"})},
        {"far outside the guard band", Strip({{-1e7f, 3}, {1e7f, 3}}),
         Art({"00000000", "00000000", "00000000", "11111111", "00000000", "00000000", "00000000", "00000000"})},
        {"largest floats", Strip({{-3e38f, 4}, {3e38f, 4}}),
         Art({"00000000", "00000000", "00000000", "00000000", "11111111", "00000000", "00000000", "00000000"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(8, 8);
        // The last argument counts segments, which is one fewer than the vertices. A fresh target
        // per case keeps earlier counts out.
        DrawLineStrip(CountingState(target), target.Color(), target.Depth(), c.strip.data(), int(c.strip.size()) - 1);
        EXPECT_EQ(target.CountArt(), c.want);
    }
}

TEST(LineStrip, UsesDepthTestFogAndColorInterpolation)
{
    Target target(8, 1);
    RasterState state = ProductState(target);
    // A nearer quad covers the right half.
    Draw(target, state, Quad(4, 0, 8, 1, false, 0xFF00FF00, 0.2f));
    std::vector<RasterVertex> line = {V(0, 0, 0xFF000000, 0.5f), V(7, 0, 0xFFFF0000, 0.5f)};
    // Pixels 0 to 3 pass at z 0.5 against the cleared depth. Pixels 4 to 7 lie behind the quad at
    // z 0.2 and fail less-or-equal, so four pixels are written.
    EXPECT_EQ(DrawLineStrip(state, target.Color(), target.Depth(), line.data(), 1), 4u);
    EXPECT_EQ(target.At(0, 0), 0x000000u);
    // Colour runs from black at x 0 to red at x 7. At x 2, red is 255 * 2 / 7 = 72.9, which rounds
    // to 73.
    EXPECT_EQ(target.At(2, 0), uint32_t(std::lround(255.0 * 2 / 7)) << 16);
    EXPECT_EQ(target.At(5, 0), 0x00FF00u);
    // With vertex fog at 0 the line takes the fog colour.
    Target fogged(8, 1);
    // As the Fog tests show, with table fog off the factor comes from specular alpha. Zeroing it
    // gives factor 0, which means the full fog colour.
    state.fogEnable = 1, state.fogColor = 0xFF0000FF;
    for (RasterVertex& v : line) v.specular = 0x00000000;
    // A new target is used because the first one's depth of 0.2 at x 4 to 7 would hide most of the
    // line.
    DrawLineStrip(state, fogged.Color(), fogged.Depth(), line.data(), 1);
    EXPECT_EQ(fogged.At(3, 0), 0x0000FFu);
}

}  // namespace
}  // namespace d3d9standin
