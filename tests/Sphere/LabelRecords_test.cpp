// Attribute values of each kind, copied by value.
#include <Sphere/Labels/LabelRecords.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace LabelRecords_test {

using LabelRecordsTest = qortest::PlatformTest;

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
    EXPECT_EQ(&held, byRef.GetTextRefs()[0]) << "references stay references";

    // Copies are whole: a filter map's values outlive the list they came from.
    KeyContainer copy = list;
    texts.clear();
    ASSERT_EQ(2u, copy.GetTexts().size());
    EXPECT_EQ(0, copy.GetTexts()[1].Compare(u"b"));
}

} // namespace LabelRecords_test
} // namespace
