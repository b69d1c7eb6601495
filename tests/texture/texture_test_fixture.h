// Shared fixture of the texture library tests: a stand-in device made as the
// plug-in makes it, released at the end with a check that the test left no
// Direct3D object alive; and small image files built byte by byte.
#pragma once

#include <d3d9.h>
#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "com/com_holder.h"

class TextureDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    IDirect3DTexture9* MakeTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // Level `level` of `texture`; the caller releases it.
    static IDirect3DSurface9* Level(IDirect3DTexture9* texture, UINT level);
    // Every texel of a level of a lockable 32-bit texture, rows top to bottom.
    static std::vector<uint32_t> ReadLevel32(IDirect3DTexture9* texture, UINT level);
    // Fills a level of a lockable 32-bit texture from `texels` (width * height words).
    static void WriteLevel32(IDirect3DTexture9* texture, UINT level, const std::vector<uint32_t>& texels);
    // Texts of the recorded calls with the given prefix.
    static std::vector<std::string> Calls(const char* prefix) { return D3DStandInCallTexts(prefix); }
    static bool Called(const char* prefix) { return !D3DStandInCallTexts(prefix).empty(); }
    // Uses the "typical" profile with some caps bits removed and others added.
    static void UseTypicalWithCaps(DWORD removed, DWORD added);

    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

// A 32-bit A8R8G8B8 DDS file (texels row by row, 0xAARRGGBB, all levels in
// order, each level half the one above).
std::vector<uint8_t> MakeDds32(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                               uint32_t levels = 1);
// An 8-bit palettised bottom-up BMP; palette entries as 0x00RRGGBB.
std::vector<uint8_t> MakeBmp8(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                              const std::vector<uint8_t>& indices);
// A 24-bit bottom-up BMP; texels as 0x00RRGGBB.
std::vector<uint8_t> MakeBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);
