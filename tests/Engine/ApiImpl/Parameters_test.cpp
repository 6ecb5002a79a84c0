/*
 * Pins down how a parameter, which is a key, an optional name and one typed value, converts,
 * compares, copies, searches and nests. Lists and search results are handed out as references that
 * the caller must release. Find walks a tree of parameter lists in order, and the Variant
 * functions build such a tree from a parsed document. Status codes are 0 for success, -11 when a
 * single search finds nothing and -15 for an unfit parameter. The fixture's fake SDK counts
 * releases and can be told to fail, which makes ownership and error paths visible.
 */
#include "support/AssertionLines.h"
#include "support/FakeSdkFixture.h"
#include "support/VariantTrees.h"
#include <Engine/ApiImpl/ParametersImpl.h>

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {
namespace Parameters_test {

namespace {

using qor::EValueType;
using qorImpl::CParameter;
using qorImpl::CString;
using qorImpl::TParameterList;
using qortest::ListOf;
using qortest::MapOf;

// The arguments 0 and -1 ask for the whole text, from its start to its end.
std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }

std::string Text(const qor::IParameter& p)
{
    CString out;
    p.GetValueAsString(out);
    return Utf8(out);
}

class ParametersTest : public qortest::FakeSdkTest {
protected:
};

TEST_F(ParametersTest, ValueConversionsByType)
{
    const CString key(u"k", -1);
    const CString t12("12", -1), t12sp("12 ", -1), tTrue("true", -1), tNeg("-7", -1), tReal("2.5", -1);
    struct Case {
        const char* what;
        CParameter p;
        EValueType type;
        bool b;
        int64_t i;
        double r;
        const char* s;
    };
    // The last two rows hold kinds without a public type, so GetType says V_Invalid. The getters
    // still work where they can: the time reads as -3000, while the vector offers only its text.
    const Case cases[] = {
        {"false", CParameter(key, false), EValueType::V_Bool, false, 0, 0.0, "false"},
        {"true", CParameter(key, true), EValueType::V_Bool, true, 1, 1.0, "true"},
        {"2.9", CParameter(key, 2.9), EValueType::V_Real, true, 2, 2.9, "2.900000"},
        {"-2.9", CParameter(key, -2.9), EValueType::V_Real, true, -2, -2.9, "-2.900000"},
        {"0.0", CParameter(key, 0.0), EValueType::V_Real, false, 0, 0.0, "0.000000"},
        {"-5 signed", CParameter(key, int64_t(-5)), EValueType::V_LargeInteger, true, -5, -5.0, "-5"},
        {"0", CParameter(key, int64_t(0)), EValueType::V_LargeInteger, false, 0, 0.0, "0"},
        {"text 12", CParameter(key, t12), EValueType::V_String, true, 12, 12.0, "12"},
        {"text '12 '", CParameter(key, t12sp), EValueType::V_String, false, 0, 12.0, "12 "},
        {"text true", CParameter(key, tTrue), EValueType::V_String, false, 0, 0.0, "true"},
        {"text -7", CParameter(key, tNeg), EValueType::V_String, true, -7, -7.0, "-7"},
        {"text 2.5", CParameter(key, tReal), EValueType::V_String, false, 0, 2.5, "2.5"},
        {"time", CParameter("k", pz::Variant(pz::Time(int64_t(-3000))), ""), EValueType::V_Invalid, true, -3000,
         -3000.0, "-3000"},
        {"vec2", CParameter("k", pz::Variant(1.0, 2.0), ""), EValueType::V_Invalid, false, 0, 0.0,
         "1.000000,2.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.p.GetType(), c.type);
        EXPECT_EQ(c.p.GetValueAsBool(), c.b);
        EXPECT_EQ(c.p.GetValueAsLargeInteger(), c.i);
        EXPECT_DOUBLE_EQ(c.p.GetValueAsReal(), c.r);
        EXPECT_EQ(Text(c.p), c.s);
    }
    EXPECT_TRUE(CParameter(key, std::nan("")).GetValueAsBool()) << "NaN is not 0";
}

TEST_F(ParametersTest, DefaultNameAssignAndEquals)
{
    // A default parameter is the integer kind with an empty key, not an invalid one.
    const CParameter empty;
    EXPECT_EQ(empty.GetType(), EValueType::V_LargeInteger);
    EXPECT_EQ(Utf8(empty.GetKey()), "");

    const CString key("speed", -1), name("Speed limit", -1);
    const CParameter nameless(key, int64_t(50));
    // Compares addresses: without a name of its own the parameter returns the key object itself.
    EXPECT_EQ(&nameless.GetName(), &nameless.GetKey());
    const CParameter named(key, int64_t(50), &name);
    EXPECT_EQ(Utf8(named.GetName()), "Speed limit");

    for (const CParameter* source : {&nameless, &named}) {
        CParameter copy;
        ASSERT_EQ(copy.Assign(*source), 0);
        EXPECT_TRUE(copy.Equals(*source));
        EXPECT_EQ(Utf8(copy.GetName()), Utf8(source->GetName()));
    }
    // Each line differs from nameless in one part only: the name, the value, the kind of value, or
    // the case of the key. Equality needs all four to agree.
    EXPECT_FALSE(named.Equals(nameless)) << "a name against a key";
    EXPECT_FALSE(CParameter(key, int64_t(51)).Equals(nameless));
    EXPECT_FALSE(CParameter(key, 50.0).Equals(nameless)) << "another kind of value";
    EXPECT_FALSE(CParameter(CString("Speed", -1), int64_t(50)).Equals(nameless)) << "keys are case-sensitive";
}

// Another implementation of the interface, as an application could write one.
class ForeignParameter : public qor::IParameter {
public:
    // Type, key and value match the CParameter it is compared with below, so a refusal cannot be
    // put down to different content.
    EValueType GetType() const override { return EValueType::V_Bool; }
    const qor::IString& GetKey() const override { return m_Key; }
    const qor::IString& GetName() const override { return m_Key; }
    bool GetValueAsBool() const override { return true; }
    int64_t GetValueAsLargeInteger() const override { return 1; }
    double GetValueAsReal() const override { return 1; }
    void GetValueAsString(qor::IString& out) const override { out.Assign("true", -1); }
    // The comma operator first clears the caller's pointer and then yields -15 as the result.
    int GetValueAsList(qor::IList<qor::IParameter>*& out) const override { return out = nullptr, -15; }
    bool Equals(const qor::IParameter&) const override { return false; }
    int Assign(const qor::IParameter&) override { return -15; }
    int Find(const qor::IList<qor::IParameter>&, const qor::IString&, qor::IList<qor::IParameter>*&) const override
    {
        return 0;
    }
    int Find(const qor::IList<qor::IParameter>&, const qor::IString&, qor::IParameter*&) const override { return -11; }
    CString m_Key{"k", -1};
};

TEST_F(ParametersTest, ForeignImplementationIsRefused)
{
    const ForeignParameter foreign;
    CParameter mine(CString("k", -1), true);
    EXPECT_FALSE(mine.Equals(foreign));
    // Key and value differ from the foreign one's, so finding "x" and 3 afterwards proves that a
    // refused Assign changed nothing.
    CParameter target(CString("x", -1), int64_t(3));
    EXPECT_EQ(target.Assign(foreign), -15);
    EXPECT_EQ(Utf8(target.GetKey()), "x");
    EXPECT_EQ(target.GetValueAsLargeInteger(), 3);
}

TEST_F(ParametersTest, ListValues)
{
    TParameterList items;
    items.AppendItem(CParameter(CString("a", -1), int64_t(1)));
    items.AppendItem(CParameter(CString("b", -1), int64_t(2)));
    const CParameter list(CString("l", -1), items);
    EXPECT_EQ(list.GetType(), EValueType::V_List);
    EXPECT_TRUE(list.GetValueAsBool());

    // A successful call leaves the caller with a reference, hence the Release that follows each
    // use.
    qor::IList<qor::IParameter>* out = nullptr;
    ASSERT_EQ(list.GetValueAsList(out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetCount(), 2);
    EXPECT_NE(out, static_cast<qor::IList<qor::IParameter>*>(&items)) << "copied item by item";
    out->Release();

    const CParameter scalar(CString("s", -1), true);
    // Starts as a non-null pointer so that the null seen afterwards must have been written by the
    // refused call. It is never followed.
    out = reinterpret_cast<qor::IList<qor::IParameter>*>(&items);
    EXPECT_EQ(scalar.GetValueAsList(out), -15);
    EXPECT_EQ(out, nullptr);

    // The list lives as long as its last holder: a copy keeps it after the original went.
    const int released = Sdk().m_Released;
    {
        CParameter copy;
        {
            // Goes out of scope before the copy is read, so the two items found later are kept
            // alive by the copy alone.
            CParameter original(CString("l", -1), items);
            copy.Assign(original);
        }
        ASSERT_EQ(copy.GetValueAsList(out), 0);
        EXPECT_EQ(out->GetCount(), 2);
        out->Release();
    }
    EXPECT_GT(Sdk().m_Released, released) << "the list went with its last holder";
}

// [a=1, b=[x, a=2], c=[a=3], a=4 (second top-level a after the list)]
TParameterList Tree()
{
    TParameterList inner1, inner2, top;
    inner1.AppendItem(CParameter(CString("x", -1), int64_t(0)));
    inner1.AppendItem(CParameter(CString("a", -1), int64_t(2)));
    inner2.AppendItem(CParameter(CString("a", -1), int64_t(3)));
    // The items are appended in the order b, a, c. A walk that enters each list as it meets it
    // therefore finds the values of a as 2, 1, 3, while a walk level by level would begin with 1.
    top.AppendItem(CParameter(CString("b", -1), inner1));
    top.AppendItem(CParameter(CString("a", -1), int64_t(1)));
    top.AppendItem(CParameter(CString("c", -1), inner2));
    return top;
}

// The type of the last argument picks the overload: a parameter pointer takes the first match, a
// list pointer collects them all.
TEST_F(ParametersTest, FindFirstAndCollectAll)
{
    const TParameterList top = Tree();
    // Find gets the list to search as an argument, so an empty parameter will do as the object to
    // call it on.
    const CParameter finder;
    qor::IParameter* found = nullptr;
    ASSERT_EQ(finder.Find(top, CString("a", -1), found), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetValueAsLargeInteger(), 2) << "depth first: the nested a of b comes before the top-level a";
    found->Release();
    ASSERT_EQ(finder.Find(top, CString("x", -1), found), 0);
    found->Release();
    // The pointer still holds the address released above. A failed search has to overwrite it with
    // null, or the caller could use it again. The capital A also shows that case matters.
    EXPECT_EQ(finder.Find(top, CString("A", -1), found), -11);
    EXPECT_EQ(found, nullptr);

    qor::IList<qor::IParameter>* all = nullptr;
    ASSERT_EQ(finder.Find(top, CString("a", -1), all), 0);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->GetCount(), 3);
    EXPECT_EQ(all->GetItem(0)->GetValueAsLargeInteger(), 2);
    EXPECT_EQ(all->GetItem(1)->GetValueAsLargeInteger(), 1);
    EXPECT_EQ(all->GetItem(2)->GetValueAsLargeInteger(), 3);
    all->Release();

    all = nullptr;
    // Collecting nothing is a success: the result is 0 with an empty list that must still be
    // released, unlike the -11 and null of the single search.
    ASSERT_EQ(finder.Find(top, CString("none", -1), all), 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetCount(), 0);
    all->Release();
}

TEST_F(ParametersTest, FindPrefersTopLevelAndDoesNotLookInsideMatches)
{
    TParameterList nested, top;
    nested.AppendItem(CParameter(CString("k", -1), int64_t(2)));
    // This k comes before the list that holds another k, so the walk ends at 1 without entering
    // the list.
    top.AppendItem(CParameter(CString("k", -1), int64_t(1)));
    top.AppendItem(CParameter(CString("other", -1), nested));
    // Builds k=[k=2]. The outer k matches and is taken whole; looking inside it as well would give
    // a count of 2.
    TParameterList matchHolds;
    matchHolds.AppendItem(CParameter(CString("k", -1), nested));

    const CParameter finder;
    qor::IParameter* found = nullptr;
    ASSERT_EQ(finder.Find(top, CString("k", -1), found), 0);
    EXPECT_EQ(found->GetValueAsLargeInteger(), 1);
    found->Release();

    qor::IList<qor::IParameter>* all = nullptr;
    ASSERT_EQ(finder.Find(matchHolds, CString("k", -1), all), 0);
    EXPECT_EQ(all->GetCount(), 1) << "the matched list parameter, not its own k";
    EXPECT_EQ(all->GetItem(0)->GetType(), EValueType::V_List);
    all->Release();
}

TEST_F(ParametersTest, SearchableListFindsThroughHandles)
{
    qor::SearchableParameterList list;
    ASSERT_NE(list.get(), nullptr);
    list.get()->AppendItem(CParameter(CString("k", -1), int64_t(7)));
    EXPECT_EQ(list.findParameter(qor::String("k"))->GetValueAsLargeInteger(), 7);
    // The handle form reports a miss through a default handle. The reason is left in
    // TypedApiError<int>::apiError, so it is read right after the call.
    EXPECT_TRUE(list.findParameter(qor::String("none")).isDefault());
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -11);

    // Text made of digits stays text; the handle does not turn it into a number.
    const qor::Parameter p(qor::String("key"), qor::String("12"));
    EXPECT_EQ(p->GetType(), EValueType::V_String);
    EXPECT_EQ(&p->GetName(), &p->GetKey()) << "the default name handle gives no name";
}

TEST_F(ParametersTest, DocumentBecomesTree)
{
    // Four entries become three parameters, because "a$name" only supplies the name of a. In a
    // list, each map's "key" entry becomes the key of its element and the other entries become its
    // content: {key: first, x: 2.5} turns into first=[x=2.5].
    const pz::Variant doc = MapOf({
        {"a", 1},
        {"a$name", "Alpha"},
        {"b", "text"},
        {"list", ListOf({MapOf({{"key", "first"}, {"x", 2.5}}), MapOf({{"key", "second"}, {"y", true}})})},
    });
    // A copy to compare with, since taking the "key" entries out of the nested maps could
    // otherwise alter the caller's document unnoticed.
    const pz::Variant before = doc;
    TParameterList out;
    ASSERT_TRUE(CParameter::VariantMapToParameterList(*doc.GetMap(), out));
    EXPECT_TRUE(doc == before) << "the caller's document keeps its key entries";

    ASSERT_EQ(out.GetCount(), 3);
    const qor::IParameter& a = *out.GetItem(0);
    EXPECT_EQ(Utf8(a.GetKey()), "a");
    EXPECT_EQ(Utf8(a.GetName()), "Alpha");
    EXPECT_EQ(a.GetValueAsLargeInteger(), 1);
    EXPECT_EQ(Utf8(out.GetItem(1)->GetKey()), "b");
    EXPECT_EQ(Utf8(out.GetItem(1)->GetName()), "b") << "a copy takes the key as its name";

    const qor::IParameter& list = *out.GetItem(2);
    ASSERT_EQ(list.GetType(), EValueType::V_List);
    qor::IList<qor::IParameter>* elements = nullptr;
    ASSERT_EQ(list.GetValueAsList(elements), 0);
    ASSERT_EQ(elements->GetCount(), 2);
    const char* keys[] = {"first", "second"};
    const char* fields[] = {"x", "y"};
    // Each element holds a list of its own, and each list obtained is released in the same pass.
    for (int i = 0; i < 2; ++i) {
        const qor::IParameter& e = *elements->GetItem(i);
        EXPECT_EQ(Utf8(e.GetKey()), keys[i]);
        qor::IList<qor::IParameter>* inner = nullptr;
        ASSERT_EQ(e.GetValueAsList(inner), 0);
        ASSERT_EQ(inner->GetCount(), 1) << "no parameter for the key entry";
        EXPECT_EQ(Utf8(inner->GetItem(0)->GetKey()), fields[i]);
        inner->Release();
    }
    elements->Release();

    // Empty input counts as success and adds nothing, so both calls can share one list.
    TParameterList none;
    EXPECT_TRUE(CParameter::VariantMapToParameterList(pz::Variant::TMap(), none));
    EXPECT_TRUE(CParameter::VariantListToParameterList(pz::Variant::TList(), none));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(ParametersTest, BadElementsStopKeepingWhatWasMade)
{
    TParameterList out;
    {
        // Must exist before the conversion starts, as it has to catch the assertion line written
        // during it.
        qortest::ScopedCaptureLog log;
        // The 5 is not a map, so the walk stops there: "ok" stays in the output and "late" is
        // never reached, which leaves a count of 1.
        const pz::Variant list = ListOf({MapOf({{"key", "ok"}}), 5, MapOf({{"key", "late"}})});
        EXPECT_FALSE(CParameter::VariantListToParameterList(*list.GetList(), out));
        // The assertion may stand among other lines, so one matching line is enough.
        bool asserted = false;
        for (const std::string& line : qortest::AssertionLines(log))
            asserted |= line.find("|v.type() == pz::Variant::TType::EVarMap") != std::string::npos;
        EXPECT_TRUE(asserted);
    }
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(Utf8(out.GetItem(0)->GetKey()), "ok");

    // A map without a "key" entry cannot name its element; the call fails and appends nothing.
    TParameterList keyless;
    const pz::Variant noKey = ListOf({MapOf({{"name", "x"}})});
    EXPECT_FALSE(CParameter::VariantListToParameterList(*noKey.GetList(), keyless));
    EXPECT_EQ(keyless.GetCount(), 0);

    // A failed nested conversion fails the map walk after the entries before it.
    TParameterList partial;
    // The 7 inside b is no map, so b fails after a was added and c is not tried. Callers that get
    // false must expect a partly filled list.
    const pz::Variant doc = MapOf({{"a", 1}, {"b", ListOf({7})}, {"c", 3}});
    EXPECT_FALSE(CParameter::VariantMapToParameterList(*doc.GetMap(), partial));
    ASSERT_EQ(partial.GetCount(), 1);
    EXPECT_EQ(Utf8(partial.GetItem(0)->GetKey()), "a");
}

TEST_F(ParametersTest, FailedProduceStopsTheConversion)
{
    // The document below is well formed, so false can only come from the SDK's failure to make an
    // object, here with code -14.
    Sdk().m_bFail = true;
    Sdk().m_Result = -14;
    TParameterList out;
    const pz::Variant doc = MapOf({{"a", 1}});
    EXPECT_FALSE(CParameter::VariantMapToParameterList(*doc.GetMap(), out));
}

} // namespace

} // namespace Parameters_test
} // namespace
