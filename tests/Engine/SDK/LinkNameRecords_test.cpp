#include "support/LinkNameDecoding.h"
#include "support/PlatformFixture.h"
#include <PayloadWriter/LinkNameWriter.h>
#include <PayloadWriter/PayloadDescription.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace LinkNameRecords_test {

using payloadwriter::LinkNameRecord;
using qortest::DecodeLinkAttributes;
using qortest::LinkAttributesRecord;

class LinkNames : public qortest::PlatformTest {};

struct Name {
    std::u16string name, second;
    uint32_t kind;
    uint32_t rank;
    bool operator==(const Name& o) const
    {
        return name == o.name && second == o.second && kind == o.kind && rank == o.rank;
    }
};

std::ostream& operator<<(std::ostream& os, const Name& n)
{
    return os << "(" << n.name.size() << " units, " << n.second.size() << " units, " << n.kind << ", " << n.rank << ")";
}

std::u16string Units(const pz::StringW& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.GetString());
    return s ? std::u16string(s) : std::u16string();
}

std::vector<Name> Names(const LinkAttributesRecord& record)
{
    std::vector<Name> out;
    for (const DBReader::TLinkName& n : record.m_Link.m_names)
        out.push_back({Units(n.m_strName), Units(n.m_strPhoneme), n.m_uiKind, n.m_ucPriority});
    return out;
}

TEST_F(LinkNames, GoldenBytes)
{
    // "Rue É" with second text "ru", kind 3, rank 1; then a record of a name alone.
    const std::string golden("\x03"
                             "\x92\x01\x10\x0A\x06Rue \xC3\x89\x12\x02ru\x18\x03\x20\x01"
                             "\x92\x01\x05\x0A\x03"
                             "A 7"
                             "\x04",
                             29);
    LinkNameRecord first{"Rue \xC3\x89", "ru", true, 3, true, 1};
    LinkNameRecord second{"A 7", "", false, 0, false, 0};
    EXPECT_EQ(payloadwriter::WriteLinkAttributes({first, second}), golden);
    std::string described, error;
    ASSERT_TRUE(payloadwriter::WritePayload(
        "{\"record\": \"linknames\", \"names\": [{\"name\": \"Rue \xC3\x89\", \"second\": \"ru\", \"kind\": 3, "
        "\"rank\": 1}, {\"name\": \"A 7\"}]}",
        described, error))
        << error;
    EXPECT_EQ(described, golden);
    LinkAttributesRecord record;
    ASSERT_EQ(DecodeLinkAttributes(golden, record), pz::eDone);
    EXPECT_EQ(Names(record), (std::vector<Name>{{u"Rue \u00C9", u"ru", 3, 1}, {u"A 7", u"", 0, 255}}));
    // Resumed byte by byte: the same names.
    LinkAttributesRecord chunked;
    ASSERT_EQ(DecodeLinkAttributes(golden, chunked, 1), pz::eDone);
    EXPECT_EQ(Names(chunked), Names(record));
}

TEST_F(LinkNames, FieldsAndOrder)
{
    const struct {
        const char* what;
        std::vector<LinkNameRecord> records;
        std::vector<Name> names;
    } cases[] = {
        {"no field 18", {}, {}},
        {"only the rank", {{"", "", false, 0, true, 9}}, {{u"", u"", 0, 9}}},
        // The kind keeps its low byte alone.
        {"wide kind", {{"K", "", true, 0x1FF, false, 0}}, {{u"K", u"", 0xFF, 255}}},
        {"kept in reply order",
         {{"b", "", false, 0, true, 9}, {"a", "", false, 0, true, 1}, {"c", "", false, 0, true, 5}},
         {{u"b", u"", 0, 9}, {u"a", u"", 0, 1}, {u"c", u"", 0, 5}}},
    };
    for (const auto& c : cases) {
        LinkAttributesRecord record;
        ASSERT_EQ(DecodeLinkAttributes(payloadwriter::WriteLinkAttributes(c.records), record), pz::eDone) << c.what;
        EXPECT_EQ(Names(record), c.names) << c.what;
    }
}

TEST_F(LinkNames, MappingEmptiesTheList)
{
    // The names of an earlier link do not survive into a record without names, nor add to one
    // with names.
    LinkAttributesRecord record;
    record.m_Link.m_names.resize(2);
    ASSERT_EQ(DecodeLinkAttributes(payloadwriter::WriteLinkAttributes({}), record), pz::eDone);
    EXPECT_TRUE(record.m_Link.m_names.empty());
    record.m_Link.m_names.resize(2);
    ASSERT_EQ(DecodeLinkAttributes(payloadwriter::WriteLinkAttributes({{"x", "", false, 0, false, 0}}), record),
              pz::eDone);
    EXPECT_EQ(Names(record), (std::vector<Name>{{u"x", u"", 0, 255}}));
}

TEST_F(LinkNames, BrokenRecordFailsTheDecoding)
{
    // A name record whose length runs past the attributes record's end.
    LinkAttributesRecord record;
    EXPECT_EQ(DecodeLinkAttributes(std::string("\x03\x92\x01\x7F\x0A\x01x\x04", 8), record), pz::eFailed);
}

} // namespace LinkNameRecords_test
} // namespace
