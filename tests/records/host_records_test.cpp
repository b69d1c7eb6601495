// The host records read byte for byte as the 32-bit host lays them out: values
// written at the fixed offsets are read back through the named fields.
#include "records/host_records.h"

#include "byte_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Copies the host's bytes into a record, as the plug-in receives it.
template <typename Record>
std::unique_ptr<Record> FromBytes(const std::vector<uint8_t>& bytes)
{
    // The record lives on the heap because a tagZOT is 185896 bytes in the 32-bit build.
    auto record = std::make_unique<Record>();
    // Exactly sizeof(Record) bytes are copied, so `bytes` must hold at least that many; the tests
    // size their buffers to match.
    std::memcpy(static_cast<void*>(record.get()), bytes.data(), sizeof(Record));
    return record;
}

// True only where pointers are 4 bytes wide. Pointer-sized fields would move every later offset,
// so each test skips in any other build.
bool HostLayout()
{
    return sizeof(void*) == 4;
}

// Pairs one int32 field's byte offset with a reader through its named member, so that one loop can
// check a whole table of fields.
struct IntField {
    const char* name;
    size_t offset;
    std::function<int32_t(const tagZOT&)> read;
};

// Same as IntField but for doubles, which the loop patches with PatchF64.
struct DoubleField {
    const char* name;
    size_t offset;
    std::function<double(const tagZOT&)> read;
};

}  // namespace

TEST(HostRecordsTest, SizesMatchTheHost)
{
    if (!HostLayout()) GTEST_SKIP() << "the host's layout is checked in the 32-bit build";
    EXPECT_EQ(sizeof(tagZOTVIEW), 52u);
    // The texture stride is 348, so textures[499] below begins at 3256 + 499 * 348 = 176908.
    EXPECT_EQ(sizeof(tagZOTTEXTURE), 348u);
    EXPECT_EQ(sizeof(CellRecord), 400u);
    EXPECT_EQ(sizeof(CellCorner), 32u);
    EXPECT_EQ(sizeof(tagZOT), 185896u);
}

TEST(HostRecordsTest, ZotIntegerFieldsAtTheirOffsets)
{
    if (!HostLayout()) GTEST_SKIP() << "the host's layout is checked in the 32-bit build";
    // The views start at byte 4, just after hWnd, and are 52 bytes apart. Their fields sit at 0
    // (inUse), 4, 8 (x) and so on up to 36 (drawHeight), with releaseMark at 48. For example,
    // views[3].y is at 4 + 3 * 52 + 12 = 172.
    const std::vector<IntField> fields = {
        {"views[0].inUse", 4, [](const tagZOT& z) { return z.views[0].inUse; }},
        {"views[0].flipParity", 8, [](const tagZOT& z) { return z.views[0].flipParity; }},
        {"views[2].x", 4 + 104 + 8, [](const tagZOT& z) { return z.views[2].x; }},
        {"views[3].y", 4 + 156 + 12, [](const tagZOT& z) { return z.views[3].y; }},
        {"views[4].width", 4 + 208 + 16, [](const tagZOT& z) { return z.views[4].width; }},
        {"views[5].height", 4 + 260 + 20, [](const tagZOT& z) { return z.views[5].height; }},
        {"views[6].offsetX", 4 + 312 + 24, [](const tagZOT& z) { return z.views[6].offsetX; }},
        {"views[7].offsetY", 4 + 364 + 28, [](const tagZOT& z) { return z.views[7].offsetY; }},
        {"views[8].drawWidth", 4 + 416 + 32, [](const tagZOT& z) { return z.views[8].drawWidth; }},
        {"views[9].drawHeight", 4 + 468 + 36, [](const tagZOT& z) { return z.views[9].drawHeight; }},
        {"views[0].releaseMark", 52, [](const tagZOT& z) { return z.views[0].releaseMark; }},
        {"batchTriangles", 3168, [](const tagZOT& z) { return z.batchTriangles; }},
        {"cellCount", 3180, [](const tagZOT& z) { return z.cellCount; }},
        {"textures[0].inUse", 3256, [](const tagZOT& z) { return z.textures[0].inUse; }},
        {"textures[499].inUse", 3256 + 499 * 348, [](const tagZOT& z) { return z.textures[499].inUse; }},
        {"textures[7].imageSize", 3256 + 7 * 348 + 332, [](const tagZOT& z) { return z.textures[7].imageSize; }},
        {"textures[9].blackTransparent", 3256 + 9 * 348 + 336,
         [](const tagZOT& z) { return z.textures[9].blackTransparent; }},
        {"acceleratorReady", 185832, [](const tagZOT& z) { return z.acceleratorReady; }},
    };
    // Each field gets a fresh zeroed buffer with only its own four bytes set. A reader at the
    // wrong offset then sees 0 or a shifted mix of the marker, not another field's value.
    for (const IntField& field : fields) {
        std::vector<uint8_t> bytes(sizeof(tagZOT), 0);
        // The marker's four bytes all differ, so a reader that is even one byte off gets a
        // different value. It reads back whole only where native order is little-endian, as
        // PatchLe32 writes it.
        PatchLe32(bytes, field.offset, 0x12345678u);
        const auto zot = FromBytes<tagZOT>(bytes);
        EXPECT_EQ(field.read(*zot), 0x12345678) << field.name << " at byte " << field.offset;
    }
}

// Pointers are compared as integers. A 4-byte patch covers a whole pointer only in the layout
// HostLayout admits.
TEST(HostRecordsTest, ZotPointerFieldsAtTheirOffsets)
{
    if (!HostLayout()) GTEST_SKIP() << "the host's layout is checked in the 32-bit build";
    struct PointerField {
        const char* name;
        size_t offset;
        std::function<uintptr_t(const tagZOT&)> read;
    };
    // The texture's pointer fields follow the 320-byte name: textures[3].texture is at 3256 + 1044
    // + 324 = 4624, and imageData is 4 bytes later.
    const std::vector<PointerField> fields = {
        {"hWnd", 0, [](const tagZOT& z) { return reinterpret_cast<uintptr_t>(z.hWnd); }},
        {"cells", 3176, [](const tagZOT& z) { return reinterpret_cast<uintptr_t>(z.cells); }},
        {"textures[3].texture", 3256 + 3 * 348 + 324,
         [](const tagZOT& z) { return reinterpret_cast<uintptr_t>(z.textures[3].texture); }},
        {"textures[3].imageData", 3256 + 3 * 348 + 328,
         [](const tagZOT& z) { return reinterpret_cast<uintptr_t>(z.textures[3].imageData); }},
        {"makeViewProc", 185852, [](const tagZOT& z) { return reinterpret_cast<uintptr_t>(z.makeViewProc); }},
        {"releaseViewProc", 185856, [](const tagZOT& z) { return reinterpret_cast<uintptr_t>(z.releaseViewProc); }},
        {"reloadTextureProc", 185888, [](const tagZOT& z) { return reinterpret_cast<uintptr_t>(z.reloadTextureProc); }},
    };
    for (const PointerField& field : fields) {
        std::vector<uint8_t> bytes(sizeof(tagZOT), 0);
        PatchLe32(bytes, field.offset, 0xCAFE0010u);
        const auto zot = FromBytes<tagZOT>(bytes);
        EXPECT_EQ(field.read(*zot), 0xCAFE0010u) << field.name << " at byte " << field.offset;
    }
}

TEST(HostRecordsTest, ZotDoubleFieldsAtTheirOffsets)
{
    if (!HostLayout()) GTEST_SKIP() << "the host's layout is checked in the 32-bit build";
    // The viewFog entries are 144 bytes apart, so viewFog[9] is at 624 + 1296 = 1920. The fog
    // values at 3192, 3200 and 3208 are packed back to back.
    const std::vector<DoubleField> fields = {
        {"viewFog[0].viewFogOffset", 624, [](const tagZOT& z) { return z.viewFog[0].viewFogOffset; }},
        {"viewFog[9].viewFogOffset", 624 + 9 * 144, [](const tagZOT& z) { return z.viewFog[9].viewFogOffset; }},
        {"fogSwitch", 3192, [](const tagZOT& z) { return z.fogSwitch; }},
        {"fogStart", 3200, [](const tagZOT& z) { return z.fogStart; }},
        {"fogEnd", 3208, [](const tagZOT& z) { return z.fogEnd; }},
        {"depthNear", 3232, [](const tagZOT& z) { return z.depthNear; }},
        {"depthFar", 3240, [](const tagZOT& z) { return z.depthFar; }},
    };
    for (const DoubleField& field : fields) {
        std::vector<uint8_t> bytes(sizeof(tagZOT), 0);
        // The value is 1234 plus 9/16 with its sign flipped, which a double holds exactly, so
        // exact equality holds after the byte round trip.
        PatchF64(bytes, field.offset, -1234.5625);
        const auto zot = FromBytes<tagZOT>(bytes);
        EXPECT_EQ(field.read(*zot), -1234.5625) << field.name << " at byte " << field.offset;
    }
}

// fileName covers bytes 4 to 323, so byte 323 is fileName[319]. The texture pointer follows it at
// 324.
TEST(HostRecordsTest, TextureFileNameStartsAtByteFour)
{
    if (!HostLayout()) GTEST_SKIP() << "the host's layout is checked in the 32-bit build";
    std::vector<uint8_t> bytes(sizeof(tagZOTTEXTURE), 0);
    // sizeof(name) includes the terminating zero, so EXPECT_STREQ stops at the name's end even
    // though byte 323 is not zero.
    const char name[] = "c:\\zot\\wall.bmp";
    std::memcpy(&bytes[4], name, sizeof(name));
    bytes[323] = 'x';  // the last byte of the name field
    const auto texture = FromBytes<tagZOTTEXTURE>(bytes);
    EXPECT_STREQ(texture->fileName, name);
    EXPECT_EQ(texture->fileName[319], 'x');
}

// The corners start at 56 and are 32 bytes apart, each holding doubles x, y, z and w at 0, 8, 16
// and 24. For example, corner 2's w is at 56 + 64 + 24 = 144 and holds 24.
TEST(HostRecordsTest, CellRecordFieldsAtTheirOffsets)
{
    if (!HostLayout()) GTEST_SKIP() << "the host's layout is checked in the 32-bit build";
    std::vector<uint8_t> bytes(sizeof(CellRecord), 0);
    // Corners: x, y, z, w of corner c are c * 10 + 1 .. c * 10 + 4.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k) PatchF64(bytes, 56 + 32 * c + 8 * k, c * 10 + k + 1);
    // The colour arrays are channel-major: reds, greens, blues, transparencies.
    for (int i = 0; i < 12; ++i) PatchLe32(bytes, 248 + 4 * i, 100 + i);
    PatchLe32(bytes, 320, 0xBEEF0000u);
    for (int c = 0; c < 3; ++c) {
        // u takes bytes 328 to 351 and v takes 352 to 375. Their values 0.25, 0.5, 0.75 and -0.5,
        // -1, -1.5 are exact binary fractions.
        PatchF64(bytes, 328 + 8 * c, 0.25 * (c + 1));
        PatchF64(bytes, 352 + 8 * c, -0.5 * (c + 1));
    }
    // flags is at 376, and translucent takes the record's last four bytes, 396 to 399.
    PatchLe32(bytes, 376, CELL_KEEP_ORDER | CELL_BLEND_SUB);
    PatchLe32(bytes, 396, 7);
    const auto cell = FromBytes<CellRecord>(bytes);

    // In the channel-major layout, value i lands in channel i / 3 at corner i % 3. For example,
    // blue[2] is int 8, at 248 + 32 = 280, holding 108.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(cell->corner[c].x, c * 10 + 1) << "corner " << c;
        EXPECT_EQ(cell->corner[c].y, c * 10 + 2) << "corner " << c;
        EXPECT_EQ(cell->corner[c].z, c * 10 + 3) << "corner " << c;
        EXPECT_EQ(cell->corner[c].w, c * 10 + 4) << "corner " << c;
        EXPECT_EQ(cell->red[c], 100 + c);
        EXPECT_EQ(cell->green[c], 103 + c);
        EXPECT_EQ(cell->blue[c], 106 + c);
        EXPECT_EQ(cell->transparency[c], 109 + c);
        EXPECT_EQ(cell->u[c], 0.25 * (c + 1));
        EXPECT_EQ(cell->v[c], -0.5 * (c + 1));
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cell->textureRecord), 0xBEEF0000u);
    EXPECT_EQ(cell->flags, CELL_KEEP_ORDER | CELL_BLEND_SUB);
    EXPECT_EQ(cell->translucent, 7);
}

// This passes only if consecutive CellRecords in a vector line up with the host's 400-byte array.
// For example, cell 2's translucent is read from byte 800 + 396 = 1196.
TEST(HostRecordsTest, CellListStrideIs400Bytes)
{
    if (!HostLayout()) GTEST_SKIP() << "the host's layout is checked in the 32-bit build";
    std::vector<uint8_t> bytes(3 * 400, 0);
    for (int i = 0; i < 3; ++i) PatchLe32(bytes, 400 * i + 396, 10 + i);
    std::vector<CellRecord> cells(3);
    // Copies all 1200 bytes over the three value-initialized records.
    std::memcpy(static_cast<void*>(cells.data()), bytes.data(), bytes.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cells[i].translucent, 10 + i) << "cell " << i;
}
