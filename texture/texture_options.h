// TextureOptions: what the ...Ex entry points of the texture library take
// beyond the arguments of the plain ones. A null pointer, or a structure left
// at its defaults, gives exactly the plain entry point's behaviour and bytes.
// Every extension travels in a field here, never in global or thread state;
// docs/extensions.md lists them.
#pragma once

#include <cstdint>

#include <d3d9.h>

// How DXT blocks are chosen when a level is compressed. Default is the
// library's original encoder, byte for byte; no other level exists yet.
enum class DxtQuality : uint8_t {
    Default = 0,
};

struct TextureOptions {
    // The most threads the call may use, the calling thread included (at
    // least 1). Results are the same bytes for every count; today every call
    // runs on the calling thread alone.
    uint32_t ThreadCount = 1;
    DxtQuality Quality = DxtQuality::Default;
};

// D3D_OK for a null pointer or options the library can honour;
// D3DERR_INVALIDCALL for a field out of its range.
HRESULT ValidateTextureOptions(const TextureOptions* options);
