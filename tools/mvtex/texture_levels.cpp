/*
 * Computes how texture levels are laid out in memory and copies them out. DescribeTexture takes
 * format, pool and usage from level 0 and each level's size and layout. ReadTextureLevels builds
 * on it, locking each level read-only and copying `rowBytes` per row so the pitch padding is
 * dropped.
 */
#include "tools/mvtex/texture_levels.h"

#include <cstring>

#include "pixel/pixel_format.h"
#include "tools/mvtex/format_names.h"

// Handles three cases. A block format with 8-byte blocks at 10 x 10 gives 3 blocks x 8 = 24 bytes
// per row and 3 rows. A pair format at width 5 gives 3 pairs x 4 = 12 bytes. A 24-bit format at
// width 3 gives (72 + 7) / 8 = 9 bytes.
bool LevelLayoutOf(uint32_t format, uint32_t width, uint32_t height, LevelLayout* layout)
{
    uint32_t block = DxtBlockBytes(format);
    if (block != 0) {
        *layout = LevelLayout{((width + 3) / 4) * block, (height + 3) / 4};
        return true;
    }
    if (IsPairFormat(format)) {
        *layout = LevelLayout{((width + 1) / 2) * 4, height};
        return true;
    }
    const PixelFormatInfo& info = FindPixelFormatInfo(format);
    // The lookup counts only when it returns the same format; otherwise the code is treated as
    // unknown.
    if (info.Format != format || info.Class == FormatClass::DepthStencil || info.BitsPerPixel == 0) {
        return false;
    }
    *layout = LevelLayout{(width * info.BitsPerPixel + 7) / 8, height};
    return true;
}

HRESULT DescribeTexture(IDirect3DTexture9* texture, TextureContents* contents)
{
    contents->levels.clear();
    DWORD count = texture->GetLevelCount();
    for (DWORD level = 0; level < count; ++level) {
        D3DSURFACE_DESC desc{};
        HRESULT hr = texture->GetLevelDesc(level, &desc);
        if (hr != D3D_OK) return hr;
        if (level == 0) {
            contents->format = desc.Format;
            contents->pool = desc.Pool;
            contents->usage = desc.Usage;
        }
        TextureLevel entry;
        entry.width = desc.Width;
        entry.height = desc.Height;
        // Every level is checked, and one without a known layout fails the whole description with
        // E_FAIL.
        if (!LevelLayoutOf(desc.Format, desc.Width, desc.Height, &entry.layout)) return E_FAIL;
        contents->levels.push_back(std::move(entry));
    }
    return D3D_OK;
}

HRESULT ReadTextureLevels(IDirect3DTexture9* texture, TextureContents* contents, std::string* error)
{
    HRESULT hr = DescribeTexture(texture, contents);
    if (hr != D3D_OK) {
        *error = "the texture could not be described: " + HresultName(hr);
        return hr;
    }
    for (uint32_t level = 0; level < contents->levels.size(); ++level) {
        TextureLevel& entry = contents->levels[level];
        D3DLOCKED_RECT locked{};
        hr = texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
        if (hr != D3D_OK) {
            *error = "level " + std::to_string(level) + " cannot be read back (" + HresultName(hr) + ")";
            // Adds the likely cause when the pool and usage match the case that cannot be locked.
            if (contents->pool == D3DPOOL_DEFAULT && (contents->usage & D3DUSAGE_DYNAMIC) == 0) {
                *error += ": a D3DPOOL_DEFAULT texture is lockable only with D3DUSAGE_DYNAMIC";
            }
            return hr;
        }
        const LevelLayout& layout = entry.layout;
        // A negative pitch or one shorter than a packed row is rejected, and the level is unlocked
        // before returning.
        if (locked.Pitch < 0 || static_cast<uint32_t>(locked.Pitch) < layout.rowBytes) {
            texture->UnlockRect(level);
            *error = "level " + std::to_string(level) + " has a pitch shorter than its rows";
            return E_FAIL;
        }
        // The size is computed in size_t so the 32-bit product cannot overflow.
        entry.bytes.resize(size_t{layout.rowBytes} * layout.rows);
        const auto* source = static_cast<const uint8_t*>(locked.pBits);
        for (uint32_t row = 0; row < layout.rows; ++row) {
            std::memcpy(entry.bytes.data() + size_t{row} * layout.rowBytes,
                        source + size_t{row} * static_cast<uint32_t>(locked.Pitch), layout.rowBytes);
        }
        // Each level is unlocked before the next is locked, so only one lock is held at a time.
        texture->UnlockRect(level);
    }
    return D3D_OK;
}
