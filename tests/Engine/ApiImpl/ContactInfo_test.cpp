// The engine's contact list: fields in the order added with the value before the name, the
// out-of-range answers (and their two assertion texts), the one-sided equality, the stream form,
// a list that cannot grow and the tokenizer's adapter.
#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"
#include "support/StreamBytes.h"
#include "support/VtableSlot.h"
#include <Engine/ApiImpl/ContactInfoImpl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace ContactInfo_test {

using qorImpl::CContactInfo;
using qorImpl::CString;
using qortest::Fill;
using qortest::Hex;

using Fields = std::vector<std::string>;

std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
// The fields as "type name=value".
Fields Of(const qor::IContactInfo& c)
{
    // Everything is read back through the public getters in index order, so one comparison covers
    // count, order, type, name and value. A field of type 7 with an empty name and the value "x"
    // becomes "7 =x".
    Fields out;
    for (int i = 0; i < c.GetFieldsCount(); ++i)
        out.push_back(std::to_string(c.GetFieldType(i)) + " " + Utf8(c.GetFieldName(i)) + "=" + Utf8(c.GetFieldValue(i)));
    return out;
}
// The name stands before the value here, the reverse of AddField's parameters. The type is a plain
// int so that a row can hold numbers such as 100 or -1, and the texts are borrowed pointers, here
// to literals or other storage that outlives the row.
struct TField {
    int type;
    const char16_t* name;
    const char16_t* value;
};
// Turns each row into an AddField call and swaps the texts on the way: {0, u"a", u"1"} is added
// with the value "1" first and the name "a" second. An add that does not answer 0 is reported
// here, at the setup, and the list is still returned so that the test goes on.
CContactInfo Make(std::initializer_list<TField> fields)
{
    CContactInfo c;
    for (const TField& f : fields)
        EXPECT_EQ(c.AddField(qor::EContactInfoFieldType(f.type), f.value, f.name), 0);
    return c;
}
// Keeps what follows the first bar of each assertion line, so tests compare the asserted
// expression alone. A line without a bar is kept whole, because npos + 1 wraps round to 0.
std::vector<std::string> Asserted(const qortest::ScopedCaptureLog& log)
{
    std::vector<std::string> texts;
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    return texts;
}

class ContactInfo : public qortest::PlatformTest {};

// A caller compiled against the interface reaches a virtual method by its position in the table.
// Adding, removing or reordering virtual methods would send such a caller to a different method,
// so the positions are pinned as numbers.
TEST_F(ContactInfo, EveryOperationSitsInItsSlot)
{
    using qortest::SlotOf;
    using I = qor::IString;
    using T = qor::EContactInfoFieldType;
    // SetField and AddField have overloads, so the casts pick the forms that take text objects.
    // Without them the address of either name would be ambiguous.
    const struct {
        size_t slot, expected;
        const char* name;
    } slots[] = {
        {SlotOf(&CContactInfo::getPointerManagement), 2, "getPointerManagement"},
        {SlotOf(&CContactInfo::Assign), 3, "Assign"},
        {SlotOf(&CContactInfo::Equals), 4, "Equals"},
        {SlotOf(&CContactInfo::GetFieldsCount), 5, "GetFieldsCount"},
        {SlotOf(&CContactInfo::GetFieldType), 6, "GetFieldType"},
        {SlotOf(&CContactInfo::GetFieldName), 7, "GetFieldName"},
        {SlotOf(&CContactInfo::GetFieldValue), 8, "GetFieldValue"},
        {SlotOf(static_cast<int (CContactInfo::*)(int, T, const I&, const I&)>(&CContactInfo::SetField)), 9, "SetField"},
        {SlotOf(static_cast<int (CContactInfo::*)(T, const I&, const I&)>(&CContactInfo::AddField)), 10, "AddField"},
        {SlotOf(&CContactInfo::RemoveField), 11, "RemoveField"},
        {SlotOf(&CContactInfo::Clear), 12, "Clear"},
        {SlotOf(&CContactInfo::LoadFrom), 13, "LoadFrom"},
        {SlotOf(&CContactInfo::SaveTo), 14, "SaveTo"},
    };
    // The name is printed on a mismatch, since two slot numbers alone would not tell which method
    // moved.
    for (const auto& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

// Both AddField forms are used, the one with text objects and the one with plain pointers, and
// they must store the same thing.
TEST_F(ContactInfo, AddKeepsOrderValueBeforeNameAnyTypeAndDuplicates)
{
    CContactInfo c;
    EXPECT_EQ(c.AddField(qor::CIFT_Phone, CString(u"+43 512", -1), CString(u"Phone", -1)), 0);
    // A null name is stored as an empty text and is no error. The next add does the same with a
    // null value.
    EXPECT_EQ(c.AddField(qor::EContactInfoFieldType(7), u"x", nullptr), 0);
    // The list does not check the type against the enum: -3 goes in and comes back unchanged.
    EXPECT_EQ(c.AddField(qor::EContactInfoFieldType(-3), nullptr, u"odd"), 0);
    // The same field as the first one is appended again and not merged, so the count becomes four.
    EXPECT_EQ(c.AddField(qor::CIFT_Phone, u"+43 512", u"Phone"), 0);
    EXPECT_EQ(Utf8(c.GetFieldName(0)), "Phone");
    EXPECT_EQ(Utf8(c.GetFieldValue(0)), "+43 512");
    EXPECT_EQ(Of(c), (Fields{"0 Phone=+43 512", "7 =x", "-3 odd=", "0 Phone=+43 512"}));
    c.Clear();
    EXPECT_EQ(c.GetFieldsCount(), 0);
}

TEST_F(ContactInfo, RemoveField)
{
    // 3 is the nearest index past the end of a three-field list, and -1 the nearest before its
    // start. The list is rebuilt for each index, so one wrong removal cannot hide behind another.
    for (int bad : {-1, 3, 100}) {
        CContactInfo c = Make({{0, u"a", u"1"}, {1, u"b", u"2"}, {2, u"c", u"3"}});
        EXPECT_EQ(c.RemoveField(bad), -12) << bad;
        EXPECT_EQ(c.GetFieldsCount(), 3) << bad;
    }
    CContactInfo c = Make({{0, u"a", u"1"}, {1, u"b", u"2"}, {2, u"c", u"3"}});
    EXPECT_EQ(c.RemoveField(0), 0);
    EXPECT_EQ(Of(c), (Fields{"1 b=2", "2 c=3"}));
    // The first removal moved the later fields down: "b" is now at 0 and "c" at 1. Index 1
    // therefore removes "c", and indexes taken before a removal must not be reused after it.
    EXPECT_EQ(c.RemoveField(1), 0);
    EXPECT_EQ(Of(c), (Fields{"1 b=2"}));
}

TEST_F(ContactInfo, SetFieldReplacesOrAnswersOutOfRange)
{
    CContactInfo c = Make({{0, u"a", u"1"}, {1, u"b", u"2"}});
    EXPECT_EQ(c.SetField(1, qor::CIFT_Web, CString(u"x.org", -1), CString(u"URL", -1)), 0);
    // The null name replaces the old name "a" with an empty text; it does not mean that the old
    // name is kept.
    EXPECT_EQ(c.SetField(0, qor::CIFT_Email, u"i@x.org", nullptr), 0);
    EXPECT_EQ(Of(c), (Fields{"1 =i@x.org", "2 URL=x.org"}));
    // Its own texts as the new ones.
    EXPECT_EQ(c.SetField(1, qor::CIFT_Web, c.GetFieldName(1), c.GetFieldValue(1)), 0);
    // The old name went in as the value and the old value as the name, so the two texts change
    // places. An implementation that overwrote one text before it had read the other would end
    // with the same text in both.
    EXPECT_EQ(Of(c), (Fields{"1 =i@x.org", "2 x.org=URL"}));

    // The asserted expression casts the index to unsigned, which turns -1 into 4294967295, so a
    // single comparison rejects both ends. Each of the two SetField forms is called once per
    // index, hence two assertion lines.
    for (int bad : {-1, 2}) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(c.SetField(bad, qor::CIFT_Phone, CString(u"v", -1), CString(u"n", -1)), -12) << bad;
        EXPECT_EQ(c.SetField(bad, qor::CIFT_Phone, u"v", u"n"), -12) << bad;
        EXPECT_EQ(Asserted(log), (std::vector<std::string>(2, "(unsigned)index < m_fields.size()"))) << bad;
        // A refused SetField leaves both fields as they were.
        EXPECT_EQ(Of(c), (Fields{"1 =i@x.org", "2 x.org=URL"}));
    }
}

// The expected assertion text has no spaces around the less-than sign, unlike the one of SetField.
// The comparison is exact, so the two texts cannot be exchanged.
TEST_F(ContactInfo, GettersOutOfRangeAnswerNeutrally)
{
    const CContactInfo c = Make({{2, u"URL", u"x.org"}});
    for (int bad : {-1, 1}) {
        qortest::ScopedCaptureLog log;
        // CIFT_Phone is type 0, so this answer looks the same as that of a real phone field. A
        // caller must compare the index with GetFieldsCount and cannot detect the end of the list
        // from the type.
        EXPECT_EQ(c.GetFieldType(bad), qor::CIFT_Phone);
        EXPECT_EQ(Utf8(c.GetFieldName(bad)), "");
        EXPECT_EQ(Utf8(c.GetFieldValue(bad)), "");
        EXPECT_EQ(Asserted(log), (std::vector<std::string>(3, "(unsigned)index<m_fields.size()"))) << bad;
    }
}

TEST_F(ContactInfo, AssignAndCopy)
{
    CContactInfo c = Make({{0, u"a", u"1"}, {1, u"b", u"2"}});
    // The source is also the target here. Emptying the target before reading the source would lose
    // both fields.
    c.Assign(c);
    EXPECT_EQ(Of(c), (Fields{"0 a=1", "1 b=2"}));
    CContactInfo other = Make({{2, u"z", u"9"}});
    EXPECT_EQ(other.Assign(c), 0);
    EXPECT_EQ(Of(other), Of(c));
    // The cast to the interface selects the constructor that takes any contact info, where a plain
    // c would select the ordinary copy constructor.
    const CContactInfo copied(static_cast<const qor::IContactInfo&>(c));
    EXPECT_EQ(Of(copied), Of(c));
}

// Assign copies into the fields held: from fewer and back to more, with texts longer and shorter
// than the ones they replace, each field is its source's and no old kind or text stays.
TEST_F(ContactInfo, AssignOverHeldFieldsKeepsNothingOfThem)
{
    const CContactInfo full = Make({{0, u"Phone", u"+43 1 234567"}, {1, u"Mail", u"a@b.c"}, {2, u"Web", u"w"}});
    const CContactInfo one = Make({{3, u"A much longer name", u"1"}});
    const CContactInfo none;
    CContactInfo c = Make({{5, u"old", u"old value"}, {6, u"o", u"v"}});
    // One target is used throughout and goes from two fields to one, three, one, none and three.
    // Stepping down shows that surplus fields go, and stepping up shows that fields are both
    // overwritten and appended.
    for (const CContactInfo* source : {&one, &full, &one, &none, &full}) {
        EXPECT_EQ(c.Assign(*source), 0);
        EXPECT_EQ(Of(c), Of(*source));
    }
}

// A field whose texts cannot be copied is left out and the later ones move up, as when each
// field is added to an emptied list; nothing of the held field stays.
TEST_F(ContactInfo, AssignOverHeldFieldsWithoutRoomLeavesTheFieldOut)
{
    // 200 UTF-16 units take 400 bytes, above the 256-byte limit set below, while the one-letter
    // texts stay under it. So only the middle field's value runs into the refusal.
    const std::u16string text(200, u'v');
    CContactInfo source;
    source.AddField(qor::EContactInfoFieldType(0), u"1", u"a");
    source.AddField(qor::EContactInfoFieldType(1), text.c_str(), u"b");
    source.AddField(qor::EContactInfoFieldType(2), u"3", u"c");
    CContactInfo c = Make({{5, u"x", u"x"}, {6, u"y", u"y"}, {7, u"z", u"z"}});
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256));
        // The answer is 0 even though a field is left out, so only the count or the contents tell
        // a whole copy from a shorter one.
        EXPECT_EQ(c.Assign(source), 0);
    }
    // Type 2 now stands at index 1, where the target held type 6 before. Neither that old field
    // nor a half-copied type 1 is left in the gap.
    EXPECT_EQ(Of(c), (Fields{"0 a=1", "2 c=3"}));
}

// The expected answers follow from two steps: the counts must agree, and then each field of the
// other list must occur somewhere in this one. Nothing is ticked off as used, so {A, B} accepts
// {A, A}, since A is found twice, while {A, A} refuses {A, B}, since B is not found. The result
// can therefore depend on which list is asked.
TEST_F(ContactInfo, EqualsFindsEachOfTheOthersFieldsAnywhere)
{
    const TField phoneA{0, u"Phone", u"A"}, phoneLowA{0, u"Phone", u"a"}, emailB{1, u"Email", u"B"};
    // Each variant differs from phoneA in one part only: emailA in the type, renamedA in the name
    // and phoneLowA in the case of the value. A false answer then points to that one part.
    const TField emailA{1, u"Phone", u"A"}, renamedA{0, u"Tel", u"A"};
    const struct {
        const char* what;
        CContactInfo self, other;
        bool equal;
    } cases[] = {
        {"other order", Make({phoneA, emailB}), Make({emailB, phoneA}), true},
        {"case of the value", Make({phoneA}), Make({phoneLowA}), false},
        {"type", Make({phoneA}), Make({emailA}), false},
        {"name", Make({phoneA}), Make({renamedA}), false},
        {"one and two", Make({phoneA}), Make({phoneA, phoneA}), false},
        {"{A, B} with {A, A}", Make({phoneA, emailB}), Make({phoneA, phoneA}), true},
        {"{A, A} with {A, B}", Make({phoneA, phoneA}), Make({phoneA, emailB}), false},
        {"both empty", CContactInfo(), CContactInfo(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.self.Equals(c.other), c.equal) << c.what;
}

TEST_F(ContactInfo, StreamBytes)
{
    const CContactInfo one = Make({{0, u"Phone", u"123"}});
    pz::BinMem mem;
    ASSERT_TRUE(one.SaveTo(mem));
    // The count and the lengths appear as four times their value: 04 for one field, 14 for the
    // five letters of "Phone" and 0C for the three of "123". The type comes last, after the value,
    // and is 00 here.
    EXPECT_EQ(Hex(mem), "04 14 50 68 6F 6E 65 0C 31 32 33 00");
    // Saving leaves the position at the end of the stream, so it has to be rewound before the same
    // stream is read.
    mem.SeekStart();
    // The target holds more fields than the stream, which shows that loading replaces the list and
    // does not add to it.
    CContactInfo back = Make({{1, u"old", u"old"}, {2, u"old", u"old"}});
    ASSERT_TRUE(back.LoadFrom(mem));
    EXPECT_EQ(Of(back), (Fields{"0 Phone=123"}));

    // An empty list is saved as its zero count alone. Loading that succeeds and empties the
    // target, so an empty result is not by itself a sign of failure.
    pz::BinMem empty;
    ASSERT_TRUE(CContactInfo().SaveTo(empty));
    EXPECT_EQ(Hex(empty), "00");
    empty.SeekStart();
    EXPECT_TRUE(back.LoadFrom(empty));
    EXPECT_EQ(back.GetFieldsCount(), 0);

    // Kinds above 63 and texts beyond ASCII come back as they went.
    const CContactInfo three = Make({{1, u"E-mail", u"\u00E9@x.at"}, {100, u"Ext:", u""}, {4, u"", u"\U0001F600"}});
    pz::BinMem again;
    ASSERT_TRUE(three.SaveTo(again));
    again.SeekStart();
    ASSERT_TRUE(back.LoadFrom(again));
    EXPECT_EQ(Of(back), Of(three));
    EXPECT_TRUE(back.Equals(three));
}

TEST_F(ContactInfo, LoadCutShortKeepsTheWholeFields)
{
    CContactInfo c = Make({{1, u"old", u"old"}});
    pz::BinMem two;
    // Count 2, one whole field, then a name alone.
    Fill(two, std::string("\x08\x04n\x04v\x08\x04m", 7));
    EXPECT_FALSE(c.LoadFrom(two));
    // The load answers false, yet the field that was read completely stays, with its type 2, and
    // the old one is gone. A caller that needs all or nothing must clear the list itself after a
    // failure.
    EXPECT_EQ(Of(c), (Fields{"2 n=v"}));
    pz::BinMem none;
    EXPECT_FALSE(c.LoadFrom(none));
    EXPECT_EQ(c.GetFieldsCount(), 0) << "emptied first";
}

TEST_F(ContactInfo, UnwritableTypeFailsAfterNameAndValue)
{
    // The odd type sits in the middle field, so the bytes show both that the field before it is
    // complete and that nothing is written after the failure.
    for (int type : {1 << 30, -1}) {
        const CContactInfo c = Make({{0, u"a", u"1"}, {type, u"n", u"v"}, {0, u"b", u"2"}});
        pz::BinMem mem;
        EXPECT_FALSE(c.SaveTo(mem)) << type;
        // 0C announces three fields, "a" follows whole with its type 00, then come only the name
        // and value of the second. The count is already out when the save fails, so the stream has
        // to be discarded on false.
        EXPECT_EQ(Hex(mem), "0C 04 61 04 31 00 04 6E 04 76") << type;
    }
}

TEST_F(ContactInfo, MemorySize)
{
    // The size covers only what the fields take; the list object itself is not counted.
    EXPECT_EQ(CContactInfo().MemorySize(), 0u);
    const CContactInfo c = Make({{0, u"Phone", u"123"}, {1, u"", u"x@y.z"}});
    unsigned expected = 0;
    for (int i = 0; i < 2; ++i)
        expected += unsigned(sizeof(CContactInfo::ContactInfo)) +
                    static_cast<const CString&>(c.GetFieldName(i)).AllocMemSize() +
                    static_cast<const CString&>(c.GetFieldValue(i)).AllocMemSize();
    EXPECT_EQ(c.MemorySize(), expected);
    // Makes sure that the texts contribute something. Otherwise the equality above would also hold
    // if both sides counted structures only.
    EXPECT_GT(expected, 2 * sizeof(CContactInfo::ContactInfo));
}

// Each heap request refused in turn: a field is added whole or not at all, and a load either
// reads everything or says it did not.
TEST_F(ContactInfo, ListThatCannotGrow)
{
    const CContactInfo full = Make({{0, u"Phone", u"123"}, {1, u"Email", u"a@b.c"}, {2, u"URL", u"x.org"}});
    pz::BinMem saved;
    ASSERT_TRUE(full.SaveTo(saved));
    int refusedAdds = 0;
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        // The list is built before refusing starts, so the refusals hit only the requests of the
        // add under test.
        CContactInfo c = Make({{0, u"a", u"1"}});
        int result = 0;
        {
            // Refusing lasts as long as this object lives. The block closes before the checks,
            // which build strings and need memory themselves.
            auto refusing = sweep.Refusing();
            result = c.AddField(qor::CIFT_Web, u"x.org", u"URL");
        }
        if (result == 0) {
            EXPECT_EQ(Of(c), (Fields{"0 a=1", "2 URL=x.org"}));
        } else {
            ++refusedAdds;
            EXPECT_EQ(result, -14);
            EXPECT_EQ(Of(c), (Fields{"0 a=1"}));
        }
    }
    // Without a refused add the failure branch would never have run and the test would prove
    // nothing about it.
    EXPECT_GT(refusedAdds, 0);
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        CContactInfo c;
        // All rounds read the same stream, and the round before left its position wherever its
        // load stopped.
        saved.SeekStart();
        bool loaded = false;
        {
            auto refusing = sweep.Refusing();
            loaded = c.LoadFrom(saved);
        }
        // A failed load may keep the fields finished before the refusal, from none to two,
        // depending on which request was refused. All three together with false would be a
        // contradiction.
        if (loaded)
            EXPECT_EQ(Of(c), Of(full));
        else
            EXPECT_LT(c.GetFieldsCount(), 3);
    }
}

TEST_F(ContactInfo, TokenizerAdapter)
{
    // The adapter works on this list and keeps no fields of its own, which is why the final check
    // reads c and not the adapter.
    CContactInfo c;
    proxy::CContact adapter(c);
    LocationTokenizer::IContact& sink = adapter;
    EXPECT_EQ(sink.AddField(qor::CIFT_Phone, pz::StringW(u"0512"), pz::StringW(u"Phone")), 0);
    EXPECT_EQ(sink.AddField(qor::EContactInfoFieldType(3), pz::StringW(u"12"), pz::StringW(u"Ext:")), 0);
    EXPECT_EQ(sink.GetFieldsCount(), 2);
    EXPECT_EQ(sink.SetField(1, qor::CIFT_Web, u"x.org", u"URL"), 0);
    // Two fields are held, so 2 is the first index out of range, and the list's own -12 passes
    // through the adapter unchanged.
    EXPECT_EQ(sink.SetField(2, qor::CIFT_Web, u"x.org", u"URL"), -12);
    EXPECT_EQ(sink.RemoveField(0), 0);
    // The removal just before left a single field at index 0, so index 1, valid a moment ago, is
    // now refused.
    EXPECT_EQ(sink.RemoveField(1), -12);
    EXPECT_EQ(Of(c), (Fields{"2 URL=x.org"}));
}

} // namespace ContactInfo_test
} // namespace
