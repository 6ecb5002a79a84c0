#include <DBReader/Storage/Header/QTMapHeader.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace QTMapHeader_test {

using DBReader::CQTMapHeader;
using mapwriter::CWorldMapWriter;
using Bytes = std::vector<uint8_t>;

// Records what each memory handler received: section id, payload and the stream object.
struct TSeen {
    int id;
    Bytes payload;
    const pz::BinMem* stream;
};

class SectionStream : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Folder.IsValid());
    }
    // Kept streams live on the platform's heap.
    void TearDown() override
    {
        m_Kept.clear();
        qortest::PlatformTest::TearDown();
    }
    // A handler that records and answers result; keep: the handler holds on to the stream.
    CQTMapHeader::TMemHandler Recorder(int id, bool result = true, bool keep = false)
    {
        return CQTMapHeader::TMemHandler([this, id, result, keep](pz::shared_ptr<pz::BinMem> mem) {
            Bytes payload(mem->GetBuffer(), mem->GetBuffer() + mem->GetSize());
            m_Seen.push_back({id, payload, mem.get()});
            if (keep)
                m_Kept.push_back(mem);
            return result;
        });
    }
    bool Read(CQTMapHeader& header, const CWorldMapWriter& map)
    {
        return header.Initialize(m_Folder.Write("WM_1.map", map.Bytes()).c_str());
    }

    qortest::WorldMapFolder m_Folder;
    std::vector<TSeen> m_Seen;
    std::vector<pz::shared_ptr<pz::BinMem>> m_Kept;
};

TEST_F(SectionStream, HandsEachPayloadToItsHandlerAndSkipsTheRest)
{
    CQTMapHeader header;
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionBaseValues, Recorder(0)));
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionLanePatterns, Recorder(5)));
    // Ids without a handler (10 with no storage, 15 and above) and empty sections are passed by length.
    CWorldMapWriter map;
    map.Section(0, {1, 2, 3}).Section(10, Bytes(1000, 0xAB)).Section(5, {}).Section(15, {9}).Section(255, {8, 8});
    map.Section(5, {4, 5}).Section(0, {6});
    ASSERT_TRUE(Read(header, map));
    ASSERT_EQ(m_Seen.size(), 3u);
    EXPECT_EQ(m_Seen[0].id, 0);
    EXPECT_EQ(m_Seen[0].payload, (Bytes{1, 2, 3}));
    EXPECT_EQ(m_Seen[1].id, 5);
    EXPECT_EQ(m_Seen[1].payload, (Bytes{4, 5}));
    EXPECT_EQ(m_Seen[2].payload, (Bytes{6}));
}

TEST_F(SectionStream, ReusesOneMemoryStreamUnlessAHandlerKeepsIt)
{
    CQTMapHeader header;
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionBaseValues, Recorder(0)));
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionSignPatterns, Recorder(6, true, true)));
    CWorldMapWriter map;
    map.Section(0, {1}).Section(0, {2, 2}).Section(6, {3}).Section(0, {4});
    ASSERT_TRUE(Read(header, map));
    ASSERT_EQ(m_Seen.size(), 4u);
    EXPECT_EQ(m_Seen[0].stream, m_Seen[1].stream);
    EXPECT_EQ(m_Seen[1].stream, m_Seen[2].stream);
    // Section 6's handler kept the stream: the next section gets a new one, and the kept one
    // still holds section 6's bytes.
    EXPECT_NE(m_Seen[3].stream, m_Seen[2].stream);
    ASSERT_EQ(m_Kept.size(), 1u);
    EXPECT_EQ(Bytes(m_Kept[0]->GetBuffer(), m_Kept[0]->GetBuffer() + m_Kept[0]->GetSize()), (Bytes{3}));
}

TEST_F(SectionStream, FirstRegistrationWins)
{
    CQTMapHeader header;
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionAdminCountries, Recorder(1)));
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionAdminCountries, Recorder(2)));
    CWorldMapWriter map;
    map.Section(2, {7});
    ASSERT_TRUE(Read(header, map));
    ASSERT_EQ(m_Seen.size(), 1u);
    EXPECT_EQ(m_Seen[0].id, 1);
}

TEST_F(SectionStream, FileHandlerGetsTheFileAtThePayload)
{
    CQTMapHeader header;
    long seenAt = -1, seenSize = -1;
    ASSERT_TRUE(header.RegisterSectionListener(
        CQTMapHeader::eSectionWorldMapTiles, CQTMapHeader::TFileHandler([&](pz::shared_ptr<pz::BinFile> file) {
            seenAt = file->Tell();
            seenSize = file->GetSize();
            uint8 first = 0;
            file->Read(first); // moves the position: the stream must go on after the payload all the same
            return first == 0xAB;
        })));
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionBaseValues, Recorder(0)));
    CWorldMapWriter map;
    map.Section(0, {1}).Section(10, {0xAB, 0xCD}).Section(0, {2});
    ASSERT_TRUE(Read(header, map));
    EXPECT_EQ(seenAt, 6 + 5);
    EXPECT_EQ(seenSize, long(map.Bytes().size()));
    ASSERT_EQ(m_Seen.size(), 2u);
    EXPECT_EQ(m_Seen[1].payload, (Bytes{2}));
}

// Each stream must end exactly at the end of the file; what breaks it is a format error, which
// is what lets the reader tell a damaged file from a failed read.
TEST_F(SectionStream, RefusesStreamsThatDoNotEndAtTheEndOfTheFile)
{
    struct Case {
        const char* name;
        CWorldMapWriter map;
    };
    std::vector<Case> cases(4);
    cases[0].name = "section past the end";
    cases[0].map.Section(0, {1}).SectionClaiming(0, 10, {1, 2, 3});
    cases[1].name = "skipped section past the end";
    cases[1].map.SectionClaiming(9, 0xFFFFFFFFu, {1, 2, 3});
    cases[2].name = "torn section header";
    cases[2].map.Section(0, {1}).Raw({0, 1, 0});
    cases[3].name = "lone id byte";
    cases[3].map.Raw({0});
    for (const Case& c : cases) {
        CQTMapHeader header;
        ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionBaseValues, Recorder(0)));
        m_Seen.clear();
        EXPECT_FALSE(Read(header, c.map)) << c.name;
        EXPECT_TRUE(header.IsFormatError()) << c.name;
        // Nothing of a section that runs past the end reaches a handler.
        for (const TSeen& seen : m_Seen)
            EXPECT_EQ(seen.payload, (Bytes{1})) << c.name;
    }
}

TEST_F(SectionStream, AFailingHandlerStopsTheRead)
{
    CQTMapHeader header;
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionBaseValues, Recorder(0, false)));
    ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionLanePatterns, Recorder(5)));
    CWorldMapWriter map;
    map.Section(0, {1}).Section(5, {2});
    EXPECT_FALSE(Read(header, map));
    EXPECT_TRUE(header.IsFormatError());
    EXPECT_EQ(m_Seen.size(), 1u);
}

TEST_F(SectionStream, MissingFileIsLoggedAndNoFormatError)
{
    qortest::ScopedCaptureLog log;
    CQTMapHeader header;
    EXPECT_FALSE(header.Initialize(u"/nonexistent/folder/WM_1.map"));
    EXPECT_FALSE(header.IsFormatError());
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Error opening world map header"});
}

TEST_F(SectionStream, EmptyFileReads)
{
    CQTMapHeader header;
    EXPECT_TRUE(Read(header, CWorldMapWriter()));
}

} // namespace QTMapHeader_test
} // namespace
