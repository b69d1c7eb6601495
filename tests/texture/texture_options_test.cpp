// CreateTextureFromImageMemoryEx: null or default options give the plain
// call's texture byte for byte; options out of range fail before anything is
// created.
#include "texture_test_fixture.h"

#include "com/com_holder.h"
#include "filter/filter_flags.h"
#include "texture/create_texture.h"

namespace {

// Every Create call builds the same file, so textures made with different options can be compared
// level by level with the plain call's texture.
class TextureOptionsTest : public TextureDeviceTest {
protected:
    // A 12 x 10 gradient with a full chain, so that filtering and mip
    // generation both run.
    HRESULT Create(const TextureOptions* options, IDirect3DTexture9** texture)
    {
        std::vector<uint32_t> texels(12 * 10);
        // i * 0x020301 stays below 0x01000000 for all 120 texels (i = 119 gives 0xEF6577), so the
        // gradient never reaches the alpha byte and every texel stays opaque.
        for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 0x020301u);
        const std::vector<uint8_t> file = MakeDds32(12, 10, texels);
        // DEFAULT_VALUE width and height round up to the next power of two, 12 and 10 both to 16.
        // The file holds one level, so four of the five levels come from the mip filter.
        return CreateTextureFromImageMemoryEx(m_device, file.data(), static_cast<uint32_t>(file.size()), DEFAULT_VALUE,
                                              DEFAULT_VALUE, DEFAULT_VALUE, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                              DEFAULT_VALUE, DEFAULT_VALUE, 0, nullptr, nullptr, texture, options);
    }

    std::vector<std::vector<uint32_t>> Levels(IDirect3DTexture9* texture)
    {
        std::vector<std::vector<uint32_t>> levels;
        for (UINT level = 0; level < texture->GetLevelCount(); ++level) levels.push_back(ReadLevel32(texture, level));
        return levels;
    }
};

TEST_F(TextureOptionsTest, NullAndDefaultOptionsGiveThePlainCallsTexture)
{
    ComHolder<IDirect3DTexture9> plain;
    ASSERT_EQ(Create(nullptr, plain.Receive()), S_OK);
    ASSERT_EQ(plain->GetLevelCount(), 5u);  // 16 x 16 down to 1 x 1

    TextureOptions defaults;
    TextureOptions manyThreads;
    manyThreads.ThreadCount = 7;
    // A thread count of 7 must leave every texel unchanged, not just the level count.
    for (const TextureOptions* options : {&defaults, &manyThreads}) {
        ComHolder<IDirect3DTexture9> texture;
        ASSERT_EQ(Create(options, texture.Receive()), S_OK);
        EXPECT_EQ(Levels(texture.Get()), Levels(plain.Get())) << "threads " << options->ThreadCount;
    }
}

TEST_F(TextureOptionsTest, OptionsOutOfRangeFailBeforeAnythingIsCreated)
{
    struct Case {
        const char* what;
        TextureOptions options;
    };
    TextureOptions noThreads;
    noThreads.ThreadCount = 0;
    TextureOptions unknownQuality;
    unknownQuality.Quality = static_cast<DxtQuality>(99);
    // Each case changes one field from the defaults.
    for (const Case& c : {Case{"no threads", noThreads}, Case{"unknown quality", unknownQuality}}) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Create(&c.options, &texture), D3DERR_INVALIDCALL) << c.what;
        EXPECT_EQ(texture, nullptr) << c.what;
        // No live texture after a rejected call shows that the options are checked before
        // CreateTexture runs.
        EXPECT_EQ(D3DStandInLiveObjects().textures, 0) << c.what;
    }
}

}  // namespace
