// libFuzzer target: DXT1 ... DXT5 blocks. Fuzzed texels (any float bits:
// NaN, infinities, denormals, values outside [0, 1]) are encoded one block at
// a time and several at once on each loop path, which must give the same
// bytes, and decoded again; fuzzed block bytes are decoded. Every decoded
// channel must lie in [0, 1], and a block of one colour inside [0, 1] must
// come back close to it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "cpu/loop_path.h"
#include "pixel/dxt_block.h"

namespace {

struct BlockFormat {
    const char* name;
    uint32_t bytes;
    EncodeBlockFunction encode;
    EncodeBlocksFunction encodeMany;
    DecodeBlockFunction decode;
    bool premultiplied;
};

constexpr BlockFormat kFormats[] = {
    {"DXT1", 8, EncodeBlockDxt1, EncodeBlocksDxt1, DecodeBlockDxt1, false},
    {"DXT2", 16, EncodeBlockDxt2, EncodeBlocksDxt2, DecodeBlockDxt2, true},
    {"DXT3", 16, EncodeBlockDxt3, EncodeBlocksDxt3, DecodeBlockDxt3, false},
    {"DXT4", 16, EncodeBlockDxt4, EncodeBlocksDxt4, DecodeBlockDxt4, true},
    {"DXT5", 16, EncodeBlockDxt5, EncodeBlocksDxt5, DecodeBlockDxt5, false},
};
constexpr uint32_t kMaxBlocks = 4;

// Values a texel channel is drawn from besides raw float bits.
constexpr float kHostile[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(),
    -0.0f,
    0.0f,
    1.0f,
    1.0000001f,
    0.99999994f,
    0.5f,
    2.0f,
    -1.0f,
    255.0f,
};

[[noreturn]] void Fail(const char* what, const BlockFormat& format)
{
    std::fprintf(stderr, "%s: %s\n", format.name, what);
    std::abort();
}

float Channel(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return kHostile[in.ConsumeIntegralInRange<size_t>(0, sizeof(kHostile) / sizeof(kHostile[0]) - 1)];
    case 1: {
        const uint32_t bits = in.ConsumeIntegral<uint32_t>();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    default: return in.ConsumeIntegral<uint8_t>() / 255.0f;
    }
}

void CheckDecoded(const FloatColor* texels, const BlockFormat& format)
{
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        for (float v : {texels[i].R, texels[i].G, texels[i].B, texels[i].A}) {
            if (!(v >= 0.0f && v <= 1.0f)) Fail("decoded channel outside [0, 1]", format);
        }
    }
}

bool InUnitRange(float v)
{
    return v >= 0.0f && v <= 1.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const BlockFormat& format = kFormats[in.ConsumeIntegralInRange<size_t>(0, 4)];
    const bool dither = in.ConsumeBool();
    const uint32_t count = in.ConsumeIntegralInRange<uint32_t>(1, kMaxBlocks);
    const bool uniform = in.ConsumeIntegralInRange<int>(0, 3) == 0;

    FloatColor texels[kMaxBlocks * kBlockTexels];
    for (uint32_t i = 0; i < count * kBlockTexels; ++i) {
        if (uniform && i % kBlockTexels != 0) {
            texels[i] = texels[i - 1];
            continue;
        }
        texels[i] = FloatColor{Channel(in), Channel(in), Channel(in), Channel(in)};
    }

    // One block at a time, and all at once on each loop path: the same bytes.
    uint8_t single[kMaxBlocks * 16];
    uint8_t many[kMaxBlocks * 16];
    for (uint32_t b = 0; b < count; ++b) {
        format.encode(texels + b * kBlockTexels, single + b * format.bytes, dither);
    }
    for (LoopPath path : {LoopPath::Plain, LoopPath::Vector}) {
        ForceLoopPathForTesting(path);
        format.encodeMany(texels, many, count, dither);
        if (std::memcmp(single, many, count * format.bytes) != 0) Fail("EncodeBlocks differs from EncodeBlock", format);
    }

    for (uint32_t b = 0; b < count; ++b) {
        FloatColor decoded[kBlockTexels];
        format.decode(single + b * format.bytes, decoded);
        CheckDecoded(decoded, format);
        // A uniform block of an in-range opaque colour comes back within a
        // few 5:6:5 steps (dithering may move a texel by one more).
        const FloatColor& c = texels[b * kBlockTexels];
        if (uniform && !dither && InUnitRange(c.R) && InUnitRange(c.G) && InUnitRange(c.B) && c.A == 1.0f) {
            for (const FloatColor& d : decoded) {
                if (std::fabs(d.R - c.R) > 0.05f || std::fabs(d.G - c.G) > 0.05f || std::fabs(d.B - c.B) > 0.05f ||
                    d.A != 1.0f) {
                    std::fprintf(stderr, "have %g %g %g %g, want %g %g %g %g\n", d.R, d.G, d.B, d.A, c.R, c.G, c.B,
                                 c.A);
                    Fail("uniform block lost its colour", format);
                }
            }
        }
    }

    // Any block bytes decode inside [0, 1], and the colour block's vector
    // decoder matches the plain one bit for bit.
    const std::vector<uint8_t> raw = in.ConsumeBytes<uint8_t>(16);
    if (raw.size() == 16) {
        FloatColor decoded[kBlockTexels];
        format.decode(raw.data(), decoded);
        CheckDecoded(decoded, format);
        const uint8_t* colorBlock = raw.data() + (format.bytes == 16 ? 8 : 0);
        FloatColor fast[kBlockTexels];
        FloatColor plain[kBlockTexels];
        ForceLoopPathForTesting(LoopPath::Vector);
        DecodeColorBlock(colorBlock, fast);
        DecodeColorBlockPlain(colorBlock, plain);
        if (std::memcmp(fast, plain, sizeof fast) != 0) Fail("DecodeColorBlock differs from the plain decoder", format);
    }
    return 0;
}
