// The engine's address: its slots, the spare text that every out-of-range id answers (and that
// nothing clears, copies, compares or stores), equality without the segment name, trimming, the
// stream form and the tokenizer's adapter.
#include "support/AddressFormatCountries.h"
#include "support/PlatformFixture.h"
#include "support/StreamBytes.h"
#include "support/VtableSlot.h"
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ListImpl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace AddressInfo_test {

using qorImpl::CAddressInfo;
using qorImpl::CString;
using qortest::Fill;
using qortest::Hex;

// Valid ids run from 0 to 18. Id 19, kFields itself, is the first one out of range and reaches the
// spare text, so loops that mean to include it run to i <= kFields.
constexpr int kFields = qor::AF_FieldCount;

// The cast checks nothing, which lets the tests pass ids outside the enum, such as -1 or 1000.
qor::EAddressField F(int i) { return static_cast<qor::EAddressField>(i); }
// Copies up to the first null unit, so the result stays valid after the address changes.
std::u16string Text(const qor::IString& s) { return std::u16string(s.GetData()); }
// A different text per field: "f0" ... "f18" with a prefix.
std::u16string Named(const char16_t* prefix, int i)
{
    std::u16string s(prefix);
    // std::to_string yields ASCII digits, so widening them one by one gives correct UTF-16.
    for (char c : std::to_string(i))
        s += char16_t(c);
    return s;
}
void FillAll(CAddressInfo& a, const char16_t* prefix)
{
    for (int i = 0; i < kFields; ++i)
        a.SetFieldName(Named(prefix, i).c_str(), F(i));
}
// Leaves the spare text out: comparing the result with kFields empty strings checks the real
// fields alone.
std::vector<std::u16string> FieldsOf(const qor::IAddressInfo& a)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < kFields; ++i)
        out.push_back(Text(a.GetFieldName(F(i))));
    return out;
}

// An address of another implementation, which tells the order its fields were read in.
class ForeignAddress : public qor::IAddressInfo {
public:
    // Assign on the engine's address needs nothing of its source but GetFieldName, so the other
    // overrides are empty.
    void Assign(const qor::IAddressInfo&) override {}
    bool Equals(const qor::IAddressInfo&) const override { return false; }
    const qor::IString& GetFieldName(qor::EAddressField field) const override
    {
        // The id is logged as asked for, before the range check below, so a read past the last
        // field would show up in m_read.
        m_read.push_back(int(field));
        // Cast to unsigned, -1 becomes a huge number, so one comparison sends both negative and
        // too large ids to field 0.
        return m_fields[unsigned(field) < unsigned(kFields) ? int(field) : 0];
    }
    void SetFieldName(const qor::IString& value, qor::EAddressField field) override { m_fields[field].Assign(value); }
    void Format(qor::IString&, const qor::IList<int>*, const qor::IList<int>*) const override {}

    CString m_fields[kFields];
    // Mutable because the const GetFieldName has to log each read.
    mutable std::vector<int> m_read;
};

class AddressInfo : public qortest::PlatformTest {};

TEST_F(AddressInfo, EveryOperationSitsInItsSlot)
{
    using qortest::SlotOf;
    // The numbers pin the order of the virtual methods: one inserted ahead of Assign, say, would
    // shift the slots after it. GetFieldName and SetFieldName are overloaded, so a cast picks the
    // virtual one meant.
    const struct {
        size_t slot, expected;
        const char* name;
    } slots[] = {
        {SlotOf(&CAddressInfo::getPointerManagement), 2, "getPointerManagement"},
        {SlotOf(&CAddressInfo::Assign), 3, "Assign"},
        {SlotOf(&CAddressInfo::Equals), 4, "Equals"},
        {SlotOf(static_cast<const qor::IString& (CAddressInfo::*)(qor::EAddressField) const>(&CAddressInfo::GetFieldName)),
         5, "GetFieldName"},
        {SlotOf(static_cast<void (CAddressInfo::*)(const qor::IString&, qor::EAddressField)>(&CAddressInfo::SetFieldName)),
         6, "SetFieldName"},
        {SlotOf(&CAddressInfo::Format), 7, "Format"},
        {SlotOf(&CAddressInfo::LoadFrom), 8, "LoadFrom"},
        {SlotOf(&CAddressInfo::SaveTo), 9, "SaveTo"},
        {SlotOf(&CAddressInfo::Clear), 10, "Clear"},
        {SlotOf(&CAddressInfo::TrimFields), 11, "TrimFields"},
    };
    for (const auto& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
    EXPECT_EQ(CAddressInfo().getPointerManagement(), 0);
}

TEST_F(AddressInfo, SpareTextAnswersEveryOutOfRangeIdAndIsNeverCopied)
{
    CAddressInfo a;
    for (int id : {19, -1, 25, 1000})
        EXPECT_EQ(Text(a.GetFieldName(F(id))), u"") << id;
    // Unlike the getter, the setter does not fall back on the spare text: a write to an
    // out-of-range id is dropped.
    for (int id : {19, -1})
        a.SetFieldName(u"ignored", F(id));
    EXPECT_EQ(Text(a.GetFieldName(F(19))), u"");
    EXPECT_EQ(FieldsOf(a), std::vector<std::u16string>(kFields));

    // The getter hands out the spare text by reference. There is one per address, so what is
    // written through id 25 is read back under 19, -1 and 1000.
    a.GetFieldName(F(25)).Assign(u"spare", -1);
    for (int id : {19, -1, 1000})
        EXPECT_EQ(Text(static_cast<const CAddressInfo&>(a).GetFieldName(F(id))), u"spare") << id;
    a.SetFieldName(u"street", qor::AF_StreetName);
    a.Clear();
    EXPECT_EQ(Text(a.GetFieldName(F(19))), u"spare") << "Clear keeps it";
    EXPECT_EQ(FieldsOf(a), std::vector<std::u16string>(kFields));

    CAddressInfo assigned;
    assigned.Assign(a);
    const CAddressInfo copied(a);
    EXPECT_EQ(Text(assigned.GetFieldName(F(19))), u"");
    EXPECT_EQ(Text(copied.GetFieldName(F(19))), u"");
    // Here a has empty fields but still holds "spare", so equality with a fresh address shows that
    // the spare text is not compared.
    EXPECT_TRUE(a.Equals(CAddressInfo()));
    EXPECT_TRUE(CAddressInfo().Equals(a));
    pz::BinMem mem;
    ASSERT_TRUE(a.SaveTo(mem));
    // An empty string is stored as a single zero byte: nineteen of them, and no twentieth for the
    // spare text.
    EXPECT_EQ(qortest::Bytes(mem), std::string(kFields, '\0'));

    // The heap bytes of all twenty texts.
    unsigned sum = 0;
    for (int i = 0; i <= kFields; ++i)
        sum += a.GetFieldName(F(i)).AllocMemSize();
    // Without bytes of its own in the spare text, the sum below would match even if MemorySize
    // left that text out.
    EXPECT_GT(a.GetFieldName(F(19)).AllocMemSize(), 0u);
    EXPECT_EQ(a.MemorySize(), sum);
}

TEST_F(AddressInfo, AssignReadsAnyAddressInAscendingOrder)
{
    ForeignAddress source;
    for (int i = 0; i < kFields; ++i)
        source.m_fields[i].Assign(Named(u"s", i).c_str(), -1);
    CAddressInfo a;
    // Old values everywhere make a field that Assign skipped visible as "old".
    FillAll(a, u"old");
    a.Assign(source);
    std::vector<int> ascending;
    for (int i = 0; i < kFields; ++i)
        ascending.push_back(i);
    // Each field is read exactly once, and no out-of-range id is asked for.
    EXPECT_EQ(source.m_read, ascending);
    for (int i = 0; i < kFields; ++i)
        EXPECT_EQ(Text(a.GetFieldName(F(i))), Named(u"s", i));
    // Onto itself: nothing changes.
    a.Assign(a);
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_SegmentName)), u"s18");
}

TEST_F(AddressInfo, EqualsIgnoresOnlyTheSegmentName)
{
    CAddressInfo base;
    FillAll(base, u"v");
    CAddressInfo segment(base);
    segment.SetFieldName(u"other segment", qor::AF_SegmentName);
    EXPECT_TRUE(base.Equals(segment));
    EXPECT_TRUE(segment.Equals(base));
    // The segment name is the last field, 18, so the loop covers the eighteen others.
    for (int i = 0; i < qor::AF_SegmentName; ++i) {
        CAddressInfo changed(base);
        // "V0" against "v0" differs in case alone, so the comparison has to be case-sensitive.
        changed.SetFieldName(Named(u"V", i).c_str(), F(i));
        EXPECT_FALSE(base.Equals(changed)) << i;
        EXPECT_FALSE(changed.Equals(base)) << i;
    }
    // An empty field is an absent one; a field cut short differs.
    CAddressInfo prefix(base);
    // The base holds "v9" here, the city being field 9, so "v" is a true prefix of it.
    prefix.SetFieldName(u"v", qor::AF_City);
    EXPECT_FALSE(base.Equals(prefix));
    EXPECT_TRUE(CAddressInfo().Equals(CAddressInfo()));
}

TEST_F(AddressInfo, ClearKeepsTheBuffers)
{
    CAddressInfo a;
    // The long texts make every field grow a buffer larger than the short texts below need.
    FillAll(a, u"a rather long text for every field of the address, number ");
    a.Clear();
    EXPECT_EQ(FieldsOf(a), std::vector<std::u16string>(kFields));
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    FillAll(a, u"short ");
    // A Clear that released the buffers would make the short texts request memory again.
    EXPECT_EQ(counting.Requests(), 0u);
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_City)), u"short 9");
}

TEST_F(AddressInfo, TrimFieldsRemovesItsSetAtBothEndsOnly)
{
    // Spaces, tabs, line ends and the two direction marks go. The no-break space, vertical tab and
    // form feed stay, as does a space inside the text, and a text made of the set alone becomes
    // empty.
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"\u200E word \r\n", u"word"},
        {u"\t\u200Fx y\u200F\t", u"x y"},
        {u"x\u00A0", u"x\u00A0"},
        {u"\u000Bx\u000C", u"\u000Bx\u000C"},
        {u" \r\n\t", u""},
    };
    CAddressInfo a;
    // Nineteen fields cycle through the five cases, so each case is tried on at least three
    // fields. The 5 must match the length of the table.
    for (int i = 0; i < kFields; ++i)
        a.SetFieldName(cases[i % 5].in.c_str(), F(i));
    a.TrimFields();
    for (int i = 0; i < kFields; ++i)
        EXPECT_EQ(Text(a.GetFieldName(F(i))), cases[i % 5].out) << i;
}

TEST_F(AddressInfo, FormatTakesTheExcludedListFirst)
{
    const qortest::ScopedCountryFormats austria(
        qortest::TCountryFormats{{"AUT", "<Street>?<Number>!<Zip Code>?<SETTLEMENT>~<CITY>!<COUNTRY>", "AT"}});
    ASSERT_TRUE(austria.Loaded());
    CAddressInfo a;
    a.SetFieldName(u"AUT", qor::AF_CountryCode);
    a.SetFieldName(u"6020", qor::AF_PostalCode);
    a.SetFieldName(u"Innsbruck", qor::AF_City);
    // Id 7 is in both lists and 9, the city, in one. With the lists swapped the city would be the
    // excluded one and the text would lose "Innsbruck".
    qorImpl::CListImpl<int, int> included, excluded;
    included.AppendItem(7);
    included.AppendItem(9);
    excluded.AppendItem(7);
    // The earlier text shows that Format replaces the output rather than appending to it.
    CString out(u"before", -1);
    a.Format(out, &excluded, &included);
    EXPECT_EQ(Text(out), u"Innsbruck");
    a.Format(out, nullptr, nullptr);
    // Null lists filter nothing. The settlement is empty, so the space after the postal code gives
    // way to the ", " of "~", and the empty street and country lines leave no trace.
    EXPECT_EQ(Text(out), u"6020, Innsbruck");
}

TEST_F(AddressInfo, StreamIsNineteenCompressedStrings)
{
    const CAddressInfo fresh;
    pz::BinMem empty;
    ASSERT_TRUE(fresh.SaveTo(empty));
    EXPECT_EQ(qortest::Bytes(empty), std::string(kFields, '\0'));
    CAddressInfo filled;
    // Filled first, so that loading empty strings has to overwrite something.
    FillAll(filled, u"x");
    // Saving leaves the position at the end, and LoadFrom reads from the current position.
    empty.SeekStart();
    EXPECT_TRUE(filled.LoadFrom(empty));
    EXPECT_EQ(FieldsOf(filled), std::vector<std::u16string>(kFields));

    CAddressInfo one;
    one.SetFieldName(u"abc", qor::AF_StreetName);
    one.SetFieldName("\xC3\xA9", qor::AF_SegmentName);
    pz::BinMem mem;
    ASSERT_TRUE(one.SaveTo(mem));
    // The count byte is four times the number of UTF-8 bytes: 3 gives 0C and 2 gives 08. The
    // street name is field 5 and the segment name field 18, hence five zeros before the first and
    // twelve between them.
    EXPECT_EQ(Hex(mem), "00 00 00 00 00 0C 61 62 63 00 00 00 00 00 00 00 00 00 00 00 00 08 C3 A9");
    mem.SeekStart();
    CAddressInfo back;
    FillAll(back, u"old");
    ASSERT_TRUE(back.LoadFrom(mem));
    EXPECT_EQ(FieldsOf(back), FieldsOf(one));
    EXPECT_EQ(Text(back.GetFieldName(qor::AF_SegmentName)), u"\u00E9");
}

TEST_F(AddressInfo, LoadCutShortKeepsWhatWasReadAndTheRestAsItWas)
{
    CAddressInfo source;
    FillAll(source, u"new");
    pz::BinMem whole;
    ASSERT_TRUE(source.SaveTo(whole));
    // "new0" .. "new4": five strings of five bytes each, then a sixth cut inside.
    pz::BinMem cut;
    // The 27 bytes end after the sixth string's count and its "n".
    Fill(cut, qortest::Bytes(whole).substr(0, 5 * 5 + 2));
    CAddressInfo target;
    FillAll(target, u"old");
    EXPECT_FALSE(target.LoadFrom(cut));
    // Field 5 had its count read but not its whole text, and still keeps "old5": a field changes
    // only once its string is complete.
    for (int i = 0; i < kFields; ++i)
        EXPECT_EQ(Text(target.GetFieldName(F(i))), Named(i < 5 ? u"new" : u"old", i)) << i;
}

TEST_F(AddressInfo, SaveStopsAtTheFirstRefusedWrite)
{
    CAddressInfo a;
    FillAll(a, u"x");
    // Each non-empty string is two raw writes: its count, then its bytes.
    qortest::RefusingWrites mem(3);
    // The three writes let through are the count and bytes of "x0" and the count of "x1"; the
    // bytes of "x1" are refused.
    EXPECT_FALSE(a.SaveTo(mem));
    // A single refusal means that SaveTo attempted no further write after it.
    EXPECT_EQ(mem.Refused(), 1u);
    // What was written before the failure stays in the stream, so a caller can't use its content
    // after a false.
    EXPECT_EQ(Hex(mem), "08 78 30 08");
    // Empty fields fail the same way.
    qortest::RefusingWrites none(0);
    EXPECT_FALSE(CAddressInfo().SaveTo(none));
    EXPECT_EQ(none.Refused(), 1u);
}

TEST_F(AddressInfo, TextSetters)
{
    CAddressInfo a;
    a.SetFieldName("\xC3\xA9t\xC3\xA9", qor::AF_City);
    // Five bytes of UTF-8 become three UTF-16 units.
    EXPECT_EQ(a.GetFieldName(qor::AF_City).GetLength(), 3);
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_City)), u"\u00E9t\u00E9");
    // The cast chooses between the char and char16_t overloads, and a null text empties the field.
    a.SetFieldName(static_cast<const char16_t*>(nullptr), qor::AF_City);
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_City)), u"");
    a.SetFieldNameFromPWString(pz::StringW(u"Graz"), qor::AF_City);
    a.SetFieldName(CString(u"Styria", -1), qor::AF_State);
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_City)), u"Graz");
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_State)), u"Styria");
}

// An address whose Clear and TrimFields tell they ran.
class CountingAddress : public CAddressInfo {
public:
    // Neither override calls the base, so the counters prove that the adapter goes through the
    // virtual methods.
    void Clear() override { ++clears; }
    void TrimFields() override { ++trims; }
    int clears = 0, trims = 0;
};

TEST_F(AddressInfo, TokenizerAdapterWritesInPlace)
{
    CAddressInfo a;
    // The adapter works on the address itself, not on a copy, so the address must outlive it.
    proxy::CAddress adapter(a);
    LocationTokenizer::IAddress& sink = adapter;
    sink.SetField(pz::StringW(u"Main Street"), qor::AF_StreetName);
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_StreetName)), u"Main Street");
    pz::StringW* district = sink.GetField(qor::AF_District);
    // The pointer is to the field's own text, so the tokenizer's edits through it need no call to
    // write them back.
    EXPECT_EQ(district, static_cast<pz::StringW*>(&a.GetFieldName(qor::AF_District)));
    EXPECT_EQ(static_cast<const LocationTokenizer::IAddress&>(sink).GetField(qor::AF_District), district);
    *district += u"scratch";
    EXPECT_EQ(Text(a.GetFieldName(qor::AF_District)), u"scratch");
    // An out-of-range id yields the spare text here too, not a null pointer.
    EXPECT_EQ(sink.GetField(F(-1)), static_cast<pz::StringW*>(&a.GetFieldName(F(19))));

    CountingAddress counting;
    proxy::CAddress over(counting);
    over.Clear();
    over.TrimFields();
    EXPECT_EQ(counting.clears, 1);
    EXPECT_EQ(counting.trims, 1);
}

} // namespace AddressInfo_test
} // namespace
