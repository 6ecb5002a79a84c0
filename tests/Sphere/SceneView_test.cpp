// The scene view's style loading over files and buffers made by the style writer: the header and
// its identifier, the shape of the tree, what a load hands on (the sources, the scene's style for
// the view) and that a load that fails hands on nothing; a whole generated style written, loaded
// and dumped.
#include <Sphere/SceneView.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Sphere/MainController.h>
#include <Sphere/StyleFile.h>
#include <StyleWriter/StyleSchemaTable.h>
#include <StyleWriter/StyleWriter.h>
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <support/ApiThreadFixture.h>
#include <support/CaptureLog.h>
#include <support/DataProviderTestSupport.h>
#include <support/PlatformFixture.h>
#include <support/SceneTestObjects.h>
#include <support/SceneViewOver.h>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SceneView_test {

using stylewriter::EStyleKind;

// What the view and the main controller were handed, in order.
std::vector<std::string>* g_pCalls = nullptr;

std::string Ptr(const void* p) { return p ? "@" + std::to_string(reinterpret_cast<uintptr_t>(p)) : "null"; }

void RecordSources(IStyleContainer* sources)
{
    if (g_pCalls)
        g_pCalls->push_back("sources " + Ptr(sources));
}

// A scene without globe that writes down the style a view hands it.
struct RecordingScene : qortest::OpenScene {
    void InitStyle(C3DCameraView* view, IStyleContainer* root) override
    {
        if (g_pCalls)
            g_pCalls->push_back("style " + Ptr(root));
        OpenScene::InitStyle(view, root);
    }
};

// A real view of the recording scene through one of its cameras.
class RecordingView : public qortest::SceneViewOver<RecordingScene> {
public:
    std::vector<std::string> m_Calls;
};

std::string Write(const std::string& json)
{
    std::string bytes, error;
    EXPECT_TRUE(stylewriter::WriteStyle(json, bytes, error)) << error;
    return bytes;
}

// A small style: two sources, one style set of two layers (layer 3 with a colour stops container,
// a filter and a text expression; layer 10 with none of them), two icons.
const char* const kSmall = R"({"header": {"contentType": 2, "contentNumber": 16}, "root": {
  "1:nested": [{"77:nested": [
     {"1:uint32": 9, "2:string": "sat", "2:nested": [{"40:string": "satelliteExternal", "34:string": "http://s"}]},
     {"1:uint32": 4, "2:string": "wmts", "2:nested": [{"40:string": "wmts", "36:string": "Wgs2x1", "38:bool": false}]}]}],
  "3:nested": [{"4:nested": [{"2:string": "basic"}]}],
  "5:nested": [{"7:nested": [{"1:uint32": 1, "2:string": "Areas and Links", "8:nested": [{"9:nested": [
     {"1:uint32": 10, "2:string": "water", "39:string": "map", "40:string": "polygon", "52:uint32": 3, "53:uint32": 17},
     {"1:uint32": 3, "2:string": "roads", "40:string": "street",
      "20:nested": [{"21:nested": [{"22:nested": [{"57:uint32": 1, "23:nested": [
          {"1:uint32": 12, "10:uint32": 4278190335}, {"1:uint32": 5, "10:uint32": 4278190080}]}]}]}],
      "73:nested": [{"63:string": "all", "74:nested": [{"1:uint32": 2, "65:strings": ["a", "", "b"]}]}],
      "93:nested": [{"69:string": "{name}"}]}]}]}]}],
  "98:nested": [{"99:nested": [{"1:uint32": 7, "59:binary": "0289"}, {"1:uint32": 2, "59:binary": "02"}]}]}})";

class SceneViewTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pView.reset(new RecordingView());
        g_pCalls = &View().m_Calls;
        MainController::SetSourcesFromStyleProc(RecordSources);
    }
    void TearDown() override
    {
        MainController::SetSourcesFromStyleProc(nullptr);
        g_pCalls = nullptr;
        // The view's tree lives on the platform's heap.
        m_pView.reset();
        qortest::PlatformTest::TearDown();
    }
    int Load(const std::string& bytes, unsigned long* styleId)
    {
        return View().SetStyleFromProtoBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), styleId);
    }
    std::string SaveFile(const std::string& rel, const std::string& bytes)
    {
        const std::string path = m_Dir.path().toStdString() + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
    IStyleContainer* Root() const
    {
        return View().GetStyleContainer() ? View().GetStyleContainer()->GetStyleAtId(0) : nullptr;
    }
    std::vector<long> Keys(const IStyleContainer* c) const
    {
        std::vector<long> keys;
        for (const auto& child : c->GetStyleContainers())
            keys.push_back(child.first);
        return keys;
    }

    RecordingView& View() const { return *m_pView; }
    std::unique_ptr<RecordingView> m_pView;
    QTemporaryDir m_Dir;
};

TEST_F(SceneViewTest, GoodLoadShapesTheTreeAndHandsItOn)
{
    unsigned long id = 0;
    ASSERT_EQ(Load(Write(kSmall), &id), 0);
    EXPECT_EQ(id, (2ul << 32) | 16);
    IStyleContainer* holder = View().GetStyleContainer();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Keys(holder), std::vector<long>{0});
    IStyleContainer* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Keys(root), (std::vector<long>{1, 3, 5, 98}));
    // Sources, style sets, layers, icons keyed by their ids; the stops by zoom.
    EXPECT_EQ(Keys(root->GetStyleAtId(1)), (std::vector<long>{4, 9}));
    EXPECT_EQ(Keys(root->GetStyleAtId(1)->GetStyleAtId(9)), std::vector<long>{2});
    EXPECT_EQ(Keys(root->GetStyleAtId(98)), (std::vector<long>{2, 7}));
    IStyleContainer* set = root->GetStyleAtId(5)->GetStyleAtId(1);
    ASSERT_NE(set, nullptr);
    IStyleContainer* layers = set->GetStyleAtId(8);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(Keys(layers), (std::vector<long>{3, 10}));
    EXPECT_EQ(Keys(layers->GetStyleAtId(3)), (std::vector<long>{20, 73, 93}));
    EXPECT_TRUE(Keys(layers->GetStyleAtId(10)).empty());
    IStyleContainer* stops = layers->GetStyleAtId(3)->GetStyleAtId(20)->GetStyleAtId(21)->GetStyleAtId(22);
    ASSERT_NE(stops, nullptr);
    EXPECT_EQ(Keys(stops), (std::vector<long>{5, 12}));
    unsigned int colour = 0;
    EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(colour, stops, 10, 12, 0));
    EXPECT_EQ(colour, 4278190335u);
    pz::vector<pz::StringW> items;
    ASSERT_TRUE(layers->GetStyleAtId(3)->GetStyleAtId(73)->GetStyleAtId(2)->GetStringArray(65, items));
    EXPECT_EQ(items.size(), 3u);
    pz::StringW text;
    ASSERT_TRUE(root->GetStyleAtId(3)->GetStyleAtId(4)->GetStringValue(2, text));
    EXPECT_EQ(std::u16string(text.GetString()), u"basic");

    const std::vector<std::string> handed = {"sources " + Ptr(root->GetStyleAtId(1)), "style " + Ptr(root)};
    EXPECT_EQ(View().m_Calls, handed);
}

// The header is read only when an identifier is asked for; a wrong signature then keeps the
// current style and hands nothing on.
TEST_F(SceneViewTest, HeaderOnlyWhenAnIdentifierIsAskedFor)
{
    ASSERT_EQ(Load(Write(kSmall), nullptr), 0);
    const pz::shared_ptr<CStyleContainer> before = View().GetCStyleContainer();
    View().m_Calls.clear();
    std::string wrong = Write(R"({"root": {"3:nested": [{"4:nested": [{"2:string": "other"}]}]}})");
    wrong[0] = 'X';
    unsigned long id = 77;
    EXPECT_EQ(Load(wrong, &id), -1);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(View().GetCStyleContainer().get(), before.get());
    EXPECT_TRUE(View().m_Calls.empty());
    // Without an identifier the same bytes load from offset 64.
    EXPECT_EQ(Load(wrong, nullptr), 0);
    EXPECT_NE(View().GetCStyleContainer().get(), before.get());
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(Keys(Root()), std::vector<long>{3});
    EXPECT_EQ(View().m_Calls.size(), 2u);
}

// A style that does not decode whole (cut inside the struct, shorter than the header, a field of
// the wrong wire type) logs the error under the decoding operation whichever loader ran, keeps the
// view's style, hands nothing on and answers -1.
TEST_F(SceneViewTest, FailedDecodeHandsNothingOn)
{
    const std::string good = Write(kSmall);
    std::string wrongWire = Write(R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": 7}]}]}})");
    wrongWire[64 + 5] = 0x09; // the icon's id field as a 64-bit value
    struct Case {
        const char* name;
        std::string bytes;
        unsigned long* id;
        bool file;
    };
    unsigned long id = 0;
    const Case cases[] = {
        {"cut inside the struct", good.substr(0, good.size() - 1), &id, false},
        {"cut in the middle", good.substr(0, good.size() / 2), nullptr, false},
        {"shorter than the header", good.substr(0, 40), nullptr, false},
        {"header only", good.substr(0, 64), &id, false},
        {"wrong wire type", wrongWire, nullptr, false},
        {"file cut inside the struct", good.substr(0, good.size() - 1), &id, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(good, nullptr), 0);
        const pz::shared_ptr<CStyleContainer> before = View().GetCStyleContainer();
        View().m_Calls.clear();
        const std::string path = c.file ? SaveFile("cut.style", c.bytes) : std::string();
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(c.file ? View().SetStyleFromProtoFile(pz::StringW(path.c_str()).GetString(), true, c.id)
                         : Load(c.bytes, c.id),
                  -1)
            << c.name;
        EXPECT_TRUE(View().m_Calls.empty()) << c.name;
        EXPECT_EQ(View().GetCStyleContainer(), before) << c.name;
        EXPECT_NE(Root(), nullptr) << c.name;
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_EQ(log.lines()[0].level, int(pz::Log::eError)) << c.name;
        EXPECT_EQ(qortest::LoggedMessage(log.lines()[0]), "<Sphere><SceneView::ReadProto> Error decoding stream")
            << c.name;
    }
}

TEST_F(SceneViewTest, ReadProtoReplacesTheHolder)
{
    const std::string bytes = Write(kSmall);
    pz::BinMem in(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                  static_cast<unsigned long>(bytes.size()), false);
    ASSERT_TRUE(in.Seek(64, pz::Stream::eSeekStart));
    View().ReadProto(nullptr, &in);
    ASSERT_NE(Root(), nullptr);
    EXPECT_TRUE(View().m_Calls.empty());
    const pz::shared_ptr<CStyleContainer> kept = View().GetCStyleContainer();
    View().ReadProto(nullptr, nullptr);
    ASSERT_NE(View().GetStyleContainer(), nullptr);
    EXPECT_NE(View().GetStyleContainer(), kept.get());
    EXPECT_TRUE(View().GetStyleContainer()->GetStyleContainers().empty());
    // The old tree lives on while someone holds it.
    EXPECT_NE(kept->GetStyleAtId(0), nullptr);
}

// Files: a final path is opened as it is, any other through the file lookup below the application
// folders; the file is read through a 102,400-byte window; a missing file is -3 and keeps the style.
TEST_F(SceneViewTest, FilesOpenBufferedThroughTheLookup)
{
    const std::string bytes = Write(kSmall);
    const std::string abs = SaveFile("res/styles/Basic.style", bytes);
    const std::string res = m_Dir.path().toStdString() + "/res", data = m_Dir.path().toStdString() + "/data";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(pz::StringW(res.c_str()).GetString(), false,
                                                                        pz::StringW(data.c_str()).GetString(), true));
    pz::BuffBinFile file;
    ASSERT_TRUE(CStyleFile::OpenFile(pz::StringW(abs.c_str()).GetString(), true, file));
    EXPECT_EQ(file.GetWindowSize(), 102400u);
    file.Close();

    unsigned long id = 0;
    EXPECT_EQ(View().SetStyleFromProtoFile(pz::StringW(abs.c_str()).GetString(), true, &id), 0);
    EXPECT_EQ(id, (2ul << 32) | 16);
    EXPECT_EQ(View().SetStyleFromProtoFile(u"styles/Basic.style", false, &id), 0);
    const pz::shared_ptr<CStyleContainer> loaded = View().GetCStyleContainer();
    ASSERT_NE(Root(), nullptr);
    View().m_Calls.clear();
    // Relative to no folder as it stands; missing altogether.
    EXPECT_EQ(View().SetStyleFromProtoFile(u"styles/Basic.style", true, &id), -3);
    EXPECT_EQ(View().SetStyleFromProtoFile(u"styles/None.style", false, &id), -3);
    EXPECT_EQ(View().SetStyleFromProtoFile(pz::StringW((abs + ".missing").c_str()).GetString(), true, nullptr), -3);
    EXPECT_EQ(View().GetCStyleContainer().get(), loaded.get());
    EXPECT_TRUE(View().m_Calls.empty());
}

// The style's sources reach the data location of the running providers: read back from it.
class SceneViewSources : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        qortest::ApiThreadTest::SetUp();
        m_pProviders = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pProviders);
    }
    void TearDown() override
    {
        m_pProviders.reset();
        qortest::ApiThreadTest::TearDown();
    }
    qortest::ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<dp::CDataProviderController> m_pProviders;
};

TEST_F(SceneViewSources, ALoadRegistersTheStyleSources)
{
    const std::string bytes = Write(kSmall);
    {
        RecordingView view;
        ASSERT_EQ(view.SetStyleFromProtoBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), nullptr),
                  0);
    }
    dp::CDataProviderController::IDataLocation* location = m_pProviders->GetDataLocation();
    ASSERT_NE(location, nullptr);
    bool registered = false;
    // The satellite source under its fixed id, the tile service under its key.
    EXPECT_EQ(std::string(location->GetServiceUrl(11, 2, true, &registered).GetPtr()), "http://s/{Z}/{Y}/{X}");
    EXPECT_TRUE(registered);
    registered = false;
    location->GetServiceUrl(11, 4, true, &registered);
    EXPECT_TRUE(registered);
    EXPECT_EQ(location->GetExternalServiceQtree(11, 4), 2);
    EXPECT_FALSE(location->GetExternalServiceHighResData(11, 4));
}

// ---------------------------------------------------------------------------------------------
// The loaded tree as a description, through the writer's schema table.

QString KeyOf(const stylewriter::TStyleField& f)
{
    return QString::number(f.component) + ':' + stylewriter::StyleKindName(f.kind);
}

bool KeyedById(int type)
{
    for (const stylewriter::TStyleField& f : stylewriter::StyleFieldsOf(type))
        if (f.component == 1 && f.kind == EStyleKind::UInt32)
            return true;
    return false;
}

// What a container reads as: values that the decoder's declarations cannot tell from absent
// (empty texts, zeros, false, empty lists) are left out.
QJsonObject TreeDescription(const IStyleContainer& c, int type)
{
    const auto text = [](const pz::StringW& s) { return QString::fromUtf16(s.GetString(), int(s.GetLength())); };
    QJsonObject o;
    const std::vector<stylewriter::TStyleField>& fields = stylewriter::StyleFieldsOf(type);
    for (const stylewriter::TStyleField& f : fields) {
        switch (f.kind) {
        case EStyleKind::UInt32: {
            unsigned int v = 0;
            if (c.GetUInt32Value(f.component, v))
                o.insert(KeyOf(f), double(v));
            break;
        }
        case EStyleKind::UInt64: {
            unsigned long v = 0;
            if (c.GetUint64Value(f.component, v) && v)
                o.insert(KeyOf(f), double(v));
            break;
        }
        case EStyleKind::String: {
            pz::StringW v;
            if (c.GetStringValue(f.component, v) && v.GetLength())
                o.insert(KeyOf(f), text(v));
            break;
        }
        case EStyleKind::Double: {
            double v = 0;
            if (c.GetDoubleValue(f.component, v) && v != 0)
                o.insert(KeyOf(f), v);
            break;
        }
        case EStyleKind::Bool: {
            bool v = false;
            if (c.GetBoolValue(f.component, v) && v)
                o.insert(KeyOf(f), true);
            break;
        }
        case EStyleKind::Strings: {
            pz::vector<pz::StringW> v;
            if (c.GetStringArray(f.component, v) && v.size()) {
                QJsonArray items;
                for (const pz::StringW& item : v)
                    items.append(text(item));
                o.insert(KeyOf(f), items);
            }
            break;
        }
        case EStyleKind::Binary: {
            pz::BinMem v;
            if (c.GetBinMemValue(f.component, v) && v.GetSize())
                o.insert(KeyOf(f), QString::fromLatin1(
                                       QByteArray(reinterpret_cast<const char*>(v.GetBuffer()), int(v.GetSize())).toHex()));
            break;
        }
        case EStyleKind::Nested: {
            QJsonArray children;
            if (KeyedById(f.component)) {
                // Every child not filed under the type of a sibling registration, in key order.
                for (const auto& child : c.GetStyleContainers()) {
                    bool sibling = false;
                    for (const stylewriter::TStyleField& g : fields)
                        sibling = sibling || (g.kind == EStyleKind::Nested && !KeyedById(g.component) &&
                                              g.component == child.first);
                    if (!sibling && child.second)
                        children.append(TreeDescription(*child.second, f.component));
                }
            } else if (const IStyleContainer* child = c.GetStyleAtId(f.component)) {
                children.append(TreeDescription(*child, f.component));
            }
            if (!children.isEmpty())
                o.insert(KeyOf(f), children);
            break;
        }
        }
    }
    return o;
}

// The description without the values a tree cannot tell from absent.
QJsonObject WithoutDefaults(const QJsonObject& in)
{
    QJsonObject out;
    for (auto it = in.begin(); it != in.end(); ++it) {
        const QJsonValue v = it.value();
        const bool nested = it.key().endsWith(":nested");
        if ((v.isString() && v.toString().isEmpty()) || (v.isBool() && !v.toBool()) ||
            (v.isArray() && v.toArray().isEmpty()) || (v.isDouble() && v.toDouble() == 0 && !it.key().endsWith(":uint32")))
            continue;
        if (nested) {
            QJsonArray children;
            for (const QJsonValue& child : v.toArray())
                children.append(WithoutDefaults(child.toObject()));
            out.insert(it.key(), children);
        } else {
            out.insert(it.key(), v);
        }
    }
    return out;
}

std::string Compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// 50 layers using every registration of the schema, written to a file, loaded and described again.
TEST_F(SceneViewTest, GeneratedStyleRoundTrip)
{
    const std::string description = stylewriter::GenerateStyleDescription(50);
    const std::string path = SaveFile("generated.style", Write(description));
    ASSERT_EQ(View().SetStyleFromProtoFile(pz::StringW(path.c_str()).GetString(), true, nullptr), 0);
    ASSERT_NE(Root(), nullptr);
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(description)).object()["root"].toObject();
    EXPECT_EQ(Compact(TreeDescription(*Root(), 0)), Compact(WithoutDefaults(root)));
    IStyleContainer* layers = Root()->GetStyleAtId(5)->GetStyleAtId(1)->GetStyleAtId(8);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetStyleContainers().size(), 50u);
}

} // namespace SceneView_test
} // namespace
