// Textures per renderer from each kind of source: the decoded depth and the format asked of the
// renderer, refusals and undecodable bytes, forgetting a renderer and deleting its texture.
#include <Sphere/TextureContainer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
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
    // Application folders of the test's own with the picture under the data folder's
    // "Data/Res" and a copy outside them; answers the picture's path relative to the folders.
    std::u16string BmpFile()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qor-tex-XXXXXX").string();
        EXPECT_NE(nullptr, mkdtemp(tmpl.data()));
        m_folder = tmpl;
        for (const char* sub : {"/res", "/data/Data/Res", "/elsewhere"})
            std::filesystem::create_directories(m_folder + sub);
        const std::u16string res = U16(m_folder + "/res"), data = U16(m_folder + "/data");
        EXPECT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, data.c_str(), true));
        for (const char* name : {"/data/Data/Res/t.bmp", "/elsewhere/t.bmp"})
            EXPECT_TRUE(Image().SaveBMP(U16(m_folder + name).c_str()));
        return u"Data/Res/t.bmp";
    }
    static std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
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

// A picture path is looked up under the application's folders; a file elsewhere on disk, even
// named by its full path, is not read.
TEST_F(TextureContainerTest, APathIsReadFromTheApplicationFoldersOnly)
{
    BmpFile();
    struct Case {
        std::u16string path;
        bool read;
    };
    const Case cases[] = {
        {u"Data/Res/t.bmp", true},
        {u"\\Data\\Res\\t.bmp", true},
        {U16(m_folder + "/data/Data/Res/t.bmp"), true},
        {U16(m_folder + "/elsewhere/t.bmp"), false},
        {u"Data/Res/missing.bmp", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.path.begin(), k.path.end()));
        qortest::ModelRenderRecorder r;
        TextureContainer texture(k.path.c_str());
        EXPECT_EQ(texture.GetTexture(&r), k.read ? 1u : 0xFFFFFFFFu);
        EXPECT_EQ(r.Count("LoadTexture"), k.read ? 1u : 0u);
    }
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
