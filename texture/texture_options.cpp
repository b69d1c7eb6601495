/*
 * Accepts null options, or options with at least one thread and the default DXT quality.
 */
#include "texture/texture_options.h"

HRESULT ValidateTextureOptions(const TextureOptions* options)
{
    if (options == nullptr) return D3D_OK;
    if (options->ThreadCount == 0) return D3DERR_INVALIDCALL;
    if (options->Quality != DxtQuality::Default) return D3DERR_INVALIDCALL;
    return D3D_OK;
}
