// The text renderer's files: the range cache read and written, the faces of the slots in stream
// and memory mode, FreeType on the platform heap, and the shared bidi parser pool.
#include "FontTest.h"

#include <Platform/Strings/BidiParser.h>

namespace qortest {
namespace FontRenderer_test {

using FR = pz::FontRenderer;

class FontFiles : public GraphicsTest {
protected:
    // Writes the cache under a fixed name, so a second call in the same folder replaces the first
    // file, and returns what LoadFont returned. The font path lies in the same folder, so the
    // faces a test has linked or written there are the ones found. A failed open is recorded as a
    // test failure of its own.
    bool LoadChff(FR& r, const ScopedFolder& folder, const Bytes& chff)
    {
        folder.Write("Fonts2.chf", chff);
        pz::BinFile file;
        EXPECT_TRUE(file.Open(U16(folder.File("Fonts2.chf")).c_str(), pz::BinFile::eRead));
        return r.LoadFont(file, U16(folder.File("Font.sys")).c_str(), 1, 1.0f);
    }
};

// A character's slot is the total length of the runs before its own plus its offset within that
// run. The end of a run is exclusive, so 0020-007F holds 0x5F characters.
TEST_F(FontFiles, RangesGiveGlyphSlotsAsRunningSums)
{
    ScopedFolder folder("ranges");
    FR r;
    // Slot 0 as the shipped file begins: 0000-0001, 000D-000E, then 0020-007F.
    ASSERT_TRUE(LoadChff(r, folder, ChffBytes({{{0x0000, 0x0001}, {0x000D, 0x000E}, {0x0020, 0x007F}},
                                               {{0x0041, 0x0043}, {0x0100, 0x0180}},
                                               {},
                                               {{0x1000, 0x10A0}},
                                               {},
                                               {},
                                               {}})));
    // The total of a style is the sum of its run lengths: 97 for slot 0, 2 + 128 = 130 for slot 1
    // and 160 for slot 3.
    EXPECT_EQ(r.m_GlyphSlots[0], 1 + 1 + 0x5F);
    EXPECT_EQ(r.m_GlyphSlots[1], 2 + 0x80);
    EXPECT_EQ(r.m_GlyphSlots[3], 0xA0);
    struct Case {
        int ch;
        FR::PFontStyle style;
        int slot;
    };
    // In bold, the run from 0x41 to 0x43 takes slots 0 and 1, so 0x0100 gets slot 2 and 0x017F
    // gets 2 + 0x7F = 129. The values 0x0043 and 0x00FF check the gap between the two runs at both
    // edges.
    const Case cases[] = {
        {0x0041, FR::fsRegular, 35},   // 2 + (0x41 - 0x20)
        {0x0000, FR::fsRegular, 0},    {0x000D, FR::fsRegular, 1},  {0x0020, FR::fsRegular, 2},
        {0x007E, FR::fsRegular, 96},   {0x007F, FR::fsRegular, -1}, // end is exclusive
        {0x0005, FR::fsRegular, -1},   // between runs
        {0x0042, FR::fsBold, 1},       {0x0100, FR::fsBold, 2},     {0x017F, FR::fsBold, 129},
        {0x0043, FR::fsBold, -1},      {0x00FF, FR::fsBold, -1},
        {0x0041, FR::fsItalic, -1},    // a slot without runs
        {0x1041 + 0x10000, FR::fsMyanmar, 0x41}, // only the low 16 bits count
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.CharToIndex(c.ch, c.style), c.slot) << std::hex << c.ch << " in slot " << c.style;
}

TEST_F(FontFiles, BadCacheFilesFailWithTheirMessage)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    Bytes shortRange = ChffBytes({{{0x20, 0x7F}}});
    // Dropping the last byte leaves the count of slot 0 intact but its only range incomplete, so
    // reading fails in the range and not at the count.
    shortRange.resize(shortRange.size() - 1);
    const Case cases[] = {
        {"signature", ChffBytes({{}, {}, {}, {}, {}, {}, {}}, 5, "CHFG"), "Invalid cached font file"},
        {"short signature", Bytes{'C', 'H', 'F'}, "Invalid cached font file"},
        {"version 4", ChffBytes({{}, {}, {}, {}, {}, {}, {}}, 4), "Invalid cached font file version"},
        {"no version", Bytes{'C', 'H', 'F', 'F', 5}, "Invalid cached font file version"},
        {"no slot 0 count", ChffBytes({}), "Unexpected style"},
        {"range cut short", shortRange, "Fail to read range"},
    };
    for (const Case& c : cases) {
        ScopedFolder folder("bad");
        ScopedCaptureLog log;
        FR r;
        EXPECT_FALSE(LoadChff(r, folder, c.bytes)) << c.what;
        // Exactly one line is expected, so loading has to stop at the first error and report it
        // once.
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_EQ(LogMessage(log.lines()[0]), std::string("<Platform><pz::FontRenderer::LoadFont> ") + c.message)
            << c.what;
    }
}

TEST_F(FontFiles, FileEndingAfterSlot3LeavesLaterSlotsEmpty)
{
    ScopedFolder folder("short");
    FR r;
    // A longer file first: its runs of slots 4-6 must not survive the shorter one.
    ASSERT_TRUE(LoadChff(r, folder, ChffBytes({{{0x20, 0x30}}, {}, {}, {}, {{0x1200, 0x1210}}, {{0x600, 0x610}}, {}})));
    // Shows that the first file really filled the Arabic slot; without this the checks for empty
    // slots below would prove nothing.
    EXPECT_EQ(r.CharToIndex(0x600, FR::fsArabic), 0);
    ASSERT_TRUE(LoadChff(r, folder, ChffBytes({{{0x20, 0x30}}, {}, {}, {{0x1000, 0x1001}}})));
    EXPECT_EQ(r.CharToIndex(0x1000, FR::fsMyanmar), 0);
    // The runs and the totals are kept apart, so both have to be cleared on a reload. A stale run
    // would still map 0x600 to slot 0.
    for (int slot = 4; slot < 7; ++slot) {
        EXPECT_TRUE(r.m_CharRanges[slot].empty()) << slot;
        EXPECT_EQ(r.m_GlyphSlots[slot], 0) << slot;
    }
    EXPECT_EQ(r.CharToIndex(0x600, FR::fsArabic), -1);
}

TEST_F(FontFiles, CreateFontRangesMatchesTheFacesAndKeepsSlotsInPlace)
{
    // No italic face: its slot must still be written (with no runs), or Myanmar would be read
    // back as italic, Ethiopic as Myanmar and so on.
    ScopedFolder folder("create");
    folder.LinkFaces({FR::fsItalic});
    FR maker;
    ASSERT_TRUE(maker.CreateFontRanges(pz::StringW(U16(folder.Path()).c_str())));
    EXPECT_EQ(maker.m_pFTData, nullptr); // the scan's faces are gone again

    // A second renderer reads the file back, so the checks below test what was written and not
    // what the maker still holds in memory.
    FR r;
    pz::BinFile file;
    ASSERT_TRUE(file.Open(U16(folder.File("Fonts2.chf")).c_str(), pz::BinFile::eRead));
    ASSERT_TRUE(r.LoadFont(file, U16(folder.File("Font.sys")).c_str(), 1, 1.0f));
    EXPECT_TRUE(r.m_CharRanges[FR::fsItalic].empty());
    EXPECT_EQ(r.GetFace(FR::fsItalic), nullptr);

    for (int slot = 0; slot < 7; ++slot) {
        FT_Face face = r.GetFace(slot);
        if (!face)
            continue;
        // Every code point of the plane against the face's own character map.
        int slotsSeen = 0;
        // The loop ends at U+FFFE; U+FFFF itself is not compared.
        for (unsigned c = 0; c < 0xFFFF; ++c) {
            // FreeType returns glyph index 0 for a character the face does not map, so any other
            // value means it is present.
            const bool present = FT_Get_Char_Index(face, c) != 0;
            const int index = r.CharToIndex(int(c), FR::PFontStyle(slot));
            ASSERT_EQ(index != -1, present) << "slot " << slot << " U+" << std::hex << c;
            if (present) {
                // Present characters must be numbered without gaps in code order: the first gets
                // 0, the next 1, and so on. The final count then has to equal the stored total.
                // ASSERT stops at the first mismatch instead of reporting thousands.
                ASSERT_EQ(index, slotsSeen++) << "slot " << slot << " U+" << std::hex << c;
            }
        }
        EXPECT_EQ(r.m_GlyphSlots[slot], slotsSeen) << slot;
        const auto& runs = r.m_CharRanges[slot];
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_LT(runs[i].nFirst, runs[i].nEnd);
            if (i > 0) {
                // The end is exclusive, so a run starting exactly at the previous end would
                // continue it. The strict comparison requires such neighbours to be merged into
                // one run.
                EXPECT_GT(runs[i].nFirst, runs[i - 1].nEnd) << "runs sorted and apart";
            }
        }
    }
    // The loop above skips slots without a face, so these lines make sure that the slots after the
    // empty italic one hold characters of their own scripts.
    EXPECT_NE(r.CharToIndex(0x1000, FR::fsMyanmar), -1);
    EXPECT_NE(r.CharToIndex(0x1200, FR::fsEthiopia), -1);
    EXPECT_NE(r.CharToIndex(0x0628, FR::fsArabic), -1);
    EXPECT_NE(r.CharToIndex(0x1780, FR::fsCambodian), -1);
}

TEST_F(FontFiles, AbsentFontsAreSkippedAndBadOnesFail)
{
    ScopedFolder folder("faces");
    folder.LinkFaces({FR::fsBold, FR::fsCambodian});
    const Bytes chff = ChffBytes({{{0x20, 0x7F}}, {}, {}, {}, {}, {}, {}});
    {
        ScopedCaptureLog log;
        FR r;
        ASSERT_TRUE(LoadChff(r, folder, chff));
        // A missing face file is normal: the load succeeds, logs nothing and leaves the face of
        // that slot null.
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(r.GetFace(FR::fsBold), nullptr);
        EXPECT_EQ(r.GetFace(FR::fsCambodian), nullptr);
        EXPECT_NE(r.GetFace(FR::fsRegular), nullptr);
        // Real files are read through streams on demand.
        EXPECT_NE(r.m_pFTData->m_pStreams, nullptr);
        EXPECT_EQ(r.m_pFTData->m_pFontData, nullptr);
        EXPECT_NE(r.m_pFTData->m_pStreams[FR::fsRegular].descriptor.pointer, nullptr);
        EXPECT_NE(r.m_pFTData->m_Stroker, nullptr);
    }
    {
        // The bold file now exists but holds no font. Unlike a missing file, this has to make the
        // whole load fail.
        folder.Write("Font-Bold2.sys", Bytes(300, 0x5A));
        ScopedCaptureLog log;
        FR r;
        EXPECT_FALSE(LoadChff(r, folder, chff));
        const std::string path = folder.File("Font-Bold2.sys");
        // The inner loader logs first and the renderer second, both with the path of the bad file,
        // so the order of the lines matters here.
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(LogMessage(log.lines()[0]), "<Platform><pz::TFTData::LoadFont> Font file " + path + " corrupted !");
        EXPECT_EQ(LogMessage(log.lines()[1]), "<Platform><pz::FontRenderer::LoadFont> FT data load failed: " + path);
    }
}

TEST_F(FontFiles, ResourceFontsAreReadIntoMemory)
{
    // A resource path cannot be opened for writing, so it is no fast random-access file.
    FR r;
    ScopedFolder folder("memory");
    // This load creates m_pFTData, on which the resource font is then loaded directly into the
    // Cambodian slot.
    ASSERT_TRUE(LoadChff(r, folder, ChffBytes({{{0x20, 0x7F}}, {}, {}, {}, {}, {}, {}})));
    ASSERT_TRUE(r.m_pFTData->LoadFont(u":/pzfonttest/Font-Cambodian.sys", FR::fsCambodian));
    ASSERT_NE(r.m_pFTData->m_pFontData, nullptr);
    EXPECT_EQ(r.m_pFTData->m_pFontData[FR::fsCambodian].size(),
              std::size_t(std::filesystem::file_size(kFontFixtureFiles[FR::fsCambodian][1])));
    ASSERT_NE(r.GetFace(FR::fsCambodian), nullptr);
    EXPECT_NE(FT_Get_Char_Index(r.GetFace(FR::fsCambodian), 0x1780), 0u);
    // Loaded once: a second call keeps the bytes.
    const unsigned char* bytes = r.m_pFTData->m_pFontData[FR::fsCambodian].data();
    EXPECT_TRUE(r.m_pFTData->LoadFont(u":/pzfonttest/Font-Cambodian.sys", FR::fsCambodian));
    // FreeType does not copy a font opened from memory, so a face depends on its buffer staying in
    // place. An unchanged address shows that the second call did not replace it.
    EXPECT_EQ(r.m_pFTData->m_pFontData[FR::fsCambodian].data(), bytes);
}

TEST_F(FontFiles, FreeTypeAllocatesOnThePlatformHeap)
{
    ScopedFolder folder("heap");
    folder.LinkFaces();
    // The baseline is taken after the folder and its links are made, so that their allocations do
    // not count towards the font load.
    const long before = Mem()->GetCurrentAllocSize();
    FR r;
    ASSERT_TRUE(LoadChff(r, folder, ChffBytes({{{0x20, 0x7F}}, {}, {}, {}, {}, {}, {}})));
    const long loaded = Mem()->GetCurrentAllocSize();
    // Seven faces with their tables, the library and its modules: far more than the renderer's
    // own records.
    EXPECT_GT(loaded - before, 100000);
    r.UnloadFont();
    const long unloaded = Mem()->GetCurrentAllocSize();
    // The renderer is still alive and may keep small records of its own, so the test allows up to
    // 4 KB instead of demanding the exact starting size.
    EXPECT_LT(unloaded - before, 4096);
}

TEST_F(FontFiles, LoadingAgainKeepsCachedFonts)
{
    ScopedFolder folder("reload");
    folder.LinkFaces();
    FR r;
    const Bytes chff = ChffBytes({{{0x20, 0x7F}}, {}, {}, {}, {}, {}, {}});
    ASSERT_TRUE(LoadChff(r, folder, chff));
    // SetFont hands the cached record back through its first argument, here the renderer's current
    // font itself.
    ASSERT_TRUE(r.SetFont(r.m_pCurFont, 14, FR::fsRegular));
    FR::PCachedFont* record = r.m_pCurFont;
    // Measuring the glyph stores its width in the record, which is how the test later recognises
    // that the cached contents survived the reload.
    const int width = r.GetGlyphWidth(record, 'A', int(FT_Get_Char_Index(r.GetFace(0), 'A')));
    ASSERT_TRUE(LoadChff(r, folder, chff));
    // The reload clears the current font but not the cache, so a caller has to call SetFont again
    // before it uses the current font.
    EXPECT_EQ(r.m_pCurFont, nullptr);
    EXPECT_NE(r.GetFace(0), nullptr);
    FR::PCachedFont* again = nullptr;
    ASSERT_TRUE(r.SetFont(again, 14, FR::fsRegular));
    // The same address for the same size and style shows that the kept record was found again and
    // no second one was made.
    EXPECT_EQ(again, record);
    EXPECT_EQ(record->m_Widths[0][FT_Get_Char_Index(r.GetFace(0), 'A')], width);
    // The face got its pixel size back from the kept record.
    EXPECT_EQ(r.GetFace(0)->size->metrics.y_ppem, 14);
}

// The pool lives as long as some renderer holds it; the shared reference alone does not keep it.
// The first check therefore needs every renderer of earlier tests to be gone.
TEST_F(FontFiles, RenderersShareOneParserPool)
{
    EXPECT_FALSE(FR::GetBidiParserSingleton());
    ScopedFolder folder("pool");
    const Bytes chff = ChffBytes({{{0x20, 0x7F}}, {}, {}, {}, {}, {}, {}});
    auto first = std::make_unique<FR>();
    auto second = std::make_unique<FR>();
    ASSERT_TRUE(LoadChff(*first, folder, chff));
    ASSERT_TRUE(LoadChff(*second, folder, chff));
    EXPECT_EQ(first->m_ParserCollection.get(), second->m_ParserCollection.get());

    // A parser given back is handed out again, not rebuilt.
    pz::BaseBidiParser* lent;
    {
        FR::TBidiParserPtr p = first->GetBidiParser();
        ASSERT_TRUE(p);
        lent = p.get();
        pz::StringW visual;
        EXPECT_EQ(p->Logical2Visual(pz::StringW(u"abc"), visual), 3);
    }
    // The parser was lent by the first renderer and is now taken through the second, so the
    // matching address shows both the reuse and the common pool.
    EXPECT_EQ(second->GetBidiParser().get(), lent);

    // The order shows the shared ownership: the pool outlives the renderer that was loaded first
    // and goes away only with the last one.
    first.reset();
    EXPECT_TRUE(FR::GetBidiParserSingleton());
    second.reset();
    EXPECT_FALSE(FR::GetBidiParserSingleton());
}

} // namespace FontRenderer_test
} // namespace qortest
