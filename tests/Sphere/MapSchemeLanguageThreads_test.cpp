// Language selection on one thread while others read icons and texture images of the same open
// file: each seek-and-read holds the file's lock, so every icon read gives its own bytes.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Platform/Graphics/Offscreen.h>
#include <Sphere/MapSchemeData.h>
#include <support/MapSchemeFixture.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MapSchemeLanguageThreads_test {

using mapcustomization::CMapSchemeResource;
using TData = CMapSchemeResource::TData;
namespace msw = mapschemewriter;

class MapSchemeLanguageThreadsTest : public qortest::MapSchemeFixture {};

// The icon reader checks bytes while the texture reader exists to add reads at other offsets. The
// main thread does the selecting itself and is the one that ends both loops.
TEST_F(MapSchemeLanguageThreadsTest, SelectionDoesNotInterleaveWithIconAndTextureReads)
{
    msw::TMapScheme m;
    m.schemes.emplace_back();
    m.schemes.back().id = std::string("d");
    // Blob 0 is 200 equal bytes, so a reader can tell its own data from the size and the two end
    // bytes. Blob 1 just has to be there to be read.
    m.blobs = std::vector<std::string>{std::string(200, 'i'), "not an image"};
    m.genericCategories.push_back({msw::BlobReference(*m.blobs, 0), {}, 1u});
    m.textures.push_back({std::string("t"), msw::BlobReference(*m.blobs, 1)});
    std::vector<msw::TLanguage> languages(2);
    languages[0].code = std::string("deu");
    languages[1].code = std::string("fra");
    for (int k = 0; k < 400; ++k) {
        languages[0].strings.push_back("deu " + std::to_string(k));
        languages[1].strings.push_back("fra " + std::to_string(k));
    }
    m.translations = languages;
    const pz::shared_ptr<CMapSchemeResource> resource = LoadInstance(msw::WriteMapScheme(m));
    ASSERT_TRUE(resource);
    const TData& data = *resource->GetData();
    const uint32 icon = data.m_GenericCategories[0].m_IconRef;
    const mapcustomization::CTexture* texture = resource->GetTexture("t");
    ASSERT_NE(texture, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        // `t` is captured by value because the loop variable changes and ends while the threads
        // still run. The rest is captured by reference and outlives them, since they are joined
        // below.
        readers.emplace_back([&, t]() {
            while (!done.load()) {
                if (t == 0) {
                    const pz::shared_ptr<pz::BlobData> blob = TData::TIconBlobDataSource(icon, data.m_file).GetData();
                    if (!blob || blob->GetSize() != 200 || blob->GetData()[0] != 'i' || blob->GetData()[199] != 'i')
                        ++bad;
                } else {
                    pz::Offscreen image;
                    // Not an image: only the read matters.
                    texture->GetImage(image, 16);
                }
            }
        });
    }
    // A plain int is enough here because the readers never touch it, unlike `bad`.
    int failed = 0;
    for (int k = 0; k < 200; ++k)
        failed += !resource->SelectLanguage(pz::TLanguageCode(k % 2 ? "fra" : "deu", pz::TLanguageCode::eNormalizeResource));
    // This must come before the joins, as the readers loop until they see it.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(bad.load(), 0);
    // The last pass has k = 199, which is odd and so selects "fra". String 0 of that record
    // belongs to the first scheme's name.
    EXPECT_EQ(pz::StringA(resource->GetScheme(0).GetName()).GetString(), std::string("fra 0"));
}

} // namespace MapSchemeLanguageThreads_test
} // namespace
