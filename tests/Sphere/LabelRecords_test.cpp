// Attribute values of each kind, copied by value.
#include <Sphere/Labels/LabelRecords.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace LabelRecords_test {

using LabelRecordsTest = qortest::PlatformTest;

// Checks that a KeyContainer reports the kind and payload it was built from, that copies own their
// strings and lists but share strings held by pointer, and that TSymbolProperties starts from
// fixed defaults and copies as a whole. Each test builds a value, then changes, clears or destroys
// the source and reads the copy. Storage shared by mistake would therefore show as a changed or
// missing value.
TEST_F(LabelRecordsTest, AttributeValuesKeepTheirKind)
{
    pz::vector<pz::StringW> texts;
    texts.push_back(pz::StringW(u"a"));
    texts.push_back(pz::StringW(u"b"));
    pz::StringW held(u"held");
    pz::vector<pz::StringW*> refs;
    refs.push_back(&held);

    const KeyContainer integer(-7), list(texts), text(pz::StringW(u"x")), byRef(refs);
    EXPECT_EQ(KeyContainer::eInteger, integer.GetKind());
    EXPECT_EQ(-7, integer.GetInteger());
    EXPECT_EQ(KeyContainer::eStrings, list.GetKind());
    EXPECT_EQ(2u, list.GetTexts().size());
    EXPECT_EQ(KeyContainer::eString, text.GetKind());
    EXPECT_EQ(0, text.GetText().Compare(u"x"));
    EXPECT_EQ(KeyContainer::eStringRefs, byRef.GetKind());
    ASSERT_EQ(1u, byRef.GetTextRefs().size());
    // Compares addresses rather than text, because an equal string at another address would mean
    // that the referenced string had been duplicated.
    EXPECT_EQ(&held, byRef.GetTextRefs()[0]) << "references stay references";

    // Copies are whole: a filter map's values outlive the list they came from.
    KeyContainer copy = list;
    // The copy was made from list, which was built from texts. Clearing texts shows that the
    // constructor took its own strings, while list itself is still alive here.
    texts.clear();
    ASSERT_EQ(2u, copy.GetTexts().size());
    EXPECT_EQ(0, copy.GetTexts()[1].Compare(u"b"));
}

TEST_F(LabelRecordsTest, ReferencedStringsAreSharedAndUnknownKindsCopyEmpty)
{
    pz::StringW cached(u"Bridge");
    pz::vector<pz::StringW*> refs;
    refs.push_back(&cached);
    {
        // The inner block ends the life of both containers before cached is read again, so a
        // destructor that deleted through the pointers would be noticed.
        const KeyContainer byRef(refs);
        KeyContainer copy(byRef);
        ASSERT_EQ(1u, copy.GetTextRefs().size());
        EXPECT_EQ(&cached, copy.GetTextRefs()[0]);
    }
    EXPECT_EQ(0, cached.Compare(u"Bridge")) << "destroying the copies freed nothing they point to";

    const KeyContainer odd = KeyContainer::OfKind(7);
    KeyContainer copy(odd);
    EXPECT_EQ(7, int(copy.GetKind()));
    // A kind without a payload still has to answer the string, list and reference getters, and
    // each of them must give an empty result.
    EXPECT_TRUE(copy.GetText().IsEmpty() && copy.GetTexts().empty() && copy.GetTextRefs().empty());
    // Assigning over a value of another kind leaves nothing of the old payload.
    KeyContainer reused(pz::StringW(u"old"));
    reused = KeyContainer(int32(5));
    EXPECT_EQ(KeyContainer::eInteger, reused.GetKind());
    EXPECT_EQ(5, reused.GetInteger());
    EXPECT_TRUE(reused.GetText().IsEmpty());
}

TEST_F(LabelRecordsTest, StyleRecordDefaultsAndWholeCopies)
{
    const TSymbolProperties fresh(pz::Vec2<double>(3.0, 4.0));
    EXPECT_EQ(3.0, fresh.m_position.x);
    EXPECT_TRUE(fresh.m_checkSameText);
    EXPECT_EQ(0xFFFF7A01u, fresh.m_iconColor);
    // Exact comparison of doubles is fine in this test: 3.0, 255.0 and 1.0 all have exact binary
    // representations.
    EXPECT_EQ(255.0, fresh.m_opacity);
    EXPECT_EQ(1.0, fresh.m_lineSpacing);
    EXPECT_EQ(255, fresh.m_alpha);
    EXPECT_EQ(255, fresh.m_fadeAlpha);
    EXPECT_EQ(4, fresh.m_textAlignment);
    EXPECT_TRUE(fresh.m_showText);
    EXPECT_EQ(-1, fresh.m_fadeInTimeCopy);
    EXPECT_EQ(-1, fresh.m_fadeOutTimeCopy);
    EXPECT_EQ(0, fresh.m_textPosition);
    EXPECT_EQ(nullptr, fresh.m_icon);

    TSymbolProperties a;
    a.m_auxText = u"aux";
    a.m_defaultText = u"default";
    TLabelText part;
    part.m_concatenate = 1;
    part.m_partKind = 3;
    part.m_text1 = u"name";
    part.m_text2 = u" / ";
    a.m_textParts.push_back(part);
    a.m_textOffset2 = pz::Vec2<int32>(-2, 9);
    a.m_offset2 = pz::Vec2<int32>(4, -4);
    a.m_groupKeepsText = true;
    a.m_iconBehindText = true;
    a.m_fadeInTimeCopy = 1234;
    a.m_skipPlacementTests = 1;
    TSymbolProperties b;
    // Assigns over an existing default record, so operator= is tested and not the copy
    // constructor. A member it left out would keep b's default, for example -1 instead of 1234 in
    // m_fadeInTimeCopy.
    b = a;
    a.m_auxText = u"changed";
    // Edits a string inside a vector element in place, which would reach b if the two records
    // shared the vector's storage.
    a.m_textParts[0].m_text1 = u"changed";
    EXPECT_EQ(0, b.m_auxText.Compare(u"aux"));
    EXPECT_EQ(0, b.m_defaultText.Compare(u"default"));
    ASSERT_EQ(1u, b.m_textParts.size());
    EXPECT_EQ(3, b.m_textParts[0].m_partKind);
    EXPECT_EQ(0, b.m_textParts[0].m_text1.Compare(u"name"));
    EXPECT_EQ(0, b.m_textParts[0].m_text2.Compare(u" / "));
    EXPECT_EQ(9, b.m_textOffset2.y);
    EXPECT_EQ(-4, b.m_offset2.y);
    EXPECT_TRUE(b.m_groupKeepsText && b.m_iconBehindText);
    EXPECT_EQ(1234, b.m_fadeInTimeCopy);
    EXPECT_EQ(1, b.m_skipPlacementTests);
}

} // namespace LabelRecords_test
} // namespace
