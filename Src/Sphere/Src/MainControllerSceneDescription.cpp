// The scene description: JSON converted under the installation's schema into a struct stream,
// decoded into style containers, and walked to build scenes with their objects, cameras, screens
// and views.
//
//   root 0 ─ 13 scenes ─ 10 scene (id) ─ 11 object (id) ─ 12 properties
//          ─ 14 cameras ─ 15 camera (id) ─ 16 properties
//          ─ 17 views ─ 18 view rectangle (id)
//          ─ 78 screens ─ 90 screen (id) ─ 79 views container ─ 91 screen view (id)
#include <Sphere/MainController.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneManager.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/SceneView.h>
#include <Sphere/ScreenController.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/StyleDecoder.h>
#include <Sphere/StyleFile.h>

#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToProtoBuff.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Utils/System.h>

#include <initializer_list>

namespace {

const char16_t kSceneResFolder[] = u"\\Data\\SceneRes\\";
const char16_t kDefaultDescription[] = u"SceneConfig\\SceneResource.json";
const char16_t kSchemaFile[] = u"Schemas\\SceneResource_Schema.json";
// The description is taken as one read window of this size from the start of the file.
constexpr unsigned long kDescriptionWindow = 102400;

using Kind = IStyleContainer::eStyleComponentDataType;
constexpr Kind U32 = IStyleContainer::eDataUInt32, STR = IStyleContainer::eDataString,
               DBL = IStyleContainer::eDataDouble, NEST = IStyleContainer::eDataContainers;

struct TRegistration {
    int component;
    Kind kind;
};
struct TRecordRow {
    int type;
    std::initializer_list<TRegistration> fields;
};

// Field k of a record's struct is the k-th entry of its row; the schema file numbers its keys so.
const TRecordRow kRecords[] = {
    {0, {{13, NEST}, {14, NEST}, {17, NEST}, {78, NEST}}},
    {13, {{10, NEST}}},
    {10, {{1, U32}, {11, NEST}}},
    {11, {{1, U32}, {2, STR}, {40, STR}, {12, NEST}}},
    {12, {{41, DBL}, {42, DBL}, {43, DBL}, {12, DBL}}},
    {14, {{15, NEST}}},
    {15, {{1, U32}, {16, NEST}}},
    {16, {{41, DBL}, {42, DBL}, {43, DBL}, {44, DBL}, {45, DBL}, {46, DBL}, {47, DBL}, {48, U32}}},
    {17, {{18, NEST}}},
    {18, {{1, U32}, {8, DBL}, {9, DBL}, {25, DBL}, {26, DBL}, {10, U32}}},
    {78, {{90, NEST}}},
    {90, {{1, U32}, {79, NEST}}},
    {79, {{91, NEST}}},
    {91, {{1, U32}, {48, U32}, {49, U32}, {50, U32}, {66, U32}}},
};

void FillDescriptionSchema(CStylesDecoders& schema)
{
    for (const TRecordRow& row : kRecords) {
        auto& list = schema[static_cast<IStyleContainer::eContainerTypeEnum>(row.type)];
        for (const TRegistration& r : row.fields)
            list.push_back(pz::pair<int, Kind>(r.component, r.kind));
    }
}

// Absent (or unset) reads as 0.
unsigned int U32Of(IStyleContainer const* record, long id)
{
    unsigned int value = 0;
    return record && record->GetUInt32Value(id, value) ? value : 0u;
}

double DoubleOf(IStyleContainer const* record, long id)
{
    double value = 0.0;
    return record && record->GetDoubleValue(id, value) ? value : 0.0;
}

IStyleContainer* Child(IStyleContainer const* record, long id) { return record ? record->GetStyleAtId(id) : nullptr; }

IStyleContainer* RootOf(pz::shared_ptr<CStyleContainer> const& description)
{
    return description ? description->GetStyleAtId(IStyleContainer::eContainerRoot) : nullptr;
}

// A path below the scene resource folder, through the platform's file lookup; empty when the file
// is not found.
pz::StringW ResolveSceneRes(char16_t const* relative)
{
    pz::StringW pattern(kSceneResFolder);
    pz::Files::MakePath(pattern, relative);
    pz::StringW resolved;
    if (!pz::System::GetAppropriateFilePath(pattern.GetString(), resolved))
        resolved.Empty();
    return resolved;
}

// The view rectangle fields of a screen view as the callback and the view builder take them.
void FillRectangle(IStyleContainer const* rectangle, MainController::TViewParams& params)
{
    params.backgroundColor = U32Of(rectangle, 10);
    params.xRatio = DoubleOf(rectangle, 8);
    params.yRatio = DoubleOf(rectangle, 9);
    params.widthRatio = DoubleOf(rectangle, 25);
    params.heightRatio = DoubleOf(rectangle, 26);
}

// Each screen view of a screen record that names an existing view rectangle, in ascending id, with
// its fields as the view callback takes them; false as soon as each answers false.
template <class F>
bool ForEachNamedView(IStyleContainer const* screen, IStyleContainer const* rectangles, unsigned int screenId, F each)
{
    IStyleContainer* views = Child(screen, 79);
    if (!views)
        return true;
    for (auto const& item : views->GetStyleContainers()) {
        IStyleContainer* view = item.second.get();
        unsigned int rectangleId = 0;
        if (!view || !view->GetUInt32Value(66, rectangleId))
            continue;
        IStyleContainer* rectangle = Child(rectangles, rectangleId);
        if (!rectangle)
            continue;
        MainController::TViewParams params;
        params.viewId = rectangleId;
        params.screenId = screenId;
        params.cameraId = U32Of(view, 49);
        params.sceneId = U32Of(view, 48);
        FillRectangle(rectangle, params);
        if (!each(*view, params))
            return false;
    }
    return true;
}

// The export writes ids through their low 32 bits with "%d", so all ones comes as -1: the ids the
// schema marks for conversion take a negative 32-bit value as that bit pattern, which the unsigned
// fields hold. Anything else is written as it stands.
pz::JsonToProtoBuff::TConvertRes IdsAsWritten(const char*, const char*, const long* integer, const double*,
                                              pz::JsonToProtoBuff::IValueConverter* converter)
{
    if (!integer || *integer >= 0 || *integer < -2147483648L || !converter)
        return pz::JsonToProtoBuff::crDefault;
    const long pattern = static_cast<long>(static_cast<unsigned int>(*integer));
    return converter->Convert(pattern) ? pz::JsonToProtoBuff::crConverted : pz::JsonToProtoBuff::crError;
}

} // namespace

int MainController::ApplySceneDescription(TCallbacks const& callbacks, char16_t* path)
{
    pz::StringW resolved;
    char16_t const* file = path;
    if (!file) {
        resolved = ResolveSceneRes(kDefaultDescription);
        if (resolved.IsEmpty())
            return 0;
        file = resolved.GetString();
    }
    pz::BuffBinFile stream;
    if (!stream.Open(file, pz::BinFile::eRead, kDescriptionWindow))
        return 0;
    unsigned char* bytes = nullptr;
    const unsigned long size = stream.GetReadBuff(&bytes, 0);
    // A description that is there but cannot be read, converted or decoded is a failed
    // configuration, not an empty one: the host must not go on as if it had been applied.
    if (!bytes || !InitSceneFromJson(bytes, static_cast<int>(size), callbacks))
        return -5;
    const int built = CreateScreensFromDescription(callbacks);
    return m_bDescriptionComplete ? built : -5;
}

bool MainController::InitSceneFromJson(unsigned char* data, int size, TCallbacks callbacks)
{
    m_bDescriptionComplete = false;
    pz::BinMem json(data, data && size > 0 ? static_cast<unsigned long>(size) : 0ul, false);
    pz::BinMem output(-1);
    const pz::StringW schemaPath = ResolveSceneRes(kSchemaFile);
    pz::BuffBinFile schema;
    if (schemaPath.IsEmpty() || !schema.Open(schemaPath.GetString(), pz::BinFile::eRead, kDescriptionWindow))
        return false;
    pz::StringA errorText;
    if (!pz::JsonToProtoBuff::Encode(schema, json, output, errorText, &IdsAsWritten)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
            .LogA("<%s><%s> Error creating protoStream %s", "Sphere", __func__, errorText.GetString());
        return false;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
        .LogA("<%s><%s> JsonPRotoSize %d", "Sphere", __func__, static_cast<int>(output.GetSize()));
    output.SeekStart();
    m_bDescriptionComplete = ReadSceneProto(nullptr, &output, callbacks);
    return true;
}

bool MainController::ReadSceneProto(char16_t const* path, pz::Stream* stream, TCallbacks callbacks)
{
    (void)path;
    // The previous description goes even when the new one fails.
    const int result = CStyleFile::Decode(stream, m_SceneDescription, __func__, &FillDescriptionSchema);
    IStyleContainer* root = RootOf(m_SceneDescription);
    CreateSceneFactory(Child(root, 13), callbacks.scene);
    CreateCameraFactory(Child(root, 14), callbacks.camera);
    return stream && result == pz::eDone;
}

void MainController::CreateSceneFactory(IStyleContainer* scenesSection, pz::function<bool, unsigned int> sceneCallback)
{
    if (!scenesSection)
        return;
    // Children are keyed by id, so a repeated id keeps its last record and ids come in order.
    for (auto const& entry : scenesSection->GetStyleContainers()) {
        IStyleContainer* record = entry.second.get();
        if (!record)
            continue;
        const unsigned int id = static_cast<unsigned int>(entry.first);
        pz::shared_ptr<CSceneNew> scene;
        if (sceneCallback) {
            // The callback registers the scene it makes: the highest id is that one.
            if (sceneCallback(id) && !m_Scenes.empty())
                scene = (--m_Scenes.end())->second;
        } else if (m_SceneManager) {
            scene = m_SceneManager->CreateScene(int(id));
        }
        // Objects of a scene that was not made have nowhere to go.
        if (!scene)
            continue;
        // A scene record's children are its object records, keyed by record id; they go after
        // whatever the scene holds already (the globe of a scene the API made).
        for (auto const& item : record->GetStyleContainers()) {
            pz::shared_ptr<IGraphicObject> object = CreateObjectFromStyleContainer(item.second.get());
            if (!object)
                continue;
            object->Init();
            object->SetSceneNotifier(static_cast<ISceneUpdateNotifier*>(scene.get()));
            scene->InsertSceneElement(object);
        }
        if (!sceneCallback) {
            auto found = m_Scenes.find(id);
            if (found != m_Scenes.end())
                found->second = scene;
            else
                m_Scenes.insert(TScenes::value_type(id, scene));
        }
    }
}

pz::shared_ptr<IGraphicObject> MainController::CreateObjectFromStyleContainer(IStyleContainer* objectRecord)
{
    pz::StringW type;
    if (!objectRecord || !objectRecord->GetStringValue(40, type))
        return pz::shared_ptr<IGraphicObject>();
    auto maker = m_ObjectFactory.find(type);
    if (maker == m_ObjectFactory.end() || !maker->second)
        return pz::shared_ptr<IGraphicObject>();
    // Every object of a description has id 0: the record id only orders the list.
    pz::shared_ptr<IGraphicObject> object = maker->second(0);
    if (!object)
        return object;
    object->SetName(type);
    if (IStyleContainer* properties = objectRecord->GetStyleAtId(12))
        object->InitWithProperties(properties);
    return object;
}

void MainController::CreateCameraFactory(
    IStyleContainer* cameraSection,
    pz::function<bool, unsigned int, unsigned int, pz::Vec3<double>, pz::Quat<float>> cameraCallback)
{
    if (!cameraSection)
        return;
    for (auto const& entry : cameraSection->GetStyleContainers()) {
        IStyleContainer* record = entry.second.get();
        IStyleContainer* pose = Child(record, 16);
        if (!pose)
            continue;
        const unsigned int id = U32Of(record, 1);
        const pz::Vec3<double> position(DoubleOf(pose, 41), DoubleOf(pose, 42), DoubleOf(pose, 43));
        pz::Quat<float> orientation(float(DoubleOf(pose, 44)), float(DoubleOf(pose, 45)), float(DoubleOf(pose, 46)),
                                    float(DoubleOf(pose, 47)));
        // The decoder declares every double of the record, so an absent component reads 0 like a
        // given one: a record without any keeps the identity, as no rotation is all zeros.
        if (orientation.x == 0.f && orientation.y == 0.f && orientation.z == 0.f && orientation.w == 0.f)
            orientation = pz::Quat<float>();
        const unsigned int sceneId = U32Of(pose, 48);
        if (cameraCallback) {
            cameraCallback(id, sceneId, position, orientation);
            continue;
        }
        auto scene = m_Scenes.find(sceneId);
        if (scene != m_Scenes.end() && scene->second)
            scene->second->CreateCamera(id, position, orientation, u"genericName");
    }
}

int MainController::CreateScreensFromDescription(TCallbacks const& callbacks)
{
    IStyleContainer* root = RootOf(m_SceneDescription);
    IStyleContainer* screens = Child(root, 78);
    IStyleContainer* rectangles = Child(root, 17);
    if (!screens)
        return 0;
    for (auto const& entry : screens->GetStyleContainers()) {
        IStyleContainer* screen = entry.second.get();
        if (!screen)
            continue;
        const unsigned int screenId = U32Of(screen, 1);
        if (!callbacks.screen(screenId))
            return -5;
        if (!ForEachNamedView(screen, rectangles, screenId,
                              [&callbacks](IStyleContainer&, TViewParams const& params) { return callbacks.view(params); }))
            return -5;
    }
    return 0;
}

void MainController::CreateScreensFactory(IStyleContainer* description, int width, int height,
                                          renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, int dpi,
                                          float pixelRatio)
{
    IStyleContainer* root = Child(description, IStyleContainer::eContainerRoot);
    IStyleContainer* screens = Child(root, 78);
    IStyleContainer* rectangles = Child(root, 17);
    if (!screens)
        return;
    for (auto const& entry : screens->GetStyleContainers()) {
        IStyleContainer* record = entry.second.get();
        if (!record)
            continue;
        const unsigned int screenId = U32Of(record, 1);
        pz::shared_ptr<ScreenController> screen = pz::make_shared<ScreenController>(
            static_cast<unsigned int>(width), static_cast<unsigned int>(height), static_cast<unsigned int>(dpi),
            pixelRatio);
        if (!screen)
            continue;
        // The replaced screen goes after the hold.
        pz::shared_ptr<ScreenController> replaced;
        {
            pz::ThreadSyncLock lock(m_ScreensSync);
            auto found = m_Screens.find(screenId);
            if (found != m_Screens.end()) {
                replaced = found->second;
                found->second = screen;
            } else {
                m_Screens.insert(TScreens::value_type(screenId, screen));
            }
        }
        screen->SetGLWrappers(renderer, fontRenderer);
        ForEachNamedView(record, rectangles, screenId, [&](IStyleContainer& viewRecord, TViewParams const& params) {
            // A view whose scene or camera is not there is still the screen's view, as one the API
            // makes before it is given them: the export writes it back with camera -1.
            auto found = m_Scenes.find(params.sceneId);
            CSceneNew* scene = found != m_Scenes.end() ? found->second.get() : nullptr;
            pz::shared_ptr<Camera> camera = scene ? scene->GetCameraAt(params.cameraId) : pz::shared_ptr<Camera>();
            const pz::Vec2<float> size = screen->GetWidthAndHeight();
            pz::shared_ptr<SceneView> view = pz::make_shared<SceneView>(
                U32Of(&viewRecord, 1), float(params.xRatio * size.x), float(params.yRatio * size.y),
                float(params.widthRatio * size.x), float(params.heightRatio * size.y),
                static_cast<ISceneCore*>(scene), renderer, fontRenderer, dpi, double(pixelRatio),
                static_cast<IScreenSize*>(screen.get()), screen->GetVerticalFlip());
            if (!view)
                return true;
            // The placement the screen controller keeps: x, height, width, y.
            pz::Envelope<float> ratios;
            ratios.left = float(params.xRatio);
            ratios.top = float(params.heightRatio);
            ratios.right = float(params.widthRatio);
            ratios.bottom = float(params.yRatio);
            view->SetSizeRatioFromScreen(ratios);
            view->SetBackgroundColor(params.backgroundColor);
            view->RegisterUpdateListener(this, UpdateListener::eUpdateScene);
            view->Init(renderer, fontRenderer, camera, dpi);
            screen->InsertSceneView(view);
            return true;
        });
    }
}
