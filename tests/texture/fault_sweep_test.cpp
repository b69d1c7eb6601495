// Fault-injection sweep over a CreateTextureFromImageMemory workload: each
// case runs once with the call logs on to find the Direct3D and Win32 call
// sites it reaches, then once per (call site, occurrence, failure code) with exactly
// that call failing. Every run must end without a crash, with a failure code
// or S_OK, with nothing stored on failure and no Direct3D object left alive;
// the same case must succeed again once the fault is cleared.
#include "corpus.h"
#include "fault_sweep.h"
#include "texture_test_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "device/debug_mute.h"
#include "filter/filter_flags.h"
#include "texture/create_texture.h"

namespace {

std::vector<uint8_t> CorpusFile(const char* relative)
{
    std::ifstream in(CorpusPath(relative), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> Pattern(uint32_t count, uint32_t seed)
{
    std::vector<uint32_t> texels(count);
    for (uint32_t i = 0; i < count; ++i) texels[i] = 0xFF000000u | ((i * 2654435761u + seed) >> 8);
    return texels;
}

// One call of the workload: file, arguments and the adapter profile.
struct WorkloadCase {
    const char* name;
    std::vector<uint8_t> (*file)();
    const char* profile;
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    uint32_t filter;
    uint32_t mipFilter;
    D3DCOLOR colorKey;
    bool palette;
};

std::vector<uint8_t> DdsWithLevels()
{
    return MakeDds32(8, 8, Pattern(8 * 8 + 4 * 4 + 2 * 2 + 1, 1), 4);
}
std::vector<uint8_t> Bmp24()
{
    return MakeBmp24(5, 3, Pattern(15, 2));
}
std::vector<uint8_t> Bmp8()
{
    std::vector<uint8_t> indices(6 * 5);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 7);
    return MakeBmp8(6, 5, Pattern(256, 3), indices);
}
std::vector<uint8_t> PalettePng()
{
    return CorpusFile("png/libpng-testpngs/palette-8-linear.png");
}
std::vector<uint8_t> TranslucentDds()
{
    std::vector<uint32_t> texels = Pattern(12 * 10, 4);
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = (texels[i] & 0xFFFFFFu) | (i * 21u << 24);
    return MakeDds32(12, 10, texels);
}
std::vector<uint8_t> GreyTga()
{
    return CorpusFile("tga/pillow/cross_scan_line.tga");
}

const WorkloadCase kWorkload[] = {
    // name, file, profile, width, height, levels, usage, format, pool, filter, mipFilter, colorKey, palette
    {"dds_levels_managed", DdsWithLevels, "typical", DEFAULT_VALUE, DEFAULT_VALUE, DEFAULT_VALUE, 0, D3DFMT_UNKNOWN,
     D3DPOOL_MANAGED, DEFAULT_VALUE, DEFAULT_VALUE, 0, false},
    {"dds_levels_default_pool_r5g6b5", DdsWithLevels, "typical", 16, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT,
     FilterTriangle | FilterDither, FilterBox, 0, false},
    {"bmp24_default_pool_staged", Bmp24, "pow2", DEFAULT_VALUE, DEFAULT_VALUE, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
     FilterLinear, FilterTriangle, 0, false},
    {"bmp24_dynamic_exact", Bmp24, "typical", DEFAULT_EXACT, DEFAULT_EXACT, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
     D3DPOOL_DEFAULT, FilterPoint, FilterPoint, 0, false},
    {"bmp8_palette_kept_systemmem", Bmp8, "typical", DEFAULT_VALUE, DEFAULT_VALUE, 1, 0, D3DFMT_P8, D3DPOOL_SYSTEMMEM,
     FilterNone, FilterNone, 0, true},
    {"bmp8_colour_key_square", Bmp8, "square", DEFAULT_VALUE, DEFAULT_VALUE, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
     FilterBox, FilterBox, 0xFF000000u | (Pattern(256, 3)[7] & 0xFFFFFFu), false},
    {"png_palette_fewformats", PalettePng, "fewformats", 64, 4, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterTriangle,
     FilterTriangle, 0, false},
    {"dds_translucent_tiny_scratch", TranslucentDds, "tiny", DEFAULT_VALUE, DEFAULT_VALUE, 3, 0, D3DFMT_A4R4G4B4,
     D3DPOOL_SCRATCH, FilterTriangle | FilterSrgbIn | FilterSrgbOut, FilterBox | FilterDither, 0, false},
    {"bmp24_dxt1_default_pool", Bmp24, "typical", DEFAULT_VALUE, DEFAULT_VALUE, 0, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT,
     FilterTriangle | FilterDither, FilterBox, 0, false},
    {"dds_translucent_dxt5_managed", TranslucentDds, "pow2", DEFAULT_VALUE, DEFAULT_VALUE, 0, 0, D3DFMT_DXT5,
     D3DPOOL_MANAGED, FilterBox, FilterTriangle, 0, false},
    {"tga_grey_nomipmap_l8", GreyTga, "nomipmap", 4, 4, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, FilterLinear, FilterPoint, 0,
     false},
};

struct Outcome {
    HRESULT result;
    bool stored;  // the texture pointer was written
};

class TextureFaultSweep : public TextureDeviceTest {
protected:
    Outcome Run(const WorkloadCase& c)
    {
        // The debug switch is looked up once per process; forgetting it lets
        // every run reach those Win32 calls.
        ResetDebugMuteForTesting();
        EXPECT_TRUE(D3DStandInUseProfile(c.profile)) << c.profile;
        const std::vector<uint8_t> file = c.file();
        IDirect3DTexture9* const untouched = reinterpret_cast<IDirect3DTexture9*>(uintptr_t{0x40});
        IDirect3DTexture9* texture = untouched;
        PALETTEENTRY palette[256];
        ImageInfo info{};
        const HRESULT hr = CreateTextureFromImageMemory(
            m_device, file.data(), static_cast<uint32_t>(file.size()), c.width, c.height, c.levels, c.usage, c.format,
            c.pool, c.filter, c.mipFilter, c.colorKey, &info, c.palette ? palette : nullptr, &texture);
        const bool stored = texture != untouched;
        if (stored && texture != nullptr) texture->Release();
        return Outcome{hr, stored};
    }
};

TEST_F(TextureFaultSweep, EveryCallSiteFailsCleanly)
{
    // Two workload cases read their files from the corpus.
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    const int baseline = D3DStandInLiveObjects().Total();
    SweepReport report;
    for (const WorkloadCase& c : kWorkload) {
        SCOPED_TRACE(c.name);
        Outcome outcome{};
        const RecordedCalls reference = RecordCalls([&] { outcome = Run(c); });
        ASSERT_EQ(outcome.result, S_OK) << "the workload case must succeed without faults";

        SweepWorkload workload;
        workload.run = [&] { outcome = Run(c); };
        workload.checkFaulted = [&](const std::string&) {
            EXPECT_TRUE(outcome.result == S_OK || FAILED(outcome.result)) << "result 0x" << std::hex << outcome.result;
            if (FAILED(outcome.result)) {
                EXPECT_FALSE(outcome.stored) << "a failure stored a texture";
            } else {
                EXPECT_TRUE(outcome.stored) << "a success without a texture";
            }
            EXPECT_EQ(D3DStandInLiveObjects().Total(), baseline) << D3DStandInDescribeLive();

            const Outcome again = Run(c);
            EXPECT_EQ(again.result, S_OK) << "the next call after the fault";
            EXPECT_EQ(D3DStandInLiveObjects().Total(), baseline) << D3DStandInDescribeLive();
        };
        SweepCallSites(reference, workload, &report);
    }

    // The list of call sites, so that a new one shows up in the log.
    report.Print("texture fault sweep");
    EXPECT_TRUE(report.Injectable("IDirect3DDevice9::CreateTexture"));
    EXPECT_TRUE(report.sites.count("IDirect3DSurface9::LockRect") || report.sites.count("IDirect3DTexture9::LockRect"));
    EXPECT_TRUE(report.Injectable("IDirect3DDevice9::UpdateTexture"));
    EXPECT_TRUE(report.Injectable("win32 GetProcAddress"));
}

}  // namespace
