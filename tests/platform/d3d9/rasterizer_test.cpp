// The software device's pixel pipeline, driven directly through
// rasterizer.h on small planes.
#include "rasterizer.h"
#include "fixed_point.h"
#include "pixel_pipeline.h"
#include "texture_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// A colour and a depth plane of one size, cleared on creation.
class Target {
public:
    // Pitch equals width for both planes, so a pixel's word is at y * width + x. Depth clears to
    // 0xFFFFFF, the farthest 24-bit value, so a first draw passes less-or-equal.
    Target(int width, int height, uint32_t clearColor = 0, uint32_t clearDepth = 0xFFFFFF)
        : m_colorWords(size_t(width) * height, clearColor), m_depthWords(size_t(width) * height, clearDepth)
    {
        // The planes point into the member vectors. A copied Target would still address the
        // original's words, so every test uses its Target in place.
        m_color = PixelPlane{m_colorWords.data(), width, height, width};
        m_depth = PixelPlane{m_depthWords.data(), width, height, width};
    }
    PixelPlane& Color() { return m_color; }
    PixelPlane& Depth() { return m_depth; }
    // m_color.width serves as the row pitch, which holds only because both planes were built with
    // pitch equal to width.
    uint32_t At(int x, int y) const { return m_colorWords[size_t(y) * m_color.width + x]; }
    // Only the low 24 bits are compared, so whatever the pipeline keeps in the top byte of a depth
    // word does not affect DepthAt.
    uint32_t DepthAt(int x, int y) const { return m_depthWords[size_t(y) * m_color.width + x] & 0xFFFFFFu; }
    int Width() const { return m_color.width; }
    int Height() const { return m_color.height; }

    // One character per pixel, rows separated by '\n': '.' for `background`,
    // '#' for anything else.
    std::string Coverage(uint32_t background = 0) const
    {
        std::string art;
        for (int y = 0; y < Height(); ++y) {
            // Any bit difference from `background`, including the top byte, marks a pixel as
            // covered.
            for (int x = 0; x < Width(); ++x) art += At(x, y) == background ? '.' : '#';
            art += '\n';
        }
        return art;
    }
    // How often each pixel was drawn by draws that add 0x010101 each time:
    // the digit of the blue channel, or '+' above 9.
    std::string CountArt() const
    {
        std::string art;
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) {
                // Counting draws add 1 to each channel per hit, so the blue byte is the hit count.
                // Ten or more hits print as '+', so the art stays one character per pixel.
                const uint32_t n = At(x, y) & 255;
                art += n > 9 ? '+' : char('0' + n);
            }
            art += '\n';
        }
        return art;
    }

private:
    std::vector<uint32_t> m_colorWords, m_depthWords;
    PixelPlane m_color, m_depth;
};

// Every row, the last included, ends in '\n'. This matches Coverage and CountArt, which end each
// row the same way.
std::string Art(std::initializer_list<const char*> rows)
{
    std::string art;
    for (const char* row : rows) art += std::string(row) + '\n';
    return art;
}

// The defaults give a white, opaque vertex at depth 0.5 with rhw 1. Specular is black with alpha
// 255, which the Fog tests show means no vertex fog.
RasterVertex V(float x, float y, uint32_t diffuse = 0xFFFFFFFF, float z = 0.5f, float rhw = 1.0f, float u = 0.0f,
               float v = 0.0f, uint32_t specular = 0xFF000000)
{
    return RasterVertex{x, y, z, rhw, diffuse, specular, u, v};
}

// The states the product's device runs with: stage 0 multiplies texture and
// diffuse colour and alpha, bilinear wrap sampling, no culling, depth test
// less-or-equal with writing, no blending, no fog.
RasterState ProductState(const Target& target)
{
    // Fields not assigned keep RasterState's defaults. These provide the less-or-equal depth test
    // with writing, no blending, no fog and wrap addressing.
    RasterState s;
    s.viewportWidth = target.Width();
    s.viewportHeight = target.Height();
    s.cullMode = D3DCULL_NONE;
    // At stage 0, CURRENT reads the diffuse colour. The TextureStage cases show diffuse (200, 100,
    // 50) modulated by texel (255, 128, 0) giving (200, 50, 0).
    s.colorOp = D3DTOP_MODULATE, s.colorArg1 = D3DTA_CURRENT, s.colorArg2 = D3DTA_TEXTURE;
    s.alphaOp = D3DTOP_MODULATE, s.alphaArg1 = D3DTA_DIFFUSE, s.alphaArg2 = D3DTA_TEXTURE;
    s.magFilter = D3DTEXF_LINEAR, s.minFilter = D3DTEXF_LINEAR, s.mipFilter = D3DTEXF_NONE;
    return s;
}

// Additive counting: every draw adds its diffuse colour 0x010101.
RasterState CountingState(const Target& target)
{
    // Starts from the product state, so the stage still modulates diffuse by an absent texture,
    // which passes diffuse through unchanged.
    RasterState s = ProductState(target);
    // Without depth, a second hit on a pixel is never rejected, so overlaps show up as counts of 2
    // or more.
    s.zEnable = D3DZB_FALSE;
    s.alphaBlendEnable = 1;
    // ONE + ONE adds the source to the destination unscaled: 0x010101 per hit.
    s.blendOp = D3DBLENDOP_ADD, s.srcBlend = D3DBLEND_ONE, s.destBlend = D3DBLEND_ONE;
    return s;
}
// Alpha 0xFF with 1 in each colour channel, so one hit adds exactly one to every channel of the
// pixel.
constexpr uint32_t kCountColor = 0xFF010101;

// Two triangles covering the rectangle, split along one diagonal or the other.
std::vector<RasterVertex> Quad(float x0, float y0, float x1, float y1, bool otherDiagonal,
                               uint32_t diffuse = kCountColor, float z = 0.5f, float rhw = 1.0f)
{
    // Corners are a top-left, b top-right, c bottom-right and d bottom-left, with u and v running
    // 0 to 1.
    RasterVertex a = V(x0, y0, diffuse, z, rhw, 0, 0), b = V(x1, y0, diffuse, z, rhw, 1, 0);
    RasterVertex c = V(x1, y1, diffuse, z, rhw, 1, 1), d = V(x0, y1, diffuse, z, rhw, 0, 1);
    // This split shares the b-d diagonal, so the two splits exercise opposite diagonals for the
    // fill rule.
    if (otherDiagonal) return {a, b, d, b, c, d};
    return {a, b, c, a, c, d};
}

uint64_t Draw(Target& target, const RasterState& state, const std::vector<RasterVertex>& vertices)
{
    // Returns the rasterizer's count of written pixels. Vertices beyond a whole triangle are
    // dropped by the division.
    return DrawTriangleList(state, target.Color(), target.Depth(), vertices.data(), int(vertices.size() / 3));
}

// --- Coverage and the fill rule ---------------------------------------------

TEST(TriangleCoverage, HalfOpenTriangleFollowsTopLeftRule)
{
    // The triangle has a top edge along y = 0, a left edge along x = 0 and a hypotenuse x + y = 8.
    Target target(8, 8);
    // The expected rows sample each pixel at its integer coordinate. Row 0 keeps all eight pixels
    // because (7, 0) has x + y = 7 < 8. Row 1 drops (7, 1) because it lies exactly on the
    // hypotenuse.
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
        const char* name;
        // want is the bias TopLeftBias should return for an edge vector (dx, dy). Top and left
        // edges get 0; bottom and right edges get -1.
        int64_t dx, dy, want;
    } cases[] = {
        {"top: horizontal, going right", 16, 0, 0},
        {"bottom: horizontal, going left", -16, 0, -1},
        {"left: going up", 5, -16, 0},
        {"left: vertical, going up", 0, -16, 0},
        {"right: going down", -5, 16, -1},
        {"right: vertical, going down", 0, 16, -1},
    };
    // With y down and clockwise winding, a top edge heads right (dy = 0, dx > 0). Left edges head
    // up (dy < 0), while right edges head down and bottom edges head left.
    for (const Case& c : cases) EXPECT_EQ(TopLeftBias(c.dx, c.dy), c.want) << c.name;
    // 1.03125 * 16 = 16.5, so SnapToFixed works in sixteenths of a pixel and takes the half-way
    // value up to 17.
    EXPECT_EQ(SnapToFixed(1.03125f), 17);  // 1 + 1/32 rounds to 1 + 1/16
    // -0.5 is exactly -8 sixteenths, so negative positions keep their sign without a rounding
    // step.
    EXPECT_EQ(SnapToFixed(-0.5f), -8);
}

struct QuadCase {
    const char* name;
    float x0, y0, x1, y1;
    const char* rows;  // expected count art, rows of 8 concatenated
};

// Both triangles of each quad share one diagonal. A pixel on that diagonal must be taken by
// exactly one triangle, so any 0 or 2 in the art marks a fill-rule error.
TEST(TriangleCoverage, QuadSplitEitherWayCoversEachPixelOnce)
{
    // With integer sample points, a half-open span [x0, x1) covers pixels ceil(x0) up to below x1.
    // For example, 0.3 to 7.9 covers x 1 to 7, and 1.7 to 3.2 covers y 2 and 3.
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
        for (bool otherDiagonal : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (otherDiagonal ? ", other diagonal" : ""));
            Target target(8, 8);
            Draw(target, CountingState(target), Quad(c.x0, c.y0, c.x1, c.y1, otherDiagonal));
            std::string want;
            // Rebuilds the expected art row by row from the concatenated string.
            for (int row = 0; row < 8; ++row) want += std::string(c.rows + 8 * row, 8) + '\n';
            EXPECT_EQ(target.CountArt(), want);
        }
    }
}

// Every radial edge is shared by two neighbouring triangles. The off-grid centre makes edges pass
// at odd slopes near pixel centres, so a gap would show as 0 and an overlap as 2.
TEST(TriangleCoverage, FanAroundSharedVertexHasNoGapsOrOverlaps)
{
    // Six triangles around an off-grid centre tile the 8x8 plane.
    Target target(8, 8);
    const float cx = 3.3f, cy = 4.6f;
    // The ring spans -1 to 9 on both axes, which encloses every sample point 0 to 7 of the 8x8
    // plane.
    const float ring[][2] = {{-1, -1}, {4, -1}, {9, -1}, {9, 9}, {2, 9}, {-1, 9}};
    std::vector<RasterVertex> vertices;
    for (int i = 0; i < 6; ++i) {
        const float* p = ring[i];
        // The modulo closes the ring: the sixth triangle joins (-1, 9) back to (-1, -1).
        const float* q = ring[(i + 1) % 6];
        // The centre is the first vertex of each triangle, so all six triangles share it.
        vertices.push_back(V(cx, cy, kCountColor));
        vertices.push_back(V(p[0], p[1], kCountColor));
        vertices.push_back(V(q[0], q[1], kCountColor));
    }
    Draw(target, CountingState(target), vertices);
    EXPECT_EQ(target.CountArt(),
              Art({"11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111"}));
}

// Coordinates in the hundreds of thousands and millions lie past the guard band the test name
// refers to. Both splits must still hit each of the 64 pixels once.
TEST(TriangleCoverage, HugeQuadBeyondGuardBandCoversEachPixelOnce)
{
    for (bool otherDiagonal : {false, true}) {
        Target target(8, 8);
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
    // The edge y = 4.5 runs between the two lower corners, with the apex far above. Sample rows 0
    // to 4 lie above it and rows 5 to 7 below, which the expected art shows.
    Draw(target, CountingState(target),
         {V(-3e38f, 4.5f, kCountColor), V(3e38f, 4.5f, kCountColor), V(0.0f, -3e38f, kCountColor)});
    EXPECT_EQ(target.CountArt(),
              Art({"11111111", "11111111", "11111111", "11111111", "11111111", "00000000", "00000000", "00000000"}));
}

TEST(TriangleCoverage, HugeQuadIsCutAndFannedWithoutSeams)
{
    for (bool otherDiagonal : {false, true}) {
        Target target(8, 8);
        // Corners near the float limit must still produce exactly one hit per pixel for either
        // diagonal.
        Draw(target, CountingState(target), Quad(-3e38f, -3e38f, 3e38f, 3e38f, otherDiagonal));
        EXPECT_EQ(target.CountArt(), Art({"11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                                          "11111111", "11111111"}));
    }
}

TEST(TriangleCoverage, CullModesDropOneWinding)
{
    // On screen (y down) a, b, c runs clockwise.
    const std::vector<RasterVertex> clockwise = {V(0, 0), V(8, 0), V(0, 8)};
    // The same three corners with the last two swapped, which reverses the winding.
    const std::vector<RasterVertex> counterClockwise = {V(0, 0), V(0, 8), V(8, 0)};
    struct Case {
        uint32_t cullMode;
        // The expectation under each cull mode for each winding. D3DCULL_CW drops the clockwise
        // triangle and D3DCULL_CCW drops the counter-clockwise one.
        bool drawsClockwise, drawsCounterClockwise;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cullMode);
        Target target(8, 8);
        RasterState state = ProductState(target);
        state.cullMode = c.cullMode;
        // Draw returns the written-pixel count, so a value above 0 means the triangle survived
        // culling.
        EXPECT_EQ(Draw(target, state, clockwise) > 0, c.drawsClockwise);
        // The second draw hits the same pixels at the same depth 0.5. That passes less-or-equal,
        // so the first draw's depth writes cannot hide it.
        EXPECT_EQ(Draw(target, state, counterClockwise) > 0, c.drawsCounterClockwise);
    }
}

TEST(TriangleCoverage, ViewportAndPlaneClipTheWrites)
{
    Target target(8, 8);
    RasterState state = CountingState(target);
    // The viewport runs 40 rows from y 3, far past the 8-row plane, so the plane must clip it as
    // well.
    state.viewportX = 2, state.viewportY = 3, state.viewportWidth = 4, state.viewportHeight = 40;
    const uint64_t written = Draw(target, state, Quad(-5, -5, 20, 20, false));
    // Columns 2 to 5 (4 wide) by rows 3 to 7 (5 tall, cut by the plane) give 20 pixels.
    EXPECT_EQ(written, 4u * 5u);
    EXPECT_EQ(target.CountArt(),
              Art({"00000000", "00000000", "00000000", "00111100", "00111100", "00111100", "00111100", "00111100"}));
}

TEST(TriangleCoverage, DegenerateAndNonFiniteTrianglesDrawNothing)
{
    Target target(8, 8);
    const float nan = std::nanf("");
    // Three triangles with three distinct faults: zero area, a NaN coordinate and an infinite
    // coordinate.
    const std::vector<RasterVertex> vertices = {V(1, 1),   V(5, 5),        V(3, 3),   // collinear
                                                V(nan, 0), V(8, 0),        V(0, 8),   // NaN position
                                                V(0, 0),   V(INFINITY, 0), V(0, 8)};  // infinite position
    // ProductState writes depth, yet none of the three triangles may write a single pixel.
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
    // Pitch 20 and 12 rows exceed the plane's 12 x 10 size, so words past the width and below the
    // height exist to catch stray writes.
    std::vector<uint32_t> colorWords(size_t(kPitch) * kRows, 0), depthWords(size_t(kPitch) * kRows, 0xFFFFFF);
    PixelPlane color{colorWords.data(), 12, 10, kPitch}, depth{depthWords.data(), 12, 10, kPitch};
    RasterState state;
    state.viewportX = 2, state.viewportY = 1, state.viewportWidth = 8, state.viewportHeight = 7;
    // ALWAYS lets every covered pixel pass and write depth, so the depth plane is checked for
    // stray writes as well as the colour plane.
    state.cullMode = D3DCULL_NONE, state.zFunc = D3DCMP_ALWAYS;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential step from a fixed seed, so every run draws the same geometry. The
        // shift keeps the upper 24 bits, whose cycles are longer than the low bits'.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Values that sit on sample boundaries, beyond any guard band, or are not finite.
    const float specials[] = {0.0f, -0.5f, 7.5f, 3e38f, -3e38f, 65536.0f, -40000.0f, INFINITY, std::nanf("")};
    auto coordinate = [&]() -> float {
        // Kind 0 (one in eight) picks a special value. Kinds 1 to 3 give multiples of 1000 in
        // [-100000, 99000]. Kinds 4 to 7 give hundredths in [-10, 29.99].
        const uint32_t kind = next() % 8;
        if (kind == 0) return specials[next() % 9];
        if (kind < 4) return float(int(next() % 200) - 100) * 1000.0f;
        return float(int(next() % 4000) - 1000) / 100.0f;
    };
    std::vector<RasterVertex> vertices;
    for (int i = 0; i < 3000; ++i) {
        // Depth comes from {-0.5, 0.5, 1.5}, so out-of-range z is exercised too. rhw is a random
        // coordinate one time in four and otherwise 0.5.
        vertices.push_back(V(coordinate(), coordinate(), 0xFF000000u | next(), float(next() % 3) - 0.5f,
                             next() % 4 == 0 ? coordinate() : 0.5f, coordinate(), coordinate(), next()));
    }
    // The 3000 vertices form exactly 1000 triangles.
    DrawTriangleList(state, color, depth, vertices.data(), 1000);
    // The same vertices form one strip of 2999 segments.
    DrawLineStrip(state, color, depth, vertices.data(), 2999);
    int touchedInside = 0;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kPitch; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 8;
            // Indexing uses the pitch, so words in columns 12 to 19 are checked even though they
            // lie outside the plane.
            const size_t i = size_t(y) * kPitch + x;
            if (inside) {
                touchedInside += colorWords[i] != 0 ? 1 : 0;
            } else {
                EXPECT_EQ(colorWords[i], 0u) << x << "," << y;
                EXPECT_EQ(depthWords[i], 0xFFFFFFu) << x << "," << y;
            }
        }
    }
    // The viewport has 8 * 7 = 56 pixels. Requiring more than 40 touched shows the random draws
    // were not simply all rejected.
    EXPECT_GT(touchedInside, 40);
}

// --- Interpolation and texture stage 0 --------------------------------------

// A texture in A8R8G8B8 held by the test.
struct TestTexture {
    std::vector<std::vector<uint8_t>> levelBytes;
    std::vector<TextureLevelView> levels;
    TextureView view;

    TestTexture(D3DFORMAT format, int width, int height, int bytesPerPixel, int levelCount = 1)
    {
        for (int i = 0; i < levelCount; ++i) {
            // Each level halves both sides with a floor of 1. For example, 32x32 with three levels
            // gives 32, 16 and 8.
            const int w = std::max(width >> i, 1), h = std::max(height >> i, 1);
            levelBytes.emplace_back(size_t(w) * h * bytesPerPixel, 0);
            // The pitch is tight, width times bytes per texel. The inner buffer's address survives
            // later growth of levelBytes because std::vector moves its elements when it
            // reallocates.
            levels.push_back(TextureLevelView{levelBytes.back().data(), w, h, w * bytesPerPixel});
        }
        // levels.data() is taken after the loop, once the vector has stopped growing.
        view = TextureView{format, levelCount, levels.data()};
    }
    void Set32(int level, int x, int y, uint32_t value)
    {
        // The offset assumes four bytes per texel regardless of bytesPerPixel.
        uint8_t* p = levelBytes[level].data() + size_t(y) * levels[level].pitchBytes + 4 * size_t(x);
        // Stores the least significant byte first. For A8R8G8B8 that puts blue at byte 0 and alpha
        // at byte 3.
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
    }
    void Fill32(int level, uint32_t value)
    {
        for (int y = 0; y < levels[level].height; ++y)
            for (int x = 0; x < levels[level].width; ++x) Set32(level, x, y, value);
    }
};

TEST(Interpolation, UntexturedDrawShowsDiffuseColor)
{
    Target target(8, 8);
    RasterState state = ProductState(target);  // stage 0 reads the texture, none is bound
    Draw(target, state, Quad(0, 0, 8, 8, false, 0x80336699));
    // The stored word has a zero top byte, so the colour plane keeps R, G and B but not the
    // diffuse alpha 0x80. Modulating by the missing texture leaves diffuse unchanged.
    EXPECT_EQ(target.At(3, 3), 0x00336699u);
}

TEST(Interpolation, GouraudBlendsAndFlatTakesFirstVertex)
{
    // A horizontal ramp from black at x = 0 to red at x = 8.
    const std::vector<RasterVertex> ramp = {V(0, 0, 0xFF000000), V(8, 0, 0xFFFF0000), V(8, 8, 0xFFFF0000),
                                            V(0, 0, 0xFF000000), V(8, 8, 0xFFFF0000), V(0, 8, 0xFF000000)};
    Target gouraud(8, 8);
    Draw(gouraud, ProductState(gouraud), ramp);
    for (int x = 0; x < 8; ++x) {
        // With integer sample points, pixel x sits at fraction x / 8 of the ramp. For example, x 3
        // gives 255 * 3 / 8 = 95.6, which rounds to 96.
        const uint32_t want = uint32_t(std::lround(255.0 * x / 8.0)) << 16;
        EXPECT_EQ(gouraud.At(x, 4), want) << "x " << x;
    }
    Target flat(8, 8);
    RasterState state = ProductState(flat);
    state.shadeMode = D3DSHADE_FLAT;
    Draw(flat, state, ramp);
    // (7, 1) lies in the first triangle (0,0)-(8,0)-(8,8), whose first vertex is black. Gouraud
    // shading would give it about 223 red.
    EXPECT_EQ(flat.At(7, 1), 0u);  // first vertex of the first triangle: black
}

TEST(Interpolation, TextureCoordinatesArePerspectiveCorrect)
{
    // An 8x1 texture whose texel i has red 30 * i, sampled by point on a quad
    // whose right side is four times as far (rhw 1 to 0.25).
    TestTexture texture(D3DFMT_A8R8G8B8, 8, 1, 4);
    // Red 30 * i makes the sampled texel index readable from the red byte alone.
    for (int i = 0; i < 8; ++i) texture.Set32(0, i, 0, 0xFF000000u | (uint32_t(30 * i) << 16));
    Target target(16, 4);
    RasterState state = ProductState(target);
    state.texture = &texture.view;
    state.magFilter = state.minFilter = D3DTEXF_POINT;
    state.addressU = state.addressV = D3DTADDRESS_CLAMP;
    // q0 and q1 are the rhw values at the left and right edges.
    const float x0 = 0, x1 = 16, q0 = 1.0f, q1 = 0.25f;
    const RasterVertex a = V(x0, 0, 0xFFFFFFFF, 0.5f, q0, 0, 0.5f), b = V(x1, 0, 0xFFFFFFFF, 0.5f, q1, 1, 0.5f);
    const RasterVertex c = V(x1, 4, 0xFFFFFFFF, 0.5f, q1, 1, 0.5f), d = V(x0, 4, 0xFFFFFFFF, 0.5f, q0, 0, 0.5f);
    Draw(target, state, {a, b, c, a, c, d});
    int differsFromAffine = 0;
    for (int x = 0; x < 16; ++x) {
        // s is the pixel's fraction of the way across the screen.
        const double s = (x - x0) / (x1 - x0);
        // Perspective-correct u with u0 = 0 and u1 = 1. At x 8, s = 0.5 gives u = 0.125 / 0.625 =
        // 0.2, which is texel 1.6 and so red 30. Affine interpolation would give texel 4.
        const double u = (s * 1.0 * q1) / ((1 - s) * q0 + s * q1);
        const double texel = u * 8;
        // A coordinate within 0.001 of a texel border could land on either texel, so it is not
        // checked.
        if (std::fabs(texel - std::round(texel)) < 1e-3) continue;  // on a texel border
        const uint32_t want = uint32_t(30 * int(std::floor(texel))) << 16;
        EXPECT_EQ(target.At(x, 2), want) << "x " << x;
        // Counts pixels where the perspective and affine texels differ, proving the test can tell
        // the two apart.
        differsFromAffine += int(std::floor(texel)) != int(std::floor(s * 8)) ? 1 : 0;
    }
    EXPECT_GT(differsFromAffine, 3);
}

TEST(Interpolation, ProjectedQuadLooksTheSameSplitEitherWay)
{
    // A floor seen in perspective (screen position = projection of a plane):
    // with perspective-correct interpolation both diagonal splits give the
    // same image; affine interpolation would bend the texture along the cut.
    TestTexture texture(D3DFMT_A8R8G8B8, 8, 8, 4);
    for (int y = 0; y < 8; ++y) {
        // Shifts of 21 and 13 put 32 * x in red and 32 * y in green, so each texel has its own
        // colour.
        for (int x = 0; x < 8; ++x) texture.Set32(0, x, y, 0xFF000000u | uint32_t(x) << 21 | uint32_t(y) << 13);
    }
    auto project = [](float x, float w, float u, float v) {
        // Projects floor point (x, w): screen x = 16 + 40x / w and y = 2 + 60 / w, with rhw = 1 /
        // w. The far edge (w 8) lands on y 9.5 and the near edge (w 2) on y 32.
        return V(16 + x * 40 / w, 2 + 60 / w, 0xFFFFFFFF, 0.5f, 1.0f / w, u, v);
    };
    const RasterVertex farLeft = project(-8, 8, 0, 0), farRight = project(8, 8, 1, 0);
    const RasterVertex nearLeft = project(-8, 2, 0, 1), nearRight = project(8, 2, 1, 1);
    Target a(32, 32), b(32, 32);
    RasterState state = ProductState(a);
    state.texture = &texture.view;
    state.addressU = state.addressV = D3DTADDRESS_CLAMP;
    // First split along the far-left to near-right diagonal.
    Draw(a, state, {farLeft, farRight, nearRight, farLeft, nearRight, nearLeft});
    // Second split along the far-right to near-left diagonal.
    Draw(b, state, {farLeft, farRight, nearLeft, farRight, nearRight, nearLeft});
    int compared = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // A zero word is either uncovered or shows black texels near (0, 0). Such pixels are
            // skipped in both images, which also avoids edge pixels covered in only one split.
            if (a.At(x, y) == 0 || b.At(x, y) == 0) continue;  // outside, or on a differing edge
            ++compared;
            for (int shift : {16, 8}) {
                const int have = int(a.At(x, y) >> shift & 255), want = int(b.At(x, y) >> shift & 255);
                // A tolerance of 2 per channel allows bilinear rounding to differ slightly between
                // the two splits' interpolants.
                EXPECT_NEAR(have, want, 2) << "pixel " << x << "," << y << ", shift " << shift;
            }
        }
    }
    EXPECT_GT(compared, 300);
}

TEST(Interpolation, DepthIsLinearInScreenSpace)
{
    Target target(16, 2);
    RasterState state = ProductState(target);
    state.zFunc = D3DCMP_ALWAYS;
    const RasterVertex a = V(0, 0, 0xFFFFFFFF, 0.0f, 1.0f), b = V(16, 0, 0xFFFFFFFF, 1.0f, 0.1f);
    const RasterVertex c = V(16, 2, 0xFFFFFFFF, 1.0f, 0.1f), d = V(0, 2, 0xFFFFFFFF, 0.0f, 1.0f);
    Draw(target, state, {a, b, c, a, c, d});
    for (int x = 0; x < 16; ++x) {
        // Pixel x sits at fraction x / 16, scaled to the 24-bit range. For example, x 8 gives
        // 8388607.5.
        const double want = x / 16.0 * 16777215.0;
        // A tolerance of 16 allows for rounding to 24 bits.
        EXPECT_NEAR(double(target.DepthAt(x, 1)), want, 16.0) << "x " << x;
    }
}

TEST(TextureStage, OperationsAndArguments)
{
    // Fixed inputs handed straight to CombineStage, so the combiner is checked without
    // rasterizing.
    const Rgba diffuse{200, 100, 50, 128}, specular{10, 20, 30, 255}, texel{255, 128, 0, 64};
    struct Case {
        const char* name;
        uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        // Worked examples: add gives 255 + 200 clamped to 255, then 128 + 100 = 228 and 0 + 50 =
        // 50, with alpha 64 + 128 = 192. Complement gives 255 - 255 = 0, 255 - 128 = 127 and 255 -
        // 0 = 255.
        Rgba want;
    } cases[] = {
        {"product: modulate current by texture",
         D3DTOP_MODULATE,
         D3DTA_CURRENT,
         D3DTA_TEXTURE,
         D3DTOP_MODULATE,
         D3DTA_DIFFUSE,
         D3DTA_TEXTURE,
         {200, 50, 0, 32}},
        {"select texture",
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         {255, 128, 0, 64}},
        {"select diffuse as arg 2",
         D3DTOP_SELECTARG2,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG2,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         {200, 100, 50, 128}},
        {"disable passes diffuse",
         D3DTOP_DISABLE,
         D3DTA_TEXTURE,
         D3DTA_TEXTURE,
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE,
         D3DTA_TEXTURE,
         {200, 100, 50, 128}},
        {"add saturates",
         D3DTOP_ADD,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         D3DTOP_ADD,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         {255, 228, 50, 192}},
        {"complement and alpha replicate",
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE | D3DTA_COMPLEMENT,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1,
         D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE,
         D3DTA_DIFFUSE,
         {0, 127, 255, 128}},
        {"specular argument",
         D3DTOP_SELECTARG1,
         D3DTA_SPECULAR,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1,
         D3DTA_DIFFUSE,
         D3DTA_DIFFUSE,
         {10, 20, 30, 128}},
    };
    // The sampler needs a view to build on. The texel value itself comes from the `texel`
    // argument.
    TestTexture texture(D3DFMT_A8R8G8B8, 1, 1, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterState state;
        state.colorOp = c.colorOp, state.colorArg1 = c.colorArg1, state.colorArg2 = c.colorArg2;
        state.alphaOp = c.alphaOp, state.alphaArg1 = c.alphaArg1, state.alphaArg2 = c.alphaArg2;
        state.texture = &texture.view;
        const TextureSampler sampler(state.texture, state);
        // The pipeline is built from the state and sampler just constructed. CombineStage is then
        // asked about the stage settings alone.
        const PixelPipeline pipeline(state, sampler);
        const Rgba have = pipeline.CombineStage(diffuse, specular, texel);
        EXPECT_EQ(have.r, c.want.r);
        EXPECT_EQ(have.g, c.want.g);
        // In the "disable" case alpha is 128, the diffuse alpha, even though alphaOp selects the
        // texture's 64. Disabling the colour op also disables the alpha op.
        EXPECT_EQ(have.b, c.want.b);
        EXPECT_EQ(have.a, c.want.a);
    }
}

TEST(TextureStage, DrawnPixelMatchesTheGenericCombiner)
{
    // The draw path reduces common stage settings once per draw; the pixel it
    // writes must equal what the generic combiner makes of the same inputs.
    const uint32_t kTexel = 0x40FF8020, kDiffuse = 0xC0336699;
    TestTexture texture(D3DFMT_A8R8G8B8, 2, 2, 4);
    texture.Fill32(0, kTexel);
    // 5 ops times 4 times 4 argument pairs, with and without a texture, make 160 combinations.
    const uint32_t ops[] = {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_ADD};
    const uint32_t args[] = {D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TEXTURE | D3DTA_COMPLEMENT};
    for (bool bound : {true, false}) {
        for (uint32_t op : ops) {
            for (uint32_t arg1 : args) {
                for (uint32_t arg2 : args) {
                    SCOPED_TRACE(testing::Message() << "op " << op << ", args " << arg1 << ", " << arg2
                                                    << (bound ? ", texture" : ", no texture"));
                    Target target(2, 2);
                    RasterState state = ProductState(target);
                    state.texture = bound ? &texture.view : nullptr;
                    state.colorOp = op, state.colorArg1 = arg1, state.colorArg2 = arg2;
                    // Alpha uses the colour arguments swapped, so colour and alpha exercise
                    // different pairings in the same draw.
                    state.alphaOp = op, state.alphaArg1 = arg2, state.alphaArg2 = arg1;
                    // The colour plane drops alpha, so the alpha is checked through the alpha
                    // test. A pixel gets through only if its alpha equals alphaRef.
                    state.alphaTestEnable = 1, state.alphaFunc = D3DCMP_EQUAL;
                    const TextureSampler sampler(state.texture, state);
                    const PixelPipeline pipeline(state, sampler);
                    const Rgba white{255, 255, 255, 255};
                    const Rgba want =
                        pipeline.CombineStage(UnpackColor(kDiffuse), Rgba{}, bound ? UnpackColor(kTexel) : white);
                    // The alpha test lets the pixel through only with the expected alpha.
                    state.alphaRef = uint32_t(want.a);
                    // All 4 pixels of the 2x2 quad must pass, which holds only if the drawn alpha
                    // equals the combiner's alpha.
                    EXPECT_EQ(Draw(target, state, Quad(0, 0, 2, 2, false, kDiffuse)), 4u);
                    EXPECT_EQ(target.At(1, 1), (uint32_t(want.r) << 16) | (uint32_t(want.g) << 8) | uint32_t(want.b));
                }
            }
        }
    }
}

TEST(TextureStage, ModulatesBilinearTextureByDiffuse)
{
    TestTexture texture(D3DFMT_A8R8G8B8, 4, 4, 4);
    // A uniform texture makes the bilinear filter's weights irrelevant, leaving only the
    // modulation.
    texture.Fill32(0, 0xFF804020);
    Target target(8, 8);
    RasterState state = ProductState(target);
    state.texture = &texture.view;
    Draw(target, state, Quad(0, 0, 8, 8, false, 0xFF808080));
    // Each channel is multiplied by 128 / 255. For example, 0x80 gives 128 * 128 / 255 = 64.25,
    // giving 64, and 0x20 gives 16.06, giving 16. The result is 0x402010.
    EXPECT_EQ(target.At(5, 2), 0x00402010u);
}

TEST(TextureStage, SpecularAddSaturates)
{
    Target target(4, 4);
    RasterState state = ProductState(target);
    state.specularEnable = 1;
    std::vector<RasterVertex> quad = Quad(0, 0, 4, 4, false, 0xFFF01008);
    // The specular colour is added after the stage because specularEnable is set.
    for (RasterVertex& v : quad) v.specular = 0xFF204080;
    Draw(target, state, quad);
    // 0xF0 + 0x20 saturates at 0xFF, 0x10 + 0x40 = 0x50 and 0x08 + 0x80 = 0x88.
    EXPECT_EQ(target.At(1, 1), 0x00FF5088u);
}

TEST(TextureStage, MipLevelFollowsScreenFootprint)
{
    // 32x32 red, 16x16 green, 8x8 blue: mapped onto 8x8 pixels, four texels
    // fall on a pixel, which selects level 2.
    TestTexture texture(D3DFMT_A8R8G8B8, 32, 32, 4, 3);
    texture.Fill32(0, 0xFFFF0000);
    texture.Fill32(1, 0xFF00FF00);
    texture.Fill32(2, 0xFF0000FF);
    struct Case {
        uint32_t mipFilter;
        float size;
        uint32_t want;
    } cases[] = {{D3DTEXF_NONE, 8, 0xFF0000},
                 {D3DTEXF_POINT, 8, 0x0000FF},
                 {D3DTEXF_POINT, 16, 0x00FF00},
                 {D3DTEXF_LINEAR, 32, 0xFF0000},
                 {D3DTEXF_LINEAR, 2, 0x0000FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mip filter " << c.mipFilter << ", size " << c.size);
        Target target(32, 32);
        RasterState state = ProductState(target);
        state.texture = &texture.view;
        state.mipFilter = c.mipFilter;
        // Only pixel (0, 0) is read, which every quad size covers.
        Draw(target, state, Quad(0, 0, c.size, c.size, false, 0xFFFFFFFF));
        EXPECT_EQ(target.At(0, 0), c.want);
    }
}

// --- Blending ---------------------------------------------------------------

TEST(Blending, OperationsAndFactors)
{
    // Source (200, 100, 0) with alpha 128 over destination (100, 100, 100).
    struct Case {
        // Blend operation, source factor, destination factor and expected RGB of pixel (2, 2).
        uint32_t op, src, dest, want;
    } cases[] = {
        {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, 0xDEA164},           // additive cells
        {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x163D64},  // subtractive cells
        {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x966432},      // plain translucent cells
        {D3DBLENDOP_SUBTRACT, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0x963200},
        {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0x000064},
        {D3DBLENDOP_MIN, D3DBLEND_ZERO, D3DBLEND_ZERO, 0x646400},
        {D3DBLENDOP_MAX, D3DBLEND_ZERO, D3DBLEND_ZERO, 0xC86464},
        {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x4E2700},
        {D3DBLENDOP_ADD, D3DBLEND_INVDESTCOLOR, D3DBLEND_DESTALPHA, 0xDEA164},
        {D3DBLENDOP_ADD, D3DBLEND_SRCALPHASAT, D3DBLEND_INVDESTALPHA, 0x000000},
        {D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, 0xFF8B64},
        {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC864},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << ", src " << c.src << ", dest " << c.dest);
        // The destination is 100 in each colour channel with alpha byte 0.
        Target target(4, 4, 0x00646464);
        RasterState state = ProductState(target);
        state.alphaBlendEnable = 1;
        state.blendOp = c.op, state.srcBlend = c.src, state.destBlend = c.dest;
        // Source alpha 0x80 with colour (200, 100, 0). No texture is bound, so modulation leaves
        // diffuse as it is.
        Draw(target, state, Quad(0, 0, 4, 4, false, 0x80C86400));
        EXPECT_EQ(target.At(2, 2), c.want);
    }
}

// --- Fog --------------------------------------------------------------------

TEST(Fog, TableAndVertexFogFactors)
{
    // White geometry, blue fog; w = 1 / rhw is the eye distance.
    struct Case {
        const char* name;
        uint32_t tableMode;
        float w;
        // Vertex fog factor, carried in specular alpha. It applies only when the table mode is
        // NONE.
        uint32_t specularAlpha;
        uint32_t want;
    } cases[] = {
        {"linear at start: no fog", D3DFOG_LINEAR, 10.0f, 255, 0xFFFFFF},
        {"linear at end: all fog", D3DFOG_LINEAR, 20.0f, 255, 0x0000FF},
        {"linear halfway", D3DFOG_LINEAR, 15.0f, 255, 0x8080FF},
        {"linear nearer than start", D3DFOG_LINEAR, 2.0f, 255, 0xFFFFFF},
        {"linear beyond end", D3DFOG_LINEAR, 400.0f, 255, 0x0000FF},
        {"exp: exp(-density w)", D3DFOG_EXP, 10.0f, 255, 0x5E5EFF},
        {"exp2: exp(-(density w)^2)", D3DFOG_EXP2, 15.0f, 255, 0x1B1BFF},
        {"vertex fog none", D3DFOG_NONE, 15.0f, 255, 0xFFFFFF},
        {"vertex fog all", D3DFOG_NONE, 15.0f, 0, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(4, 4);
        RasterState state = ProductState(target);
        state.fogEnable = 1;
        state.fogTableMode = c.tableMode;
        state.fogColor = 0xFF0000FF;
        state.fogStart = 10.0f, state.fogEnd = 20.0f;
        state.fogDensity = 0.1f;
        // rhw is 1 / w, so the pipeline must recover the eye distance w from it.
        std::vector<RasterVertex> quad = Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 0.5f, 1.0f / c.w);
        // Specular colour stays black, so only its alpha, the vertex fog factor, varies.
        for (RasterVertex& v : quad) v.specular = c.specularAlpha << 24;
        Draw(target, state, quad);
        EXPECT_EQ(target.At(1, 1), c.want);
    }
}

TEST(Fog, DisabledFogIgnoresDistance)
{
    Target target(4, 4);
    RasterState state = ProductState(target);
    // fogEnable is left at its default, so the linear settings must have no effect.
    state.fogTableMode = D3DFOG_LINEAR, state.fogColor = 0xFF0000FF, state.fogStart = 0, state.fogEnd = 1;
    // rhw 0.001 puts the quad at w 1000, far past fogEnd 1, where linear fog would be complete.
    Draw(target, state, Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 0.5f, 0.001f));
    EXPECT_EQ(target.At(1, 1), 0xFFFFFFu);
}

// --- Alpha and depth tests --------------------------------------------------

TEST(AlphaTest, GreaterEqualOneDropsTransparentPixelsWithoutDepth)
{
    struct Case {
        uint32_t alpha;
        bool written;
    } cases[] = {{0x00, false}, {0x01, true}, {0xFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        Target target(4, 4, 0x00123456);
        RasterState state = ProductState(target);
        state.alphaTestEnable = 1, state.alphaFunc = D3DCMP_GREATEREQUAL, state.alphaRef = 1;
        state.alphaBlendEnable = 1, state.srcBlend = D3DBLEND_SRCALPHA, state.destBlend = D3DBLEND_INVSRCALPHA;
        // Diffuse alpha sets the pixel's alpha, with no texture bound to scale it.
        const uint64_t written = Draw(target, state, Quad(0, 0, 4, 4, false, (c.alpha << 24) | 0xFFFFFF, 0.25f));
        EXPECT_EQ(written, c.written ? 16u : 0u);
        // A rejected pixel must not write depth either, so the cleared 0xFFFFFF remains.
        EXPECT_EQ(target.DepthAt(2, 2), c.written ? DepthToD24(0.25f) : 0xFFFFFFu);
        if (!c.written) {
            // Only for a rejected pixel is the colour fixed. A passing pixel's colour depends on
            // the blend.
            EXPECT_EQ(target.At(2, 2), 0x123456u);
        }
    }
}

TEST(DepthTest, CompareFunctions)
{
    struct Case {
        uint32_t func;
        bool less, equal, greater;
    } cases[] = {
        {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        // CompareValues takes the incoming value first and the stored value second. A LESS test on
        // (1, 2) must be true.
        EXPECT_EQ(CompareValues(c.func, 1, 2), c.less);
        EXPECT_EQ(CompareValues(c.func, 2, 2), c.equal);
        EXPECT_EQ(CompareValues(c.func, 3, 2), c.greater);
    }
}

TEST(DepthTest, LessEqualWithAndWithoutDepthWrites)
{
    for (bool zWrite : {true, false}) {
        SCOPED_TRACE(zWrite ? "depth writing" : "no depth writing");
        Target target(4, 4);
        RasterState state = ProductState(target);
        state.zWriteEnable = zWrite ? 1 : 0;
        // The first quad always passes against the cleared depth, which is the farthest value.
        EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFF0000FF, 0.5f)), 16u);
        EXPECT_EQ(target.DepthAt(1, 1), zWrite ? DepthToD24(0.5f) : 0xFFFFFFu);
        // Farther: hidden only when the first quad wrote its depth.
        EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFF00FF00, 0.75f)), zWrite ? 0u : 16u);
        EXPECT_EQ(target.At(1, 1), zWrite ? 0x0000FFu : 0x00FF00u);
        // Equal depth passes less-or-equal.
        EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFFFF0000, 0.5f)), 16u);
        EXPECT_EQ(target.At(1, 1), 0xFF0000u);
    }
}

TEST(DepthTest, DepthIsClampedToUnitRange)
{
    EXPECT_EQ(DepthToD24(-0.5f), 0u);
    EXPECT_EQ(DepthToD24(0.0f), 0u);
    EXPECT_EQ(DepthToD24(1.0f), 0xFFFFFFu);
    EXPECT_EQ(DepthToD24(7.0f), 0xFFFFFFu);
    // NaN maps to 0, the nearest value, rather than propagating.
    EXPECT_EQ(DepthToD24(std::nanf("")), 0u);
    // 0.5 * 16777215 = 8388607.5, which rounds to 8388608 = 0x800000.
    EXPECT_EQ(DepthToD24(0.5f), 0x800000u);
    // A quad behind the far plane still draws at depth 1 against a cleared buffer.
    Target target(4, 4);
    // z 3 clamps to 0xFFFFFF, equal to the cleared depth, so less-or-equal passes for all 16
    // pixels.
    EXPECT_EQ(Draw(target, ProductState(target), Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 3.0f)), 16u);
}

TEST(DepthTest, DisabledDepthNeitherTestsNorWrites)
{
    Target target(4, 4, 0, 0);  // depth 0: everything would fail LESSEQUAL
    RasterState state = ProductState(target);
    state.zEnable = D3DZB_FALSE;
    EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 0.5f)), 16u);
    // Depth stays 0, so no write happened.
    EXPECT_EQ(target.DepthAt(0, 0), 0u);
}

// --- Line strips ------------------------------------------------------------

std::vector<RasterVertex> Strip(std::initializer_list<std::pair<float, float>> points)
{
    std::vector<RasterVertex> vertices;
    // Uses kCountColor so the counting state turns every hit into a visible digit.
    for (const auto& p : points) vertices.push_back(V(p.first, p.second, kCountColor));
    return vertices;
}

// Each strip is drawn once into a fresh plane. Any joint or endpoint counted twice would read 2,
// and a dropped final pixel would read 0.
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
        // The segment count is the vertex count minus one, so a two-point strip draws one segment.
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
    // Pixels 0 to 3 pass at z 0.5. Pixels 4 to 7 lie behind the quad at 0.2, so four are written.
    EXPECT_EQ(DrawLineStrip(state, target.Color(), target.Depth(), line.data(), 1), 4u);
    EXPECT_EQ(target.At(0, 0), 0x000000u);
    // Red interpolates over x 0 to 7: 255 * 2 / 7 = 72.9, which rounds to 73.
    EXPECT_EQ(target.At(2, 0), uint32_t(std::lround(255.0 * 2 / 7)) << 16);
    EXPECT_EQ(target.At(5, 0), 0x00FF00u);
    // With vertex fog at 0 the line takes the fog colour.
    Target fogged(8, 1);
    // Table mode is left at its default, and zero specular alpha sets the vertex fog factor to 0.
    state.fogEnable = 1, state.fogColor = 0xFF0000FF;
    for (RasterVertex& v : line) v.specular = 0x00000000;
    // A fresh plane, since the first one's depth at 0.2 would hide the right half.
    DrawLineStrip(state, fogged.Color(), fogged.Depth(), line.data(), 1);
    EXPECT_EQ(fogged.At(3, 0), 0x0000FFu);
}

// --- StretchCopy ------------------------------------------------------------

TEST(StretchCopy, ScalesByNearestSampling)
{
    Target small(4, 4), large(8, 8);
    // Each source pixel holds 10y + x, so a value names its own coordinates.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) small.Color().pixels[y * 4 + x] = uint32_t(10 * y + x);
    // Doubling maps destination (x, y) to source (x / 2, y / 2).
    StretchCopy(small.Color(), RECT{0, 0, 4, 4}, large.Color(), RECT{0, 0, 8, 8});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(large.At(x, y), uint32_t(10 * (y / 2) + x / 2)) << x << "," << y;

    // Halving takes the source pixel under each destination centre's image.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) large.Color().pixels[y * 8 + x] = uint32_t(10 * y + x);
    Target half(4, 4);
    // Destination centre x + 0.5 maps to source 2x + 1. For example, half(1, 0) reads source (3,
    // 1), which holds 13.
    StretchCopy(large.Color(), RECT{0, 0, 8, 8}, half.Color(), RECT{0, 0, 4, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(half.At(x, y), uint32_t(10 * (2 * y + 1) + 2 * x + 1)) << x << "," << y;
}

TEST(StretchCopy, ClipsBothRectanglesWithoutDistortion)
{
    Target from(4, 4), to(4, 4, 0xDEAD);
    // Source pixel (x, y) holds 4y + x + 1, so 0 never appears and the 0xDEAD fill stays
    // distinguishable.
    for (int i = 0; i < 16; ++i) from.Color().pixels[i] = uint32_t(i + 1);
    // The destination hangs over the left and bottom; the source over the right.
    StretchCopy(from.Color(), RECT{2, 0, 6, 4}, to.Color(), RECT{-1, 1, 3, 5});
    EXPECT_EQ(to.At(0, 1), 4u);       // source (3, 0)
    EXPECT_EQ(to.At(1, 1), 0xDEADu);  // source (4, 0) lies outside
    EXPECT_EQ(to.At(0, 3), 12u);      // source (3, 2)
    EXPECT_EQ(to.At(0, 0), 0xDEADu);
    // Empty and inverted rectangles copy nothing.
    StretchCopy(from.Color(), RECT{0, 0, 0, 4}, to.Color(), RECT{0, 0, 4, 4});
    // An inverted destination rectangle.
    StretchCopy(from.Color(), RECT{0, 0, 4, 4}, to.Color(), RECT{4, 4, 0, 0});
    EXPECT_EQ(to.At(3, 0), 0xDEADu);
    // Rectangles spanning the whole LONG range are refused rather than overflow.
    const LONG kMin = -2147483647 - 1, kMax = 2147483647;
    // kMax - kMin does not fit in a 32-bit LONG, so computing the width directly would overflow.
    StretchCopy(from.Color(), RECT{kMin, kMin, kMax, kMax}, to.Color(), RECT{kMin, 0, kMax, 4});
    StretchCopy(from.Color(), RECT{0, 0, 4, 4}, to.Color(), RECT{kMin, kMin, kMax, kMax});
    EXPECT_EQ(to.At(3, 0), 0xDEADu);
}

// --- Texel decoders and sampling ----------------------------------------------

TextureLevelView LevelOf(const std::vector<uint8_t>& bytes, int width, int height, int pitch)
{
    // Wraps the caller's bytes without copying, so `bytes` must outlive the returned view.
    return TextureLevelView{bytes.data(), width, height, pitch};
}

TEST(TexelDecode, OneTexelPerFormat)
{
    struct Case {
        const char* name;
        D3DFORMAT format;
        std::vector<uint8_t> bytes;  // texel (0, 0), little-endian as stored
        // The expected texel as an A8R8G8B8 word.
        uint32_t want;
    } cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0xFF223344},
        {"A8B8G8R8", D3DFMT_A8B8G8R8, {0x44, 0x33, 0x22, 0x11}, 0x11443322},
        {"X8B8G8R8", D3DFMT_X8B8G8R8, {0x44, 0x33, 0x22, 0x11}, 0xFF443322},
        {"R8G8B8", D3DFMT_R8G8B8, {0x33, 0x22, 0x11}, 0xFF112233},
        {"R5G6B5 red", D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000},
        {"R5G6B5 green", D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00},
        {"R5G6B5 mid", D3DFMT_R5G6B5, {0x10, 0x84}, 0xFF848284},
        {"X1R5G5B5", D3DFMT_X1R5G5B5, {0x1F, 0x00}, 0xFF0000FF},
        {"A1R5G5B5 transparent", D3DFMT_A1R5G5B5, {0x00, 0x7C}, 0x00FF0000},
        {"A1R5G5B5 opaque", D3DFMT_A1R5G5B5, {0xE0, 0x83}, 0xFF00FF00},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x21, 0x84}, 0x88442211},
        {"X4R4G4B4", D3DFMT_X4R4G4B4, {0x21, 0x84}, 0xFF442211},
        {"R3G3B2", D3DFMT_R3G3B2, {0xE3}, 0xFFFF00FF},
        {"A8R3G3B2", D3DFMT_A8R3G3B2, {0x1C, 0x40}, 0x4000FF00},
        {"A8", D3DFMT_A8, {0x7F}, 0x7F000000},
        {"L8", D3DFMT_L8, {0x5A}, 0xFF5A5A5A},
        {"A8L8", D3DFMT_A8L8, {0x5A, 0x80}, 0x805A5A5A},
        {"A4L4", D3DFMT_A4L4, {0x3C}, 0x33CCCCCC},
        {"L16", D3DFMT_L16, {0xFF, 0xFF}, 0xFFFFFFFF},
        {"A2R10G10B10", D3DFMT_A2R10G10B10, {0x00, 0x00, 0xF0, 0xBF}, 0xAAFF0000},
        {"A2B10G10R10", D3DFMT_A2B10G10R10, {0xFF, 0x03, 0x00, 0xC0}, 0xFFFF0000},
        {"G16R16", D3DFMT_G16R16, {0xFF, 0xFF, 0x00, 0x00}, 0xFFFF00FF},
        {"A16B16G16R16", D3DFMT_A16B16G16R16, {0xFF, 0xFF, 0, 0, 0, 0x80, 0xFF, 0xFF}, 0xFFFF0080},
        {"R16F one", D3DFMT_R16F, {0x00, 0x3C}, 0xFFFFFFFF},
        {"R16F half", D3DFMT_R16F, {0x00, 0x38}, 0xFF80FFFF},
        {"G16R16F", D3DFMT_G16R16F, {0x00, 0x00, 0x00, 0x3C}, 0xFF00FFFF},
        {"A16B16G16R16F", D3DFMT_A16B16G16R16F, {0, 0x3C, 0, 0xBC, 0, 0x38, 0, 0x3C}, 0xFFFF0080},
        {"R32F above one", D3DFMT_R32F, {0x00, 0x00, 0x00, 0x40}, 0xFFFFFFFF},
        {"G32R32F", D3DFMT_G32R32F, {0, 0, 0, 0, 0, 0, 0x80, 0x3F}, 0xFF00FFFF},
        {"A32B32G32R32F", D3DFMT_A32B32G32R32F, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0}, 0x00FF0080},
        {"P8 without palette", D3DFMT_P8, {0x07}, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 1x1 level whose pitch is the texel's byte size.
        const TextureLevelView level = LevelOf(c.bytes, 1, 1, int(c.bytes.size()));
        // Each listed format must report itself decodable.
        EXPECT_TRUE(CanDecodeFormat(c.format));
        EXPECT_EQ(DecodeTexel(c.format, level, 0, 0), c.want);
    }
}

TEST(TexelDecode, R5G6B5AllValuesWidenByBitReplication)
{
    // Tries all 65536 16-bit values, so every channel value of every channel is covered.
    for (uint32_t value = 0; value < 65536; ++value) {
        const std::vector<uint8_t> bytes = {uint8_t(value), uint8_t(value >> 8)};
        const uint32_t texel = DecodeTexel(D3DFMT_R5G6B5, LevelOf(bytes, 1, 1, 2), 0, 0);
        const uint32_t r5 = value >> 11, g6 = (value >> 5) & 63, b5 = value & 31;
        // Widening copies the top bits into the low bits. For example, r5 = 31 gives 248 | 7 =
        // 255, and r5 = 16 gives 128 | 4 = 132.
        const uint32_t want =
            0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | ((b5 << 3) | (b5 >> 2));
        // ASSERT stops at the first mismatch instead of reporting up to 65536 failures.
        ASSERT_EQ(texel, want) << "value " << value;
    }
}

TEST(TexelDecode, Dxt1BothColourModes)
{
    // Two blocks side by side. Left: c0 red > c1 blue, four opaque colours.
    // Right: c0 blue <= c1 red, three colours and transparent black. The top
    // row of each block uses indices 0, 1, 2, 3.
    const std::vector<uint8_t> bytes = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    // Each DXT1 block is 8 bytes for 4x4 texels. An 8x4 level is two blocks side by side, and its
    // pitch of 16 bytes is one row of blocks.
    const TextureLevelView level = LevelOf(bytes, 8, 4, 16);
    // In four-colour mode indices 2 and 3 are the two-thirds and one-third mixes of c0 and c1. In
    // three-colour mode index 2 is their midpoint and index 3 is transparent black.
    const uint32_t want[8] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA,
                              0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(DecodeTexel(D3DFMT_DXT1, level, x, 0), want[x]) << "x " << x;
    // (3, 3) is in the left, four-colour block, so index 0 reads c0 red there.
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT1, level, 3, 3), 0xFFFF0000u);  // index 0 below
}

TEST(TexelDecode, Dxt3AndDxt5Alpha)
{
    // Colour block: c0 white, c1 black, all indices 0 (white); always four colours.
    const uint8_t colour[8] = {0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    // DXT3 puts 8 bytes of explicit 4-bit alphas before the colour block. The expected alphas are
    // those values widened to 8 bits.
    std::vector<uint8_t> dxt3 = {0x5F, 0, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), colour, colour + 8);
    const TextureLevelView level3 = LevelOf(dxt3, 4, 4, 16);
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT3, level3, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT3, level3, 1, 0), 0x55FFFFFFu);
    EXPECT_EQ(DecodeTexel(D3DFMT_DXT3, level3, 2, 0), 0x00FFFFFFu);

    struct Case {
        uint8_t a0, a1;
        uint32_t wantCode2, wantCode7;
    } cases[] = {{255, 0, 218, 36}, {0, 255, 51, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a0 " << int(c.a0) << ", a1 " << int(c.a1));
        // Texel 0 has code 2, texel 1 code 7.
        std::vector<uint8_t> dxt5 = {c.a0, c.a1, 0x3A, 0, 0, 0, 0, 0};
        dxt5.insert(dxt5.end(), colour, colour + 8);
        const TextureLevelView level5 = LevelOf(dxt5, 4, 4, 16);
        EXPECT_EQ(DecodeTexel(D3DFMT_DXT5, level5, 0, 0), (c.wantCode2 << 24) | 0xFFFFFFu);
        EXPECT_EQ(DecodeTexel(D3DFMT_DXT5, level5, 1, 0), (c.wantCode7 << 24) | 0xFFFFFFu);
        // Texel 2 has code 0, which always reads a0 whatever the mode.
        EXPECT_EQ(DecodeTexel(D3DFMT_DXT5, level5, 2, 0), (uint32_t(c.a0) << 24) | 0xFFFFFFu);
    }
}

TEST(TexelDecode, HalfFloats)
{
    EXPECT_EQ(HalfToFloat(0x0000), 0.0f);
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
    // 0x7BFF is the largest finite half, 65504.
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));  // smallest subnormal
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7C00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(TextureSampling, UnsupportedFormatSamplesMagenta)
{
    const std::vector<uint8_t> bytes(4, 0);
    const TextureLevelView level = LevelOf(bytes, 1, 1, 4);
    const TextureView view{D3DFMT_V16U16, 1, &level};
    RasterState state;
    EXPECT_FALSE(CanDecodeFormat(D3DFMT_V16U16));
    const TextureSampler sampler(&view, state);
    // Both the sampler and the bare decoder return the same unsupported value.
    EXPECT_EQ(sampler.Sample(0.5f, 0.5f, 0.0f), kUnsupportedTexel);
    EXPECT_EQ(DecodeTexel(D3DFMT_V16U16, level, 0, 0), kUnsupportedTexel);
}

TEST(TextureSampling, UnsupportedFormatWarnsOncePerFormat)
{
    // Q16W16V16U16 is used by no other test, so its first warning is ours.
    const std::vector<uint8_t> bytes(8, 0);
    const TextureLevelView level = LevelOf(bytes, 1, 1, 8);
    const TextureView view{D3DFMT_Q16W16V16U16, 1, &level};
    RasterState state;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        // Three separate samplers for the same format must print the warning only once between
        // them.
        const TextureSampler sampler(&view, state);
        EXPECT_EQ(sampler.Sample(0.5f, 0.5f, 0.0f), kUnsupportedTexel);
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string code = std::to_string(unsigned(D3DFMT_Q16W16V16U16));
    const size_t first = printed.find(code);
    ASSERT_NE(first, std::string::npos) << printed;
    // After the first occurrence, the format code must not appear again in the captured output.
    EXPECT_EQ(printed.find(code, first + code.size()), std::string::npos) << printed;
}

TEST(TextureSampling, AddressModes)
{
    struct Case {
        uint32_t mode;
        // Addresses index `index` of a 4-texel axis; want -1 means outside, as returned for a
        // border.
        int index, want;
    } cases[] = {
        {D3DTADDRESS_WRAP, 3, 3},    {D3DTADDRESS_WRAP, 4, 0},        {D3DTADDRESS_WRAP, -1, 3},
        {D3DTADDRESS_WRAP, -9, 3},   {D3DTADDRESS_CLAMP, -5, 0},      {D3DTADDRESS_CLAMP, 9, 3},
        {D3DTADDRESS_MIRROR, 4, 3},  {D3DTADDRESS_MIRROR, 7, 0},      {D3DTADDRESS_MIRROR, 8, 0},
        {D3DTADDRESS_MIRROR, -1, 0}, {D3DTADDRESS_MIRROR, -5, 3},     {D3DTADDRESS_BORDER, 4, -1},
        {D3DTADDRESS_BORDER, 2, 2},  {D3DTADDRESS_MIRRORONCE, -2, 1}, {D3DTADDRESS_MIRRORONCE, 6, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressTexel(c.index, 4, c.mode), c.want) << "mode " << c.mode << ", index " << c.index;
    }
}

TEST(TextureSampling, BilinearAndPointFilters)
{
    // 2x2: black, white / white, black.
    TestTexture texture(D3DFMT_X8R8G8B8, 2, 2, 4);
    texture.Set32(0, 1, 0, 0xFFFFFF);
    texture.Set32(0, 0, 1, 0xFFFFFF);
    RasterState state;
    state.addressU = state.addressV = D3DTADDRESS_CLAMP;
    state.magFilter = state.minFilter = D3DTEXF_LINEAR;
    const TextureSampler linear(&texture.view, state);
    // u 0.5 is texel coordinate 0.5 * 2 - 0.5 = 0.5, halfway between texels 0 and 1, where all
    // four texels mix to grey.
    EXPECT_EQ(linear.Sample(0.5f, 0.5f, 0.0f), 0xFF808080u);    // the four centres meet
    EXPECT_EQ(linear.Sample(0.25f, 0.25f, 0.0f), 0xFF000000u);  // a texel centre
    EXPECT_EQ(linear.Sample(0.5f, 0.25f, 0.0f), 0xFF808080u);
    // u 0.375 gives 0.25 of the way from black to white on row 0: 255 * 0.25 = 63.75, which rounds
    // to 0x40.
    EXPECT_EQ(linear.Sample(0.375f, 0.25f, 0.0f), 0xFF404040u);
    state.magFilter = state.minFilter = D3DTEXF_POINT;
    const TextureSampler point(&texture.view, state);
    // Point sampling takes the texel under u * 2. 0.98 lands in texel 0, black, while 0.51 gives
    // 1.02, texel 1, white.
    EXPECT_EQ(point.Sample(0.49f, 0.2f, 0.0f), 0xFF000000u);
    EXPECT_EQ(point.Sample(0.51f, 0.2f, 0.0f), 0xFFFFFFFFu);
    // Coordinates far out of range or NaN still address the texture.
    EXPECT_NE(point.Sample(1e30f, -1e30f, 0.0f), kUnsupportedTexel);
    EXPECT_NE(linear.Sample(std::nanf(""), 0.5f, 0.0f), kUnsupportedTexel);
}

TEST(TextureSampling, InvalidViewsSampleMagenta)
{
    // A level that claims 4x4 but has no pixel memory.
    const TextureLevelView empty{nullptr, 4, 4, 16};
    // One view with no levels at all and one whose only level has no memory. Both must sample as
    // unsupported.
    const TextureView views[] = {{D3DFMT_A8R8G8B8, 0, nullptr}, {D3DFMT_A8R8G8B8, 1, &empty}};
    RasterState state;
    for (const TextureView& view : views) {
        const TextureSampler sampler(&view, state);
        EXPECT_EQ(sampler.Sample(0.5f, 0.5f, 0.0f), kUnsupportedTexel);
    }
}

}  // namespace
}  // namespace d3d9standin
