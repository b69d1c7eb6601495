// BuildCellTriangle through ACC_RASTER: the vertices one opaque cell leaves
// in the batch, and the texture and fog calls it issues.
#include "raster_fixture.h"

#include <cmath>
#include <limits>

namespace {

using TriangleTest = RasterTest;

CellRecord ThreeCornerCell()
{
    // The loop gives corner k z 10(k+1), w 2(k+1), red 10(k+1), u 0.25k and v 0.5k, so each vertex
    // field shows which corner it came from.
    CellRecord cell = MakeCell(1, 2, 11, 2, 1, 12);
    for (int k = 0; k < 3; ++k) {
        cell.corner[k].z = 10.0 * (k + 1);
        cell.corner[k].w = 2.0 * (k + 1);
        cell.red[k] = 10 * (k + 1);
        cell.u[k] = 0.25 * k;
        cell.v[k] = 0.5 * k;
    }
    return cell;
}

TEST_F(TriangleTest, VerticesFollowCornersReversedUnlessKeepOrder)
{
    Start();
    for (bool keepOrder : {false, true}) {
        SCOPED_TRACE(keepOrder ? "CELL_KEEP_ORDER" : "reversed");
        m_cells = {ThreeCornerCell()};
        // rhw follows w only for textured cells; a new texture is made each pass, and TearDown
        // frees it.
        m_cells[0].textureRecord = MakeTexture(0xFFFFFFFFu);
        if (keepOrder) m_cells[0].flags |= CELL_KEEP_ORDER;
        ASSERT_EQ(Raster(), 1);
        for (int k = 0; k < 3; ++k) {
            // Without CELL_KEEP_ORDER, vertex k comes from corner 2 - k.
            const int corner = keepOrder ? k : 2 - k;
            const TLVertex& vertex = Vertex(k);
            EXPECT_EQ(vertex.x, static_cast<float>(m_cells[0].corner[corner].x)) << "vertex " << k;
            EXPECT_EQ(vertex.y, static_cast<float>(m_cells[0].corner[corner].y)) << "vertex " << k;
            // z 10(corner+1) times the 1/100 scale gives 0.1(corner+1); rhw is 1/w of the same
            // corner.
            EXPECT_FLOAT_EQ(vertex.z, 0.1f * (corner + 1)) << "vertex " << k;
            EXPECT_FLOAT_EQ(vertex.rhw, 1.0f / (2.0f * (corner + 1))) << "vertex " << k;
            // Green and blue come from MakeCell's 0x808080, alpha 0xFF from transparency 0, and
            // red from the loop; corner 0 gives 0xFF0A8080.
            EXPECT_EQ(vertex.diffuse, 0xFF008080u | (static_cast<uint32_t>(10 * (corner + 1)) << 16)) << "vertex " << k;
            EXPECT_EQ(vertex.u, 0.25f * corner) << "vertex " << k;
            EXPECT_EQ(vertex.v, 0.5f * corner) << "vertex " << k;
        }
    }
}

struct DepthCase {
    double z;
    float want;
};

TEST_F(TriangleTest, DepthIsMappedAndClampedToZeroOne)
{
    // depthNear 0, depthFar 99: the mapping divides by 100.
    const DepthCase cases[] = {
        {-5.0, 0.0f}, {0.0, 0.0f}, {50.0, 0.5f}, {99.0, 0.99f}, {100.0, 1.0f}, {150.0, 1.0f},
    };
    Start();
    // With scale 1/100, -5 clamps to 0, 50 gives 0.5 and 99 gives 0.99, while 100 and above clamp
    // to 1.
    for (const DepthCase& c : cases) {
        m_cells = {MakeCell(0, 0, 4, 0, 0, 4, c.z)};
        ASSERT_EQ(Raster(), 1);
        EXPECT_FLOAT_EQ(Vertex(0).z, c.want) << "z " << c.z;
    }
}

TEST_F(TriangleTest, DepthUsesTheFramesNearAndFar)
{
    Start();
    Zot()->depthNear = 10.0;
    Zot()->depthFar = 29.0;  // scale 1/20
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4, 15.0)};
    ASSERT_EQ(Raster(), 1);
    // (15 - 10) / 20 = 0.25, and the plug-in's zNear and zScale keep this frame's values.
    EXPECT_FLOAT_EQ(Vertex(0).z, 0.25f);
    EXPECT_DOUBLE_EQ(State().zNear, 10.0);
    EXPECT_DOUBLE_EQ(State().zScale, 1.0 / 20.0);
}

struct RhwCase {
    bool textured;
    double w;
    float wantRhw;
};

TEST_F(TriangleTest, RhwForTexturedAndUntexturedCorners)
{
    // In these cases a textured corner gets 1/w for w 4, and 1 for w 0.5, 1 and 0; an untextured
    // corner always gets 1.
    const RhwCase cases[] = {
        {true, 0.5, 1.0f}, {true, 1.0, 1.0f},  {true, 4.0, 0.25f},
        {true, 0.0, 1.0f}, {false, 4.0, 1.0f}, {false, 0.5, 1.0f},
    };
    Start();
    tagZOTTEXTURE* texture = MakeTexture(0xFFFFFFFFu);
    for (const RhwCase& c : cases) {
        m_cells = {MakeCell(0, 0, 4, 0, 0, 4, 10.0, c.w)};
        // Corner 0's u lands in vertex 2, because the corners are reversed.
        m_cells[0].u[0] = 0.75;
        if (c.textured) m_cells[0].textureRecord = texture;
        ASSERT_EQ(Raster(), 1);
        EXPECT_EQ(Vertex(2).rhw, c.wantRhw) << (c.textured ? "textured" : "untextured") << " w " << c.w;
        EXPECT_EQ(Vertex(2).u, c.textured ? 0.75f : 0.0f) << "untextured cells get u 0";
    }
}

TEST_F(TriangleTest, TexturedRecordWithoutTextureKeepsRhwAndBindsNothing)
{
    Start();
    tagZOTTEXTURE* record = MakeTexture(0xFFFFFFFFu);
    // Nulling the pointer after Release keeps TearDown from releasing it twice; the record still
    // makes the cell count as textured for rhw.
    record->texture->Release();
    record->texture = nullptr;
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4, 10.0, 4.0)};
    m_cells[0].textureRecord = record;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(Vertex(0).rhw, 0.25f);
    EXPECT_EQ(Texts("SetTexture"), (std::vector<std::string>{"SetTexture(0, null)"}));
}

struct ColorCase {
    int red, green, blue, transparency;
    uint32_t want;
};

TEST_F(TriangleTest, ColorPacking)
{
    // Alpha is (255 - transparency) << 24 in 32 bits: -1 gives 0x100, which shifts to 0; INT_MIN
    // gives 0x800000FF, which shifts to 0xFF000000.
    const ColorCase cases[] = {
        {255, 128, 0, 0, 0xFFFF8000u},
        {255, 128, 0, 255, 0x00FF8000u},
        {1, 2, 3, 128, 0x7F010203u},
        {0, 0, 0, 0, 0xFF000000u},
        // Outside 0 to 255 the packing wraps in 32 bits without masking.
        {0, 0, 0, -1, 0x00000000u},
        {0, 0, 0, std::numeric_limits<int32_t>::min(), 0xFF000000u},
        {0, 0, 0, std::numeric_limits<int32_t>::max(), 0x00000000u},
    };
    Start();
    for (const ColorCase& c : cases) {
        CellRecord cell = MakeCell(0, 0, 4, 0, 0, 4);
        cell.red[1] = c.red;
        cell.green[1] = c.green;
        cell.blue[1] = c.blue;
        cell.transparency[1] = c.transparency;
        m_cells = {cell};
        ASSERT_EQ(Raster(), 1);
        EXPECT_EQ(Vertex(1).diffuse, c.want);
        // Specular is 0xFF000000 in every case here.
        EXPECT_EQ(Vertex(1).specular, 0xFF000000u);
    }
}

TEST_F(TriangleTest, SameTextureIsBoundOnceUntexturedUnbindsEveryTime)
{
    Start();
    tagZOTTEXTURE* a = MakeTexture(0xFFFF0000u);
    // Two cells use a and two are untextured: a is bound once for the first batch of 2, and each
    // untextured cell binds null again within the second batch.
    m_cells = {MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4), MakeCell(0, 0, 4, 0, 0, 4),
               MakeCell(0, 0, 4, 0, 0, 4)};
    m_cells[0].textureRecord = a;
    m_cells[1].textureRecord = a;
    ASSERT_EQ(Raster(), 1);
    EXPECT_EQ(Texts("SetTexture"),
              (std::vector<std::string>{"SetTexture(0, ptr)", "SetTexture(0, null)", "SetTexture(0, null)"}));
    EXPECT_EQ(DrawnTriangleCounts(), (std::vector<uint64_t>{2, 2}));
}

}  // namespace

namespace {

TEST(VertexFloatTest, OutOfRangeDoublesBecomeInfinities)
{
    // Doubles beyond float range come out as signed infinities, float max passes through
    // unchanged, and NaN stays NaN.
    EXPECT_EQ(ToVertexFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ToVertexFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ToVertexFloat(0.5), 0.5f);
    EXPECT_EQ(ToVertexFloat(static_cast<double>(std::numeric_limits<float>::max())), std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isnan(ToVertexFloat(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
