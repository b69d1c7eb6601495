// Texture creation throughput: CreateTextureFromImageMemory of a 1024 x 1024
// 32-bit DDS as the plug-in loads it, against a memcpy of the image; and a
// box mip chain 2048 x 2048 -> 1 x 1 through GenerateMipLevels, against a
// plain 2 x 2 byte-averaging loop. Items are source pixels.
#include <benchmark/benchmark.h>

#include <d3d9.h>
#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cstring>
#include <vector>

#include "filter/filter_flags.h"
#include "texture/create_texture.h"
#include "texture/level_loading.h"

namespace {

// One window, Direct3D object and device for the whole program.
struct BenchDevice {
    BenchDevice()
    {
        // Rendering is switched off before the device is created.
        D3DStandInSetRendering(false);
        window = StandInCreateWindow(64, 48);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters = D3DStandInWindowedParameters(64, 48);
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                          &device);
    }
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

BenchDevice& Device()
{
    static BenchDevice* instance = new BenchDevice;  // lives to the end of the program
    return *instance;
}

std::vector<uint8_t> MakeDds32(uint32_t width, uint32_t height)
{
    // 128 header bytes followed by width x height 4-byte pixels; 1024 x 1024 gives 4194432 bytes.
    std::vector<uint8_t> file(128 + size_t(width) * height * 4);
    const uint32_t header[32] = {0x20534444u, 124,      0x100F, height, width,       width * 4, 0, 1, 0,  0,    0,
                                 0,           0,        0,      0,      0,           0,         0, 0, 32, 0x41, 0,
                                 32,          0xFF0000, 0xFF00, 0xFF,   0xFF000000u, 0x1000,    0, 0, 0,  0};
    for (size_t i = 0; i < 32; ++i) {
        // Each 32-bit header word is stored low byte first.
        for (size_t b = 0; b < 4; ++b) file[i * 4 + b] = static_cast<uint8_t>(header[i] >> (8 * b));
    }
    for (size_t i = 128; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 29 + (i >> 11));
    return file;
}

constexpr uint32_t kImageSize = 1024;
constexpr uint32_t kChainSize = 2048;

void BM_CreateTextureFromDds(benchmark::State& state)
{
    IDirect3DDevice9* device = Device().device;
    const std::vector<uint8_t> file = MakeDds32(kImageSize, kImageSize);
    for (auto _ : state) {
        IDirect3DTexture9* texture = nullptr;
        const HRESULT hr = CreateTextureFromImageMemory(device, file.data(), static_cast<uint32_t>(file.size()), 0, 0,
                                                        1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, FilterNone, FilterNone,
                                                        0, nullptr, nullptr, &texture);
        // On failure the loop ends before Release, which would otherwise be called on a null
        // texture.
        if (hr != S_OK) {
            state.SkipWithError("CreateTextureFromImageMemory failed");
            break;
        }
        texture->Release();
    }
    // Counts source pixels, 1048576 per texture, the same items as the memcpy benchmark below.
    state.SetItemsProcessed(state.iterations() * int64_t(kImageSize) * kImageSize);
}
BENCHMARK(BM_CreateTextureFromDds)->Unit(benchmark::kMillisecond);

void BM_MemcpyImage(benchmark::State& state)
{
    // Same size as the DDS pixel data: 1024 x 1024 x 4 bytes.
    const std::vector<uint8_t> source(size_t(kImageSize) * kImageSize * 4, 0x5A);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kImageSize) * kImageSize);
}
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMillisecond);

// Pixels of the whole chain below level 0.
int64_t ChainSourcePixels()
{
    int64_t pixels = 0;
    // Sums every level that is read as a source, 2048² down to 2², i.e. 4^11 + ... + 4^1 = 5592404
    // pixels.
    for (uint32_t size = kChainSize; size > 1; size /= 2) pixels += int64_t(size) * size;
    return pixels;
}

void BM_GenerateMipLevelsBox(benchmark::State& state)
{
    IDirect3DDevice9* device = Device().device;
    IDirect3DTexture9* texture = nullptr;
    // Levels 0 creates the full chain, 12 levels down to 1 x 1.
    if (device->CreateTexture(kChainSize, kChainSize, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) !=
        D3D_OK) {
        state.SkipWithError("CreateTexture failed");
        return;
    }
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (uint32_t y = 0; y < kChainSize; ++y) {
        // Rows are stepped by the Pitch the lock reports rather than by width x 4.
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch;
        for (uint32_t x = 0; x < kChainSize * 4; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
    }
    texture->UnlockRect(0);
    for (auto _ : state) {
        // Each iteration rebuilds the levels below level 0 of the same texture.
        if (GenerateMipLevels(texture, nullptr, 0, FilterBox) != S_OK) {
            state.SkipWithError("GenerateMipLevels failed");
            break;
        }
    }
    // Released after the loop, including when an iteration has failed.
    texture->Release();
    state.SetItemsProcessed(state.iterations() * ChainSourcePixels());
}
BENCHMARK(BM_GenerateMipLevelsBox)->Unit(benchmark::kMillisecond);

// The reference: each level from the one above by a rounded 2 x 2 average of bytes.
void BM_HandAveragedChain(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> levels;
    // Sizes 2048 down to 1 give 12 buffers; the loop ends when size 1 halves to 0.
    for (uint32_t size = kChainSize; size >= 1; size /= 2) levels.emplace_back(size_t(size) * size * 4);
    for (size_t i = 0; i < levels[0].size(); ++i) levels[0][i] = static_cast<uint8_t>(i * 7 + (i >> 13) * 3);
    for (auto _ : state) {
        uint32_t size = kChainSize;
        // Level i is built from level i - 1, whose edge is size; size halves after each level.
        for (size_t level = 1; level < levels.size(); ++level, size /= 2) {
            const uint8_t* above = levels[level - 1].data();
            uint8_t* below = levels[level].data();
            const size_t abovePitch = size_t(size) * 4;
            const uint32_t half = size / 2;
            for (uint32_t y = 0; y < half; ++y) {
                const uint8_t* top = above + size_t(2 * y) * abovePitch;
                const uint8_t* bottom = top + abovePitch;
                uint8_t* out = below + size_t(y) * half * 4;
                for (uint32_t x = 0; x < half; ++x) {
                    for (uint32_t c = 0; c < 4; ++c) {
                        // Output pixel x reads source bytes 8x to 8x+7; e.g. x = 1, c = 2 reads
                        // top[10], top[14], bottom[10] and bottom[14].
                        const uint32_t p = x * 8 + c;
                        // Adding 2 before >> 2 rounds to nearest: 1, 2, 2, 2 gives (7 + 2) >> 2 =
                        // 2.
                        out[x * 4 + c] =
                            static_cast<uint8_t>((top[p] + top[p + 4] + bottom[p] + bottom[p + 4] + 2) >> 2);
                    }
                }
            }
        }
        // Only the 1 x 1 level is marked as used; it depends on every level above it.
        benchmark::DoNotOptimize(levels.back().data());
    }
    state.SetItemsProcessed(state.iterations() * ChainSourcePixels());
}
BENCHMARK(BM_HandAveragedChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
