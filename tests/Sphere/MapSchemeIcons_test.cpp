// Icons and texture images of the map scheme resource: icon ids, blobs read from the open file on
// each request, the blob layout, sizes from the file that are not believed, and texture images
// decoded as PNG or fitted vector graphics.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Platform/Graphics/Offscreen.h>
#include <Sphere/MapSchemeData.h>
#include <support/AssertionLines.h>
#include <support/CVGWriter.h>
#include <support/CaptureLog.h>
#include <support/MapSchemeFixture.h>
#include <support/SpacedHex.h>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace MapSchemeIcons_test {

using namespace mapcustomization;
using TData = CMapSchemeResource::TData;
namespace msw = mapschemewriter;

// The source type, 50, fills the top byte of a 64-bit icon id and the blob reference the low 32
// bits, so the two can be joined with OR without overlapping. The cast comes before the shift
// because an int can't be shifted by 56.
constexpr uint64_t kSource = uint64_t(50) << 56;
// The reference of a record without an icon. It still gives a non-zero id, so validity can't be
// judged from the id alone.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The rectangle stays 10 x 10 whatever the size, so the images differ only in the width and height
// they declare.
std::string Cvg(float width, float height)
{
    qortest::CvgWriter image(0); // float sizes, so any value can be written
    image.Size(width, height).FillRect(0, 0, 10, 10, 0xFF336699u).End();
    const qortest::CvgWriter::Bytes bytes = image.Image();
    return std::string(bytes.begin(), bytes.end());
}

// The image goes through a memory buffer, and the result is built with an explicit length because
// PNG data contains zero bytes.
std::string Png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Needs a blob that exists: the tests check the pointer first. The length is passed along, so zero
// bytes inside the data don't cut the text short.
std::string Bytes(const pz::shared_ptr<pz::BlobData>& blob)
{
    return std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize());
}

// Indices into the blob list of Described. kBlobs is the count that sizes the list, so new entries
// go before it.
enum EBlob { kAbc, kLong, kWide, kTall, kPng, kFlat, kZeroWidth, kNegative, kNan, kInfinite, kHuge, kSliver, kRunsPast, kBlobs };

// POI labels 1 and 2 share the "ABC" blob, 3 has none; chain 4 and the generic category show
// the wide vector image. One texture per image blob, "past" beyond the file, "runsPast" at a
// length that runs past the file's end.
msw::TMapScheme Described()
{
    // All the blobs are filled in before the first reference is taken, and the same list goes into
    // the scheme unchanged, so the references match what is written.
    std::vector<std::string> blobs(kBlobs);
    blobs[kAbc] = "ABC";
    blobs[kLong] = std::string(200, 'x');
    blobs[kWide] = Cvg(200, 100);
    blobs[kTall] = Cvg(100, 300);
    blobs[kPng] = Png(7, 5);
    blobs[kFlat] = Cvg(0, 0);
    blobs[kNegative] = Cvg(-200, 100);
    blobs[kZeroWidth] = Cvg(0, 100);
    blobs[kNan] = Cvg(std::numeric_limits<float>::quiet_NaN(), 100);
    blobs[kInfinite] = Cvg(std::numeric_limits<float>::infinity(), 100);
    // 1e38 is still a finite float, the largest being about 3.4e38, but 64 times that is not.
    blobs[kHuge] = Cvg(1e38f, 1e38f);
    blobs[kSliver] = Cvg(1000, 1);
    // Two bytes that also read as a length, seven bits per byte with the low group first: 0x7F +
    // (0x7F << 7) = 0x3FFF. The "runsPast" texture points one byte into the blob, past its own
    // one-byte length, to have them read that way.
    blobs[kRunsPast] = "\xFF\x7F";
    msw::TMapScheme m;
    m.schemes.emplace_back();
    // This reference holds only as long as no further scheme is added to the vector.
    msw::TScheme& s = m.schemes.back();
    s.id = std::string("d");
    const uint32_t abc = msw::BlobReference(blobs, kAbc);
    for (uint32_t id : {1u, 2u, 3u}) {
        msw::TLabel label;
        label.id = id;
        label.icon = id == 3 ? kNone : abc;
        s.pois.push_back(label);
    }
    msw::TChain chain;
    chain.id = 4;
    chain.icon = msw::BlobReference(blobs, kWide);
    s.chains.push_back(chain);
    msw::TGenericCategory generic;
    generic.id = 1;
    generic.icon = msw::BlobReference(blobs, kWide);
    m.genericCategories.push_back(generic);
    const struct {
        const char* id;
        uint32_t image;
    } textures[] = {
        {"wide", msw::BlobReference(blobs, kWide)},
        {"tall", msw::BlobReference(blobs, kTall)},
        {"png", msw::BlobReference(blobs, kPng)},
        {"flat", msw::BlobReference(blobs, kFlat)},
        {"negative", msw::BlobReference(blobs, kNegative)},
        {"zeroWidth", msw::BlobReference(blobs, kZeroWidth)},
        {"nan", msw::BlobReference(blobs, kNan)},
        {"infinite", msw::BlobReference(blobs, kInfinite)},
        {"huge", msw::BlobReference(blobs, kHuge)},
        {"sliver", msw::BlobReference(blobs, kSliver)},
        {"past", 0x00FFFFFFu},
        // The blob's own bytes read as a length: 0x3FFF, far beyond the end.
        {"runsPast", msw::BlobReference(blobs, kRunsPast) + 1},
    };
    for (const auto& t : textures) {
        msw::TTexture texture;
        texture.id = std::string(t.id);
        texture.image = t.image;
        m.textures.push_back(texture);
    }
    m.blobs = blobs;
    return m;
}

// Each test writes the described scheme to bytes, loads it and keeps both, so that references
// found in the loaded records can be looked up in the file's bytes.
class MapSchemeIconsTest : public qortest::MapSchemeFixture {
protected:
    void SetUp() override
    {
        MapSchemeFixture::SetUp();
        m_File = msw::WriteMapScheme(Described());
        m_pResource = LoadInstance(m_File);
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // resource without checking it.
        ASSERT_TRUE(m_pResource);
    }
    void TearDown() override
    {
        // The test's own hold on the resource is dropped before the base fixture takes down what
        // it set up.
        m_pResource.reset();
        MapSchemeFixture::TearDown();
    }
    // The accessors below go through m_pResource and return references into it. A test that resets
    // the resource must first take what it needs, as a reference or an icon.
    const TData& Data() const { return *m_pResource->GetData(); }
    const CScheme& Scheme() const { return m_pResource->GetDefScheme(); }
    // Read back from the loaded record of a label that shows "ABC", so no test has to work out
    // where the writer put the blob.
    uint32_t AbcReference() const { return Data().m_Schemes[0].m_PoiLabelInfos[0].m_IconRef; }

    std::string m_File;
    pz::shared_ptr<CMapSchemeResource> m_pResource;
};

TEST_F(MapSchemeIconsTest, BlobLayoutBothWays)
{
    const uint32_t abc = AbcReference();
    // Keeps substr within the file, as it throws for a start past the end.
    ASSERT_LT(abc + 4, m_File.size());
    EXPECT_EQ(qortest::SpacedHex(m_File.substr(abc, 4)), "03 41 42 43");
    // The long blob was listed next, so it starts right after the one length byte and three data
    // bytes of "ABC".
    const uint32_t longBlob = abc + 4;
    // 200 takes two length bytes: its low seven bits, 0x48, with the continuation bit give C8, and
    // 200 >> 7 gives 01. The 78 is the first 'x'.
    EXPECT_EQ(qortest::SpacedHex(m_File.substr(longBlob, 3)), "C8 01 78");
    const TData::TIconBlobDataSource shortSource(abc, Data().m_file);
    const TData::TIconBlobDataSource longSource(longBlob, Data().m_file);
    const pz::shared_ptr<pz::BlobData> shortBlob = shortSource.GetData();
    const pz::shared_ptr<pz::BlobData> longData = longSource.GetData();
    ASSERT_TRUE(shortBlob && longData);
    EXPECT_EQ(Bytes(shortBlob), "ABC");
    EXPECT_EQ(Bytes(longData), std::string(200, 'x'));
    EXPECT_EQ(int(shortBlob->GetType()), 0x412C);
}

TEST_F(MapSchemeIconsTest, IconIdsAreTheSourceTypeAndTheReference)
{
    const CScheme& s = Scheme();
    const uint32_t abc = AbcReference();
    EXPECT_EQ(s.GetPoiLabelInfo(1).GetIcon().GetUuid(), kSource | abc);
    // Two labels that share a blob get the same id, since the id is made from the blob's place and
    // not from the label.
    EXPECT_EQ(s.GetPoiLabelInfo(2).GetIcon().GetUuid(), s.GetPoiLabelInfo(1).GetIcon().GetUuid());
    const pz::Icon none = s.GetPoiLabelInfo(3).GetIcon();
    EXPECT_EQ(none.GetUuid(), kSource | kNone);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(TData::TIconBlobDataSource(kNone, Data().m_file).GetData());
    // A vector-graphics blob: the icon measures it.
    const pz::Icon chain = s.GetChainInfo(4).GetIcon();
    EXPECT_TRUE(chain.IsValid());
    EXPECT_EQ(chain.GetSize().width, 200);
    EXPECT_EQ(chain.GetSize().height, 100);
    // A chain and a generic category share an id in the same way. The category is fetched by its
    // index, 0, though its own id is 1.
    EXPECT_EQ(m_pResource->GetGenericPoiCategory(0).GetIcon().GetUuid(), chain.GetUuid());
}

TEST_F(MapSchemeIconsTest, BlobIsReadOnEachRequestAndOutlivesTheResource)
{
    const TData::TIconBlobDataSource source(AbcReference(), Data().m_file);
    const pz::shared_ptr<pz::BlobData> first = source.GetData();
    const pz::shared_ptr<pz::BlobData> second = source.GetData();
    ASSERT_TRUE(first && second);
    // Both blobs are still held here, so different addresses mean two separate reads; had the
    // first been released, the second could have landed on its address.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(Bytes(second), "ABC");

    const pz::Icon icon = Scheme().GetChainInfo(4).GetIcon();
    m_pResource.reset();
    // Makes sure the resource is really gone, so that the icon can't be answered from a live
    // instance.
    ASSERT_FALSE(CMapSchemeResource::Instance(nullptr));
    EXPECT_TRUE(icon.IsValid());
    EXPECT_EQ(icon.GetSize().width, 200);
}

TEST_F(MapSchemeIconsTest, SourceWithoutFileReportsItAndHasNoData)
{
    // A copy of the record: it outlives the resource, as a clone's records may.
    const TData::TLabelInfo label = Data().m_Schemes[0].m_PoiLabelInfos[0];
    // Capturing starts before both the source without a file and the icon without an instance, as
    // their reports are counted together below.
    qortest::ScopedCaptureLog log;
    const TData::TIconBlobDataSource orphan(AbcReference(), pz::shared_ptr<pz::BinFile>());
    EXPECT_FALSE(orphan.GetData());
    m_pResource.reset();
    // No instance left to read from: an icon without data.
    const pz::Icon icon = label.GetIcon();
    EXPECT_FALSE(icon.IsValid());
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 2u);
    for (const std::string& line : asserted)
        EXPECT_NE(line.find("|m_file"), std::string::npos) << line;
}

TEST_F(MapSchemeIconsTest, SizesFromTheFileAreCheckedAgainstIt)
{
    // Lengths hold seven bits per byte, low group first. "81 80 80 80 00" is 1 spread over five
    // bytes and is accepted; the same value in six bytes is refused. "FF FF FF 7F" is 268435455,
    // "FF FF FF FF 0F" is 4294967295, and "80 80 80 80 10" is 16 << 28, one more than 32 bits can
    // hold. In "length cut by the end" the reference meets 80, which announces another byte where
    // the file stops. A zero length gives no blob, not an empty one.
    const struct {
        const char* what;
        const char* hex;
        uint32_t reference;
        const char* bytes; // null: no data
    } cases[] = {
        {"one-byte length", "03 41 42 43", 0, "ABC"},
        {"zero length", "00 41", 0, nullptr},
        {"five-byte length", "81 80 80 80 00 41", 0, "A"},
        {"six-byte length", "81 80 80 80 80 00 41", 0, nullptr},
        {"length past the end", "05 41 42", 0, nullptr},
        {"huge length", "FF FF FF 7F 41", 0, nullptr},
        {"largest length", "FF FF FF FF 0F 41", 0, nullptr},
        {"length over 32 bits", "80 80 80 80 10 41", 0, nullptr},
        {"length cut by the end", "03 41 42 43 80", 4, nullptr},
        {"reference at the end", "03 41 42 43", 4, nullptr},
        {"reference past the end", "03 41 42 43", 100, nullptr},
    };
    for (const auto& c : cases) {
        std::string raw;
        // Steps over two digits and the space after them; the last pair has no space, so a step of
        // three would jump over the terminating zero.
        for (const char* p = c.hex; *p; p += (p[2] ? 3 : 2))
            raw += char(std::stoi(std::string(p, 2), nullptr, 16));
        const std::u16string path = SchemeFile(raw, "raw.bin");
        const pz::shared_ptr<pz::BinFile> file = pz::make_shared<pz::BinFile>();
        ASSERT_TRUE(file->Open(path.c_str(), pz::BinFile::eRead)) << c.what;
        // Counts every large request, refusing none: a length is believed only within the file.
        pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(1u << 16);
        plan.skip = ~0ull;
        // Declared outside the inner block because it is examined after the fault plan has ended.
        pz::shared_ptr<pz::BlobData> blob;
        qortest::ScopedCaptureLog log;
        {
            qortest::ScopedHeapFaults faults(plan);
            blob = TData::TIconBlobDataSource(c.reference, file).GetData();
            // With a threshold of 65536 bytes, a buffer requested for the 268435455 of "huge
            // length" would be counted, so 0 means the length was refused before any such request.
            EXPECT_EQ(pz::MemMgr::GetRequestCount(), 0u) << c.what;
        }
        // Bad sizes in a file are turned down quietly, unlike a source without a file, which is
        // reported.
        EXPECT_TRUE(qortest::AssertionLines(log).empty()) << c.what;
        if (c.bytes) {
            ASSERT_TRUE(blob) << c.what;
            EXPECT_EQ(Bytes(blob), c.bytes) << c.what;
        } else {
            EXPECT_FALSE(blob) << c.what;
        }
    }
}

TEST_F(MapSchemeIconsTest, TextureImages)
{
    // The size is the box a vector image is fitted into with its proportions kept, and 0 acts as
    // 64. "wide", 200 x 100, becomes 64 x 32; "tall", 100 x 300, becomes 21 x 64, as 21.3 is cut
    // down. "sliver" would be 0.064 rows high in 64 pixels and is refused. A PNG keeps its own 7 x
    // 5 at either size.
    const struct {
        const char* texture;
        unsigned size;
        bool decoded;
        int width, height;
    } cases[] = {
        {"png", 0, true, 7, 5},
        {"png", 100, true, 7, 5},
        {"wide", 0, true, 64, 32},
        {"wide", 100, true, 100, 50},
        {"tall", 0, true, 21, 64},
        {"tall", 30, true, 10, 30},
        {"flat", 0, false, 0, 0},
        {"negative", 0, false, 0, 0},
        {"zeroWidth", 0, false, 0, 0},
        {"nan", 0, false, 0, 0},
        {"infinite", 0, false, 0, 0},
        // Finite, but h * s overflows a float.
        {"huge", 0, true, 64, 64},
        // 1000 x 1 in 64 pixels is no row; in 1000 it is one.
        {"sliver", 0, false, 0, 0},
        {"sliver", 1000, true, 1000, 1},
        {"past", 0, false, 0, 0},
        {"runsPast", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        const CTexture* texture = m_pResource->GetTexture(c.texture);
        // The texture record is found even when its image can't be read; that shows only when the
        // image is requested.
        ASSERT_NE(texture, nullptr) << c.texture;
        pz::Offscreen image;
        const bool decoded = texture->GetImage(image, c.size);
        EXPECT_EQ(decoded, c.decoded) << c.texture << " " << c.size;
        // A wrong outcome is already reported above, and the 0 x 0 of the refused rows is a filler
        // that is not compared.
        if (decoded && c.decoded) {
            EXPECT_EQ(image.GetWidth(), c.width) << c.texture << " " << c.size;
            EXPECT_EQ(image.GetHeight(), c.height) << c.texture << " " << c.size;
        }
    }
}

} // namespace MapSchemeIcons_test
} // namespace
