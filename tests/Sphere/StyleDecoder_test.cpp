// The style decoder under small schemas of its own: where every kind lands, the keys children are
// filed under, declarations that the stream leaves out, skipped fields, repeated fields, and
// streams that break off or do not match their schema.
#include <Sphere/StyleDecoder.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/StyleValues.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace StyleDecoder_test {

using pz::shared_ptr;
using pz::StructDecoder;
using pz::StructEncoder;
using Kind = IStyleContainer::eStyleComponentDataType;
using Type = IStyleContainer::eContainerTypeEnum;

// Container types and component ids of the test schema.
constexpr int kRoot = 0, kLayer = 10, kStops = 11, kStop = 12, kBare = 20;
constexpr int kName = 2, kWidth = 3, kVisible = 4, kTags = 6, kBlob = 7, kBig = 8, kColor = 30, kOdd = 40;

void Register(CStylesDecoders& schema, int type, std::initializer_list<std::pair<int, int>> fields)
{
    pz::vector<pz::pair<int, Kind>>& list = schema[static_cast<Type>(type)];
    for (const auto& f : fields)
        list.push_back(pz::pair<int, Kind>(f.first, static_cast<Kind>(f.second)));
}

// root:  1 id, 2 name, 3 width, 4 visible, 5 layers, 6 tags, 7 blob, 8 big, 9 odd (kind 9), 10 bare
// layer: 1 id, 2 name, 3 stops (type 11: keyed by its type)
// stops: 1 stop, 2 easing;  stop: 1 zoom, 2 colour;  bare: no list
void FillSchema(CStylesDecoders& schema)
{
    Register(schema, kRoot,
             {{1, IStyleContainer::eDataUInt32}, {kName, IStyleContainer::eDataString},
              {kWidth, IStyleContainer::eDataDouble}, {kVisible, IStyleContainer::eDataBool},
              {kLayer, IStyleContainer::eDataContainers}, {kTags, IStyleContainer::eDataStringArray},
              {kBlob, IStyleContainer::eDataBinary}, {kBig, IStyleContainer::eDataUInt64}, {kOdd, 9},
              {kBare, IStyleContainer::eDataContainers}});
    Register(schema, kLayer,
             {{1, IStyleContainer::eDataUInt32}, {kName, IStyleContainer::eDataString},
              {kStops, IStyleContainer::eDataContainers}});
    Register(schema, kStops, {{kStop, IStyleContainer::eDataContainers}, {57, IStyleContainer::eDataUInt32}});
    Register(schema, kStop, {{1, IStyleContainer::eDataUInt32}, {kColor, IStyleContainer::eDataUInt32}});
}

// A nested record of parent under field, written when it goes out of scope... explicitly by End.
class Child {
public:
    Child(StructEncoder& parent, uint32 field) : m_enc(pz::shared_ptr<pz::Stream>())
    {
        m_enc.m_parent = &parent;
        m_enc.m_field = field;
        m_enc.begin();
    }
    StructEncoder& operator*() { return m_enc; }
    StructEncoder* operator->() { return &m_enc; }
    bool End() { return m_enc.end(); }

private:
    StructEncoder m_enc;
};

// One top-level struct written by build.
std::vector<unsigned char> Write(const std::function<bool(StructEncoder&)>& build)
{
    StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    EXPECT_TRUE(enc.begin() && build(enc) && enc.end());
    enc.commit();
    const pz::BinMem& mem = enc.GetMem();
    return std::vector<unsigned char>(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize());
}

// A layer with an id (none when 0), a name and stops (zoom, colour).
bool WriteLayer(StructEncoder& root, unsigned int id, const char* name,
                std::initializer_list<std::pair<unsigned int, unsigned int>> stops, unsigned int easing = 0)
{
    Child layer(root, 5);
    bool ok = (id == 0 || layer->encode<unsigned int>(1, id)) && layer->encode<pz::StringW>(2, pz::StringW(name));
    if (stops.size()) {
        Child container(*layer, 3);
        for (const auto& s : stops) {
            Child stop(*container, 1);
            ok = ok && stop->encode<unsigned int>(1, s.first) && stop->encode<unsigned int>(2, s.second) && stop.End();
        }
        ok = ok && (easing == 0 || container->encode<unsigned int>(2, easing)) && container.End();
    }
    return ok && layer.End();
}

class StyleDecoderTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pSchema.reset(new CStylesDecoders());
        FillSchema(m_schema());
        m_target = pz::make_shared<CStyleContainer>();
    }
    void TearDown() override
    {
        m_target.reset();
        m_pSchema.reset();
        qortest::PlatformTest::TearDown();
    }
    // Decodes bytes in one piece into m_target; the codec's result.
    int Decode(const std::vector<unsigned char>& bytes, Type type = static_cast<Type>(kRoot))
    {
        std::unique_ptr<StructDecoder> decoder(CStyleContainer::NewStructDecoder(type, m_pSchema.get(), m_target));
        if (!decoder)
            return -1;
        pz::BinMem in(const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        return decoder->decode(in);
    }

    // Made on the running platform, whose heap its containers use.
    CStylesDecoders& m_schema() { return *m_pSchema; }
    std::unique_ptr<CStylesDecoders> m_pSchema;
    shared_ptr<CStyleContainer> m_target;
};

std::string Utf8(const pz::StringW& s)
{
    std::string out;
    for (const char16_t* p = s.GetString(); p && *p; ++p)
        out += static_cast<char>(*p);
    return out;
}

TEST_F(StyleDecoderTest, EveryKindLandsInItsMap)
{
    pz::BinMem blob;
    blob.Write("\x01\x00\x02", 3);
    const std::vector<unsigned char> bytes = Write([&](StructEncoder& e) {
        return e.encode<unsigned int>(1, 7u) && e.encode<pz::StringW>(2, pz::StringW("Stra\xC3\x9F" "e")) &&
               e.encode<double>(3, 2.5) && e.encode<bool>(4, true) && e.encode<pz::StringW>(6, pz::StringW("a")) &&
               e.encode<pz::BinMem>(7, blob) && e.encode<pz::StringW>(6, pz::StringW("b")) &&
               e.encode<unsigned long>(8, 1ul << 40) && e.encode<pz::StringW>(6, pz::StringW("c"));
    });
    ASSERT_EQ(Decode(bytes), pz::eDone);
    // Keyed by its component 1.
    ASSERT_EQ(m_target->GetStyleContainers().size(), 1u);
    IStyleContainer* root = m_target->GetStyleAtId(7);
    ASSERT_NE(root, nullptr);
    unsigned int id = 0;
    EXPECT_TRUE(root->GetUInt32Value(1, id));
    EXPECT_EQ(id, 7u);
    pz::StringW name;
    EXPECT_TRUE(root->GetStringValue(kName, name));
    EXPECT_EQ(name.GetLength(), 6u);
    EXPECT_EQ(name.GetString()[4], u'\u00DF');
    double width = 0;
    EXPECT_TRUE(root->GetDoubleValue(kWidth, width));
    EXPECT_EQ(width, 2.5);
    bool visible = false;
    EXPECT_TRUE(root->GetBoolValue(kVisible, visible));
    EXPECT_TRUE(visible);
    unsigned long big = 0;
    EXPECT_TRUE(root->GetUint64Value(kBig, big));
    EXPECT_EQ(big, 1ul << 40);
    pz::BinMem out;
    EXPECT_TRUE(root->GetBinMemValue(kBlob, out));
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(std::memcmp(out.GetBuffer(), "\x01\x00\x02", 3), 0);
    // Every occurrence of the string array, in order, with the other fields between them; the
    // reader replaces what out held.
    pz::vector<pz::StringW> tags;
    tags.push_back(pz::StringW("old"));
    EXPECT_TRUE(root->GetStringArray(kTags, tags));
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(Utf8(tags[0]) + Utf8(tags[1]) + Utf8(tags[2]), "abc");
}

// The string array's wire form: one key (field 6, length-delimited: 32), length and text per item,
// an empty item as 32 00. The packed form (one length around all items) is a single text.
TEST_F(StyleDecoderTest, StringArrayWireForm)
{
    const std::vector<unsigned char> items = {0x03, 0x32, 0x01, 0x61, 0x32, 0x01, 0x62, 0x04};
    EXPECT_EQ(Write([](StructEncoder& e) {
                  return e.encode<pz::StringW>(kTags, pz::StringW("a")) && e.encode<pz::StringW>(kTags, pz::StringW("b"));
              }),
              items);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::vector<std::u16string> tags;
    };
    const Case cases[] = {
        {"items", items, {u"a", u"b"}},
        {"empty item", {0x03, 0x32, 0x01, 0x61, 0x32, 0x00, 0x32, 0x01, 0x62, 0x04}, {u"a", u"", u"b"}},
        {"packed", {0x03, 0x32, 0x04, 0x01, 0x61, 0x01, 0x62, 0x04}, {std::u16string(u"\x01" u"a" u"\x01" u"b")}},
    };
    for (const Case& c : cases) {
        m_target = pz::make_shared<CStyleContainer>();
        ASSERT_EQ(Decode(c.bytes), pz::eDone) << c.name;
        ASSERT_EQ(m_target->GetStyleContainers().size(), 1u) << c.name;
        IStyleContainer* root = m_target->GetStyleAtId(0);
        ASSERT_NE(root, nullptr) << c.name;
        pz::vector<pz::StringW> tags;
        EXPECT_TRUE(root->GetStringArray(kTags, tags)) << c.name;
        std::vector<std::u16string> got;
        for (const pz::StringW& t : tags)
            got.push_back(t.GetString() ? std::u16string(t.GetString(), t.GetLength()) : std::u16string());
        EXPECT_EQ(got, c.tags) << c.name;
    }
}

// Declaring a component in a container that holds it already: a uint32 is reset to the unset
// marker, every other kind keeps its value.
TEST_F(StyleDecoderTest, DeclarationResetsOnlyTheUint32)
{
    qortest::StyleContainerWithArrays c;
    c.InsertKeyValue(5, 9u);
    const pz::StringW x("x");
    c.InsertKeyValue(6, &x);
    c.InsertKeyValue(7, 1.5);
    c.InsertKeyValue(8, true);
    c.AddArrayItem(9, "y");
    pz::BinMem z;
    z.Write("z", 1);
    c.InsertKeyValue(10, &z);
    c.InsertKeyValue(11, 3ul);
    std::unique_ptr<StructDecoder> decoder(
        CStyleContainer::NewStructDecoder(static_cast<Type>(kRoot), m_pSchema.get(), m_target));
    ASSERT_TRUE(decoder);
    const std::pair<Kind, const char*> after[] = {
        {IStyleContainer::eDataUInt32, "false:0"}, {IStyleContainer::eDataString, "x"},
        {IStyleContainer::eDataDouble, "1.500000"}, {IStyleContainer::eDataBool, "true"},
        {IStyleContainer::eDataStringArray, "[y]"}, {IStyleContainer::eDataBinary, "z"},
        {IStyleContainer::eDataUInt64, "3"}};
    for (int k = 0; k < 7; ++k)
        c.InsertKeyValueFromStructDecoder(decoder.get(), k + 1, k + 5, after[k].first, m_pSchema.get());
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(qortest::StyleValueText(c, after[k].first, k + 5), after[k].second) << "kind " << after[k].first;
}

TEST_F(StyleDecoderTest, DeclaredComponentsTheStreamLeavesOut)
{
    ASSERT_EQ(Decode(Write([](StructEncoder&) { return true; })), pz::eDone);
    // Component 1 declared but absent: keyed 0.
    ASSERT_EQ(m_target->GetStyleContainers().size(), 1u);
    IStyleContainer* root = m_target->GetStyleAtId(0);
    ASSERT_NE(root, nullptr);
    unsigned int id = 99;
    EXPECT_FALSE(root->GetUInt32Value(1, id));
    EXPECT_EQ(id, 0u);
    double width = 9;
    EXPECT_TRUE(root->GetDoubleValue(kWidth, width));
    EXPECT_EQ(width, 0.0);
    bool visible = true;
    EXPECT_TRUE(root->GetBoolValue(kVisible, visible));
    EXPECT_FALSE(visible);
    pz::StringW name("x");
    EXPECT_TRUE(root->GetStringValue(kName, name));
    EXPECT_TRUE(name.IsEmpty());
    pz::vector<pz::StringW> tags;
    EXPECT_TRUE(root->GetStringArray(kTags, tags));
    EXPECT_TRUE(tags.empty());
    // The unknown data type declared nothing.
    unsigned int odd = 5;
    EXPECT_FALSE(root->GetUInt32Value(kOdd, odd));
    EXPECT_EQ(odd, 5u);
}

TEST_F(StyleDecoderTest, ChildrenAreKeyedByIdZeroOrType)
{
    const std::vector<unsigned char> bytes = Write([](StructEncoder& e) {
        bool ok = e.encode<unsigned int>(1, 1u) && WriteLayer(e, 4, "first", {{5, 0xFF000000u}, {10, 0xFF0000FFu}}, 2) &&
                  WriteLayer(e, 0, "no id", {}) && WriteLayer(e, 4, "second", {{3, 1u}}) && WriteLayer(e, 6, "third", {});
        // A struct of a type without a list, and the field of the unknown data type: both skipped.
        Child bare(e, 10);
        return ok && bare->encode<unsigned int>(1, 3u) && bare->encode<pz::StringW>(2, pz::StringW("x")) &&
               bare.End() && e.encode<unsigned int>(9, 12u);
    });
    ASSERT_EQ(Decode(bytes), pz::eDone);
    IStyleContainer* root = m_target->GetStyleAtId(1);
    ASSERT_NE(root, nullptr);
    const IStyleContainer::TChildren& layers = root->GetStyleContainers();
    std::vector<long> keys;
    for (const auto& child : layers)
        keys.push_back(child.first);
    EXPECT_EQ(keys, (std::vector<long>{0, 4, 6, kBare}));

    // The later of the equal keys wins; the layer without an id is keyed 0, not by its type.
    pz::StringW name;
    EXPECT_TRUE(root->GetStyleAtId(4)->GetStringValue(kName, name));
    EXPECT_EQ(Utf8(name), "second");
    EXPECT_TRUE(root->GetStyleAtId(0)->GetStringValue(kName, name));
    EXPECT_EQ(Utf8(name), "no id");
    // A reused struct decoder re-aims its fields: the third layer has no stops of the second's.
    EXPECT_EQ(root->GetStyleAtId(6)->GetStyleAtId(kStops), nullptr);
    // The bare struct is an empty child keyed by its type, and its type got an empty list.
    IStyleContainer* bare = root->GetStyleAtId(kBare);
    ASSERT_NE(bare, nullptr);
    unsigned int u = 0;
    EXPECT_FALSE(bare->GetUInt32Value(1, u));
    EXPECT_TRUE(bare->GetStyleContainers().empty());
    ASSERT_EQ(m_schema().count(static_cast<Type>(kBare)), 1u);
    EXPECT_TRUE(m_schema()[static_cast<Type>(kBare)].empty());

    // Stops: the container keyed by its type, each stop by its zoom, evaluated from the tree.
    IStyleContainer* stops = root->GetStyleAtId(4)->GetStyleAtId(kStops);
    ASSERT_NE(stops, nullptr);
    ASSERT_EQ(stops->GetStyleContainers().size(), 1u);
    EXPECT_NE(stops->GetStyleAtId(3), nullptr);
    stops = nullptr;
    // The first layer 4 was replaced: decode only it again to look at its stops.
    m_target = pz::make_shared<CStyleContainer>();
    ASSERT_EQ(Decode(Write([](StructEncoder& e) { return WriteLayer(e, 4, "first", {{5, 0xFF000000u}, {10, 0xFF0000FFu}}); }),
                     static_cast<Type>(kRoot)),
              pz::eDone);
    stops = m_target->GetStyleAtId(0)->GetStyleAtId(4)->GetStyleAtId(kStops);
    ASSERT_NE(stops, nullptr);
    EXPECT_NE(stops->GetStyleAtId(5), nullptr);
    EXPECT_NE(stops->GetStyleAtId(10), nullptr);
    unsigned int colour = 0;
    EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(colour, stops, kColor, 7, 0));
    EXPECT_EQ(colour, 0xFF000066u);
}

TEST_F(StyleDecoderTest, Uint32DeclarationResetsTheUnsetMarker)
{
    // The second stop leaves its colour out: it reads unset (0), not the first stop's value.
    const std::vector<unsigned char> bytes = Write([](StructEncoder& e) {
        Child layer(e, 5);
        Child container(*layer, 3);
        Child a(*container, 1);
        bool ok = a->encode<unsigned int>(1, 2u) && a->encode<unsigned int>(2, 0xFFu) && a.End();
        Child b(*container, 1);
        ok = ok && b->encode<unsigned int>(1, 8u) && b.End();
        return ok && container.End() && layer.End();
    });
    ASSERT_EQ(Decode(bytes), pz::eDone);
    IStyleContainer* stops = m_target->GetStyleAtId(0)->GetStyleAtId(0)->GetStyleAtId(kStops);
    ASSERT_NE(stops, nullptr);
    unsigned int colour = 5;
    EXPECT_FALSE(stops->GetStyleAtId(8)->GetUInt32Value(kColor, colour));
    EXPECT_EQ(colour, 0u);
    EXPECT_TRUE(stops->GetStyleAtId(2)->GetUInt32Value(kColor, colour));
    EXPECT_EQ(colour, 0xFFu);
}

// Two nested registrations whose structs file into the same parent: at every close the whole list
// of the closing field is filed again, over what the other field filed under the same key. A(5)
// and C(6) of type 30, B(5) of type 31 between them: C's close puts A back at 5.
TEST_F(StyleDecoderTest, EveryCloseFilesTheWholeListAgain)
{
    constexpr int kTwins = 21, kTwinA = 30, kTwinB = 31;
    Register(m_schema(), kTwins,
             {{1, IStyleContainer::eDataUInt32}, {kTwinA, IStyleContainer::eDataContainers},
              {kTwinB, IStyleContainer::eDataContainers}});
    for (int type : {kTwinA, kTwinB})
        Register(m_schema(), type, {{1, IStyleContainer::eDataUInt32}, {kName, IStyleContainer::eDataString}});
    const std::vector<unsigned char> bytes = Write([](StructEncoder& e) {
        bool ok = true;
        for (const auto& twin : {std::make_pair(2u, "A"), std::make_pair(3u, "B"), std::make_pair(2u, "C")}) {
            Child child(e, twin.first);
            ok = ok && child->encode<unsigned int>(1, twin.second[0] == 'C' ? 6u : 5u) &&
                 child->encode<pz::StringW>(2, pz::StringW(twin.second)) && child.End();
        }
        return ok;
    });
    ASSERT_EQ(Decode(bytes, static_cast<Type>(kTwins)), pz::eDone);
    IStyleContainer* parent = m_target->GetStyleAtId(0);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->GetStyleContainers().size(), 2u);
    pz::StringW name;
    ASSERT_NE(parent->GetStyleAtId(5), nullptr);
    EXPECT_TRUE(parent->GetStyleAtId(5)->GetStringValue(kName, name));
    EXPECT_EQ(Utf8(name), "A");
    ASSERT_NE(parent->GetStyleAtId(6), nullptr);
    EXPECT_TRUE(parent->GetStyleAtId(6)->GetStringValue(kName, name));
    EXPECT_EQ(Utf8(name), "C");
}

// A root with an id, two tags and one layer of two stops.
std::vector<unsigned char> WriteRootWithStops()
{
    return Write([](StructEncoder& e) {
        return e.encode<unsigned int>(1, 3u) && e.encode<pz::StringW>(6, pz::StringW("one")) &&
               WriteLayer(e, 4, "layer", {{5, 1u}, {9, 2u}}) && e.encode<pz::StringW>(6, pz::StringW("two"));
    });
}

TEST_F(StyleDecoderTest, PiecewiseInputGivesTheSameTree)
{
    const std::vector<unsigned char> bytes = WriteRootWithStops();
    std::unique_ptr<StructDecoder> decoder(CStyleContainer::NewStructDecoder(static_cast<Type>(kRoot), m_pSchema.get(), m_target));
    ASSERT_TRUE(decoder);
    int st = pz::eNeedMore;
    for (size_t at = 0; at < bytes.size(); ++at) {
        pz::BinMem piece(const_cast<unsigned char*>(bytes.data() + at), 1, false);
        st = decoder->decode(piece);
        ASSERT_EQ(st, at + 1 < bytes.size() ? pz::eNeedMore : pz::eDone) << at;
    }
    IStyleContainer* root = m_target->GetStyleAtId(3);
    ASSERT_NE(root, nullptr);
    pz::vector<pz::StringW> tags;
    EXPECT_TRUE(root->GetStringArray(kTags, tags));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(Utf8(tags[1]), "two");
    ASSERT_NE(root->GetStyleAtId(4), nullptr);
    IStyleContainer* stops = root->GetStyleAtId(4)->GetStyleAtId(kStops);
    ASSERT_NE(stops, nullptr);
    EXPECT_EQ(stops->GetStyleContainers().size(), 2u);
}

TEST_F(StyleDecoderTest, BrokenStreamsFileNothing)
{
    const std::vector<unsigned char> good = Write([](StructEncoder& e) {
        return e.encode<unsigned int>(1, 3u) && WriteLayer(e, 4, "layer", {{5, 1u}, {9, 2u}}) &&
               e.encode<pz::StringW>(6, pz::StringW("tag"));
    });
    // A first run fills the caches that outlive it (the thread's block allocator, the schema's
    // callbacks).
    ASSERT_EQ(Decode(good), pz::eDone);
    m_target = pz::make_shared<CStyleContainer>();
    const long base = Mem()->GetCurrentAllocSize();
    // Cut anywhere before the end key: the stream ran out, the target got nothing, nothing stays.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_EQ(Decode(std::vector<unsigned char>(good.begin(), good.begin() + n)), pz::eNeedMore) << n;
        EXPECT_TRUE(m_target->GetStyleContainers().empty()) << n;
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), base) << n;
    }
    // A field whose wire type does not match its registration: a string where a uint32 is
    // declared, at the top and inside a layer.
    const std::vector<unsigned char> wrongTop = Write([](StructEncoder& e) {
        return WriteLayer(e, 4, "layer", {}) && e.encode<pz::StringW>(1, pz::StringW("x"));
    });
    EXPECT_EQ(Decode(wrongTop), pz::eFailed);
    EXPECT_TRUE(m_target->GetStyleContainers().empty());
    const std::vector<unsigned char> wrongNested = Write([](StructEncoder& e) {
        Child layer(e, 5);
        return layer->encode<double>(1, 1.0) && layer.End();
    });
    EXPECT_EQ(Decode(wrongNested), pz::eFailed);
    EXPECT_TRUE(m_target->GetStyleContainers().empty());
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), base);
}

// Each heap request of a run refused in turn: the run still ends with a codec result, and what it
// made is released with the decoder and the tree. A container the list cannot take (the second
// stop) is still filled by its field decoders until its struct closes.
TEST_F(StyleDecoderTest, HeapFaultsEndTheRunAndLeakNothing)
{
    const std::vector<unsigned char> bytes = WriteRootWithStops();
    ASSERT_EQ(Decode(bytes), pz::eDone);
    m_target = pz::make_shared<CStyleContainer>();
    const long base = Mem()->GetCurrentAllocSize();
    qortest::ScopedCaptureLog quiet;
    uint64 refused = 1;
    for (uint64 k = 1; refused; ++k) {
        int st = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            st = Decode(bytes);
            refused = faults.Refused();
        }
        // -1: the decoder itself could not be made.
        EXPECT_TRUE(st == -1 || st == pz::eNeedMore || st == pz::eFailed || st == pz::eDone) << k << ": " << st;
        m_target = pz::make_shared<CStyleContainer>();
        ASSERT_EQ(Mem()->GetCurrentAllocSize(), base) << k;
    }
}

} // namespace StyleDecoder_test
} // namespace
