// Textures per renderer from each kind of source: the decoded depth and the format asked of the
// renderer, refusals and undecodable bytes, forgetting a renderer and deleting its texture.
#include <Sphere/TextureContainer.h>
#include <Platform/Graphics/Offscreen.h>
#include <support/ModelRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
namespace TextureContainer_test {

using Strings = std::vector<std::string>;

class TextureContainerTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_image.reset();
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
        qortest::PlatformTest::TearDown();
    }
    // A 3 x 2 RGB picture.
    pz::Offscreen& Image()
    {
        m_image.reset(new pz::Offscreen(3, 2, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 0));
        return *m_image;
    }
    pz::BinMem BmpBytes()
    {
        pz::BinMem bytes;
        EXPECT_TRUE(Image().SaveBMP(bytes));
        return bytes;
    }
    std::u16string BmpFile()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qor-tex-XXXXXX").string();
        EXPECT_NE(nullptr, mkdtemp(tmpl.data()));
        m_folder = tmpl;
        const std::string path = m_folder + "/t.bmp";
        EXPECT_TRUE(Image().SaveBMP(std::u16string(path.begin(), path.end()).c_str()));
        return std::u16string(path.begin(), path.end());
    }
    std::unique_ptr<pz::Offscreen> m_image;
    std::string m_folder;
};

// Bytes decode to 32 bits (format 0x1080 asked), files to 24 (0x4200), a borrowed image keeps its
// own depth; every upload clamps to the edge with linear filters and resets the 2D binding.
TEST_F(TextureContainerTest, EachSourceUploadsWithTheFormatOfItsDepth)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TextureContainer>()> make;
        std::string load;
    };
    const Case cases[] = {
        {"bytes", [&] { return std::make_unique<TextureContainer>(BmpBytes()); }, "LoadTexture(image 3x2 0x1080 1 1 1 1) -> 1"},
        {"path", [&] { return std::make_unique<TextureContainer>(BmpFile().c_str()); },
         "LoadTexture(image 3x2 0x4200 1 1 1 1) -> 1"},
        {"image", [&] { return std::make_unique<TextureContainer>(&Image()); }, "LoadTexture(image 3x2 0x4200 1 1 1 1) -> 1"},
    };
    for (const Case& c : cases) {
        qortest::ModelRenderRecorder r;
        std::unique_ptr<TextureContainer> texture = c.make();
        EXPECT_TRUE(texture->LoadTexture(&r)) << c.name;
        EXPECT_EQ(r.Of("LoadTexture"), Strings{c.load}) << c.name;
        EXPECT_EQ(texture->GetTexture(&r), 1u) << c.name;
        EXPECT_FALSE(texture->LoadTexture(&r)) << c.name << ": already there, nothing reloaded";
        EXPECT_EQ(texture->GetTexture(&r), 1u) << c.name << ": the id is kept";
        EXPECT_EQ(r.Count("LoadTexture"), 1u) << c.name;
    }
}

TEST_F(TextureContainerTest, UnloadableSourcesGiveNoTextureAndRecordNothing)
{
    qortest::ModelRenderRecorder r;
    pz::BinMem junk;
    junk.Write("not an image", 12);
    TextureContainer bytes(junk);
    EXPECT_EQ(bytes.GetTexture(&r), 0xFFFFFFFFu);
    EXPECT_EQ(r.Count("LoadTexture"), 0u) << "nothing decoded, nothing asked of the renderer";
    TextureContainer missing(u"/nonexistent/qor/t.bmp");
    EXPECT_EQ(missing.GetTexture(&r), 0xFFFFFFFFu);

    // A refused upload is not recorded either: the next request asks again.
    TextureContainer image(&Image());
    r.refuseTextures = true;
    EXPECT_EQ(image.GetTexture(&r), 0xFFFFFFFFu);
    r.refuseTextures = false;
    EXPECT_EQ(image.GetTexture(&r), 1u);
    EXPECT_EQ(r.Count("LoadTexture"), 2u);
}

TEST_F(TextureContainerTest, RemoveRendererForgetsWithoutDeletingAndDeleteDeletes)
{
    qortest::ModelRenderRecorder a, b;
    TextureContainer texture(&Image());
    EXPECT_EQ(texture.GetTexture(&a), 1u);
    EXPECT_EQ(texture.GetTexture(&b), 1u);
    texture.RemoveRenderer(&a);
    EXPECT_EQ(texture.GetTexture(&a), 2u) << "uploaded anew";
    EXPECT_EQ(a.Count("DeleteTexture"), 0u) << "the old GL texture went with its context";
    EXPECT_TRUE(texture.DeleteTexture(&b));
    EXPECT_EQ(b.Of("DeleteTexture"), Strings{"DeleteTexture(1)"});
    EXPECT_FALSE(texture.DeleteTexture(&b)) << "no id left";
    EXPECT_EQ(b.Count("DeleteTexture"), 1u);
}

// The containers are dropped with no renderer call.
TEST_F(TextureContainerTest, DestructorsMakeNoRendererCall)
{
    qortest::ModelRenderRecorder r;
    {
        TextureContainer texture(&Image());
        texture.GetTexture(&r);
    }
    EXPECT_EQ(r.Count("DeleteTexture"), 0u);
}

} // namespace TextureContainer_test
} // namespace
