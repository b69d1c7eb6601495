// ACC_LOADTEXTURE: the host's BMP file, read whole, kept as a 32-bit DDS image
// and created as a device texture of one unfiltered level.
#include "plugin/dds_image.h"
#include "plugin/device_textures.h"
#include "plugin/entry_points.h"
#include "plugin/host_bitmap.h"
#include "plugin/plugin_state.h"
#include "plugin/whole_file.h"
#include "texture/create_texture.h"

#include <cstring>

namespace {

// Filter flag "none": the image is placed in the top-left corner of the
// power-of-two texture as it is.
constexpr uint32_t kNoFilter = 1;

HRESULT CreateLoadedTexture(const KeptImage& image, IDirect3DTexture9** texture)
{
    IDirect3DDevice9* device = g_pluginState.device;
    // Without a device the texture library would refuse the call.
    if (!device) return D3DERR_INVALIDCALL;
    return CreateTextureFromImageMemory(device, image.data, image.size, 0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        kNoFilter, kNoFilter, 0, nullptr, nullptr, texture);
}

}  // namespace

int LoadDeviceTexture(tagZOTTEXTURE* record)
{
    // The host's name ends before the field does; a record whose name runs on
    // is read only up to the field's end.
    char fileName[sizeof(record->fileName) + 1];
    std::memcpy(fileName, record->fileName, sizeof(record->fileName));
    fileName[sizeof(record->fileName)] = '\0';

    const WholeFile file = ReadWholeFile(fileName);
    if (!file.bytes) return 0;
    HostBitmap bitmap;
    if (ReadHostBitmap(file.bytes.get(), file.size, &bitmap) != ReadResult::Ok) return 0;
    KeptImage image;
    if (BuildDdsImage(bitmap, record->blackTransparent != 0, &image) != ReadResult::Ok) return 0;

    // A record loaded again gives up what its previous load made.
    ReleaseRecordTexture(*record);
    FreeKeptImage(record->imageData);
    record->imageData = image.data;
    record->imageSize = static_cast<int32_t>(image.size);

    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = CreateLoadedTexture(image, &texture);
    if (result != S_OK) {
        // Only exactly 0 is success; a texture handed back with any other result is not kept.
        if (texture) texture->Release();
        return 0;
    }
    record->texture = texture;
    return 1;
}

int ACC_LOADTEXTURE(tagZOT*, tagZOTTEXTURE* texture)
{
    return texture ? LoadDeviceTexture(texture) : 0;
}
