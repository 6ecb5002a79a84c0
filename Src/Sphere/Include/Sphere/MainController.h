#pragma once
// The root of the rendering core, one per SDK: the screens and scenes by id, the scene manager, the
// object factory by type name, the scene-object caches and the process-wide data provider
// controller. The API's screens, scenes and map views find their engine objects through it.
//
// The screen map has a lock of its own: the settings and storage threads walk the screens while
// the render thread creates one. Every other call comes under the SDK's global lock.
#include <Sphere/UpdateNotifier.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

class C3DCameraView;
class CSceneManager;
class CSceneNew;
class CStyleContainer;
class ICamera;
class IGraphicObject;
class ISceneNode;
class IScene;
class IScreen;
class IStyleContainer;
namespace pz {
class Stream;
}
class MeshObjectFile;
class ObjLoaderFromFileToGPU;
class ScreenController;
class ShaderContainer;
class TextureContainer;
namespace dp {
class CDataProviderController;
}
namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

class MainController : public pzAlloc, public UpdateListener {
public:
    // One view of a scene description, as the view callback receives it.
    struct TViewParams {
        unsigned int viewId = 0;
        unsigned int screenId = 0;
        unsigned int cameraId = 0;
        unsigned int sceneId = 0;
        unsigned int backgroundColor = 0;
        double xRatio = 0.0;
        double yRatio = 0.0;
        double widthRatio = 0.0;
        double heightRatio = 0.0;
    };
    // How the owner of a scene configuration takes part in building it; an empty callable holds
    // no target.
    struct TCallbacks {
        pz::function<bool, unsigned int> scene;
        pz::function<bool, unsigned int, unsigned int, pz::Vec3<double>, pz::Quat<float>> camera;
        pz::function<bool, unsigned int> screen;
        pz::function<bool, TViewParams const&> view;
    };
    // The cache key of a block of bytes: its size and CRC-32 (0 for an empty block).
    struct TDataFormatCrc {
        int size = 0;
        unsigned int crc = 0;
        bool operator==(TDataFormatCrc const& o) const { return size == o.size && crc == o.crc; }
        // As one signed 64-bit number, the CRC in the upper half.
        bool operator<(TDataFormatCrc const& o) const { return Ordinal() < o.Ordinal(); }
        long long Ordinal() const
        {
            return static_cast<long long>((static_cast<unsigned long long>(crc) << 32) | static_cast<unsigned int>(size));
        }
    };
    // A screen or scene and a status: 0, a new id where the operation says so, -1 not found, -4 id
    // in use, -5 creation failed. The object is empty on failure.
    using TScreenRecord = pz::pair<pz::shared_ptr<IScreen>, int>;
    using TSceneRecord = pz::pair<pz::shared_ptr<IScene>, int>;
    using TScreens = pz::map<unsigned int, pz::shared_ptr<ScreenController>>;
    using TScenes = pz::map<unsigned int, pz::shared_ptr<CSceneNew>>;
    using TObjectMaker = pz::shared_ptr<IGraphicObject> (*)(long);
    // Type names match exactly, case included.
    struct TTypeNameLess {
        bool operator()(pz::StringW const& a, pz::StringW const& b) const { return a.Compare(b.GetPtr()) < 0; }
    };
    using TObjectFactory = pz::map<pz::StringW, TObjectMaker, TTypeNameLess>;

    // Not initialised: Init (or Produce) makes the scene manager, factory and data providers.
    MainController();
    ~MainController() override;
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // A new initialised controller, which becomes Instance(); empty (and Instance() null) when its
    // initialisation fails.
    static pz::shared_ptr<MainController> Produce();
    static MainController* Instance() { return m_Instance; }
    // With any callable empty: initialises once, answers 0. With all four: initialises when not yet
    // done (0); else -2 once a screen exists, otherwise reads the description at path (null: the
    // default one) and answers 0, or -5 when a callback refused.
    int Init(TCallbacks callbacks, char16_t* path);

    void StateChanged(UpdateListener::Type, unsigned long, long) override {}

    // --- the scene description (JSON under its schema) and the state export ---
    // Converts the JSON bytes under the installation's schema and builds scenes and cameras from
    // them; false when the schema cannot be read or the JSON is refused (nothing is built then).
    bool InitSceneFromJson(unsigned char* data, int size, TCallbacks callbacks);
    // Decodes a struct stream into a new description (the previous one goes) and builds its scenes
    // and cameras; path is not used. Answers whether the stream was decoded whole (what was
    // decoded is built either way).
    bool ReadSceneProto(char16_t const* path, pz::Stream* stream, TCallbacks callbacks);
    // Each scene record in ascending id: its scene (through the callback, or made and registered
    // here without one), then its objects in ascending record id.
    void CreateSceneFactory(IStyleContainer* scenesSection, pz::function<bool, unsigned int> sceneCallback);
    // Each camera record with properties: handed to the callback, or made by the registered scene
    // it names without one (a record naming no scene is skipped).
    void CreateCameraFactory(IStyleContainer* cameraSection,
                             pz::function<bool, unsigned int, unsigned int, pz::Vec3<double>, pz::Quat<float>> cameraCallback);
    // The factory's object of the record's type, id 0, named by the type and given the record's
    // properties; empty for a type without a factory entry.
    pz::shared_ptr<IGraphicObject> CreateObjectFromStyleContainer(IStyleContainer* objectRecord);
    // Screens and scene views straight from a description's root holder, without callbacks.
    void CreateScreensFactory(IStyleContainer* description, int width, int height, renderer::IRenderer* renderer,
                              renderer::IFontRenderer* fontRenderer, int dpi, float pixelRatio);
    // The last decoded description (its root is child 0); empty until one is read.
    pz::shared_ptr<CStyleContainer> const& GetSceneDescription() const { return m_SceneDescription; }
    // Writes scenes, cameras, view rectangles and screens as a description; false when the file
    // cannot be opened or any write, seek or the final flush fails.
    bool SaveStateToJson(char16_t const* path);

    // --- screens: ids are the largest in use plus 1 (1 for the first) ---
    // Status is the new id; -5 when no screen can be made.
    TScreenRecord CreateScreen(unsigned int width, unsigned int height, unsigned int dpi, float pixelRatio,
                               renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    // Under the caller's id: 0, or -4 when the id is in use (the screen there is kept).
    TScreenRecord CreateScreen(unsigned int id, unsigned int width, unsigned int height, unsigned int dpi,
                               float pixelRatio);
    // As above with the renderers set; any failure answers -5.
    TScreenRecord CreateScreen(unsigned int id, unsigned int width, unsigned int height, unsigned int dpi,
                               float pixelRatio, renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    // The lowest id's screen.
    TScreenRecord GetScreen() const;
    TScreenRecord GetScreen(unsigned int id) const;
    // A copy taken under the screens' lock, for a walk on any thread; short when memory is short.
    // Its holds do not keep a screen from being deleted.
    TScreens GetScreens() const;
    // Calls visit(ScreenController&) for every screen in ascending id order, each held as in
    // GetScreens' copy and the lock not held over the calls, but with no copy of the map made;
    // false as soon as visit answers false.
    template <class Visit> bool VisitScreens(Visit&& visit) const;
    // -1 unknown, -2 while anyone besides the registry (and the walks' copies) holds it, else 0.
    int DeleteScreen(unsigned int id);
    // -1 unknown, -2 while anyone besides the registry, the walks and this handle holds it; 0 empties
    // the handle.
    int DeleteScreen(pz::shared_ptr<IScreen>& screen);
    // Every screen in ascending id order; 0.
    int RenderScreens();

    // --- scenes: the scene manager keeps its own reference to every scene it made ---
    // Status is the new id, -5 when no scene is made, or when the globe asked for is not made
    // (the scene is then registered and answered all the same).
    TSceneRecord CreateScene(bool sphere);
    // Under the caller's id, without a globe: 0, or -4 when the id is in use.
    TSceneRecord CreateScene(unsigned int id);
    // Scene 1 with the globe, replacing any scene 1: 0, or -5 without the globe.
    int CreateDefaultScene();
    // The lowest id's scene; makes the default scene first when there is none.
    TSceneRecord GetScene();
    TSceneRecord GetScene(unsigned int id) const;
    // Scene 1, empty when there is none.
    pz::shared_ptr<IScene> GetDefScene() const;
    TScenes const& GetScenes() const { return m_Scenes; }
    // As DeleteScreen, the scene manager's own reference aside; -2 too while a view of any screen
    // draws the scene or looks through one of its cameras.
    int DeleteScene(unsigned int id);
    int DeleteScene(pz::shared_ptr<IScene>& scene);
    // The "sphere" maker's object, id 0, inserted into the scene and initialised; false without
    // the scene or the maker.
    bool CreateDefaultSphere(unsigned long sceneId);
    // Nothing for an unknown scene.
    void UpdateObjectInScene(unsigned long sceneId, unsigned long objectId);

    // The camera view of the first view (screen id, then view id ascending) that shows camera;
    // empty when none does.
    pz::shared_ptr<C3DCameraView> GetAppropriateView(pz::shared_ptr<ICamera> camera);

    // Stores maker (a TObjectMaker) under name, replacing an entry there.
    void InsertIGraphicObjectElementInObjectFactory(char16_t* name, void* maker);
    TObjectFactory const& GetObjectFactory() const { return m_ObjectFactory; }

    // The built-in lit programs of scene objects: "worldDefaultObjectLight" then
    // "texturedObjectLight", each replacing an entry of the same name.
    void AddDefaultShaders();

    // --- scene objects of the API: made by factory type, meshes and textures shared by content ---
    using TObjectRecord = pz::pair<pz::shared_ptr<ISceneNode>, int>;
    struct TShaderNameLess {
        bool operator()(pz::StringA const& a, pz::StringA const& b) const { return a.Compare(b.GetPtr()) < 0; }
    };
    using TShaders = pz::map<pz::StringA, pz::shared_ptr<ShaderContainer>, TShaderNameLess>;
    using TMeshFiles = pz::map<TDataFormatCrc, pz::shared_ptr<MeshObjectFile>>;
    using TMeshLoaders = pz::map<TDataFormatCrc, pz::shared_ptr<ObjLoaderFromFileToGPU>>;
    using TTextures = pz::map<TDataFormatCrc, pz::shared_ptr<TextureContainer>>;
    // A late-drawn object of the factory type in the scene with the default lit program, neither
    // initialised nor named; status 0, or -1 with an empty object and objectId all ones for an
    // unknown scene or type.
    TObjectRecord CreateObjectInScene(char16_t const* type, unsigned long sceneId, unsigned long& objectId);
    // Gives the object the two lit programs and the loader cached under key (made over mesh when
    // absent). object must be an IGraphicObject (made through the factory).
    void AttachMeshToSceneObject(pz::shared_ptr<MeshObjectFile> mesh, ISceneNode* object, TDataFormatCrc const& key);
    // As above over the mesh file of these bytes, parsed once per content (instantiated for ObjMeshFile and
    // GLTFMeshFile).
    template <class MeshFile> void AttachMeshToSceneObject(pz::BinMem bytes, ISceneNode* object);
    // The texture of these encoded image bytes, made once per content, as the object's texture
    // index; nothing for an object that is not an IGraphicObject.
    void AddTextureToSceneObject(pz::BinMem bytes, ISceneNode* object, int index);
    // The size and CRC-32 of the bytes.
    static TDataFormatCrc KeyOf(pz::BinMem const& bytes);
    static TDataFormatCrc KeyOf(void const* bytes, int size);
    // The mesh file cached under key; empty when none is.
    pz::shared_ptr<MeshObjectFile> FindMeshFile(TDataFormatCrc const& key) const;
    // Caches mesh under key unless one is there already: the one cached.
    pz::shared_ptr<MeshObjectFile> AddMeshFile(TDataFormatCrc const& key, pz::shared_ptr<MeshObjectFile> mesh);
    TShaders const& GetShaders() const { return m_Shaders; }
    TMeshFiles const& GetMeshFiles() const { return m_MeshFiles; }
    TMeshLoaders const& GetMeshLoaders() const { return m_MeshLoaders; }
    TTextures const& GetTextures() const { return m_Textures; }

    // --- imagery sources and download limit, on the process-wide data provider controller;
    // nothing without one ---
    // Registers the style's imagery sources (its source list) as external tile services; nothing
    // for a null list. A procedure set by SetSourcesFromStyleProc runs in its place.
    static void SetSourcesFromStyle(IStyleContainer* sources);
    // How many tiles the providers may download at once.
    static void SetMaximumDownload(int count);
    // The two above on a given controller in place of the process-wide one (nothing for null):
    // what they do after finding it, and how a test reaches a data location of its own.
    static void SetSourcesFromStyle(dp::CDataProviderController* controller, IStyleContainer* sources);
    static void SetMaximumDownload(dp::CDataProviderController* controller, int count);
    // Test seam: a procedure run in place of the source registration (null restores it).
    using TSourcesFromStyle = void (*)(IStyleContainer* sources);
    static void SetSourcesFromStyleProc(TSourcesFromStyle proc) { SourcesFromStyleProc() = proc; }
    // The second URL of satellite sources: an image-export template with {L}, {T}, {R}, {B}. A
    // setting with no built-in host, empty until an installation sets it.
    static void SetDefaultSatelliteTemplate(pz::StringW const& url);
    static pz::StringW GetDefaultSatelliteTemplate();

private:
    // Removes the scene when no more than holders (and the scene manager) hold it and no view of
    // any screen draws it or looks through one of its cameras: 0, else -2.
    int EraseScene(TScenes::iterator found, long holders);
    // Whether a view of any screen draws scene or holds a camera of it.
    bool IsShown(const CSceneNew* scene) const;
    static TSourcesFromStyle& SourcesFromStyleProc();
    // The four steps that make a controller initialised; false when one could not get what it needs.
    bool BaseInit();
    bool IsInitialised() const { return static_cast<bool>(m_DataProviderController); }
    // Reads and applies the scene description at path: 0 (also for a missing file), or -5 when the
    // description cannot be converted or decoded whole, or a callback refused.
    int ApplySceneDescription(TCallbacks const& callbacks, char16_t* path);
    // The screens and views of the description through the two callbacks: 0, or -5 at the first
    // refusal.
    int CreateScreensFromDescription(TCallbacks const& callbacks);
    // Largest id plus 1, or 1 for an empty map.
    template <class Map> static unsigned int NextId(Map const& map);
    // One walk's holds on the screens it copied.
    struct TWalk;
    // Screens a VisitScreens walk holds on the stack; a longer list walks GetScreens' copy.
    static constexpr size_t kInlineWalk = 16;
    // Under the lock: holds every screen into held in id order and answers how many, or the
    // screens' count without holding any when it exceeds capacity.
    size_t HoldScreens(pz::shared_ptr<ScreenController>* held, size_t capacity) const;
    // Under the lock: gives back the holds HoldScreens took.
    void ReleaseHolds(pz::shared_ptr<ScreenController>* held, size_t count) const;

    pz::shared_ptr<CSceneManager> m_SceneManager;
    // Guards m_Screens, held only over the map: no screen code runs under it but the making of a
    // screen under a given id and the release of a deleted one (recursive, should they reach back).
    mutable pz::ThreadSync m_ScreensSync;
    TScreens m_Screens;
    TScenes m_Scenes;
    TObjectFactory m_ObjectFactory;
    pz::shared_ptr<CStyleContainer> m_SceneDescription;
    // Whether the last description stream was decoded whole.
    bool m_bDescriptionComplete = false;
    TShaders m_Shaders;
    TMeshLoaders m_MeshLoaders;
    TTextures m_Textures;
    TMeshFiles m_MeshFiles;
    pz::shared_ptr<dp::CDataProviderController> m_DataProviderController;

    static MainController* m_Instance;
};

template <class Visit> bool MainController::VisitScreens(Visit&& visit) const
{
    pz::shared_ptr<ScreenController> held[kInlineWalk];
    const size_t count = HoldScreens(held, kInlineWalk);
    if (count > kInlineWalk) {
        for (auto const& entry : GetScreens())
            if (entry.second && !visit(*entry.second))
                return false;
        return true;
    }
    bool completed = true;
    for (size_t i = 0; i < count && completed; ++i)
        completed = visit(*held[i]);
    ReleaseHolds(held, count);
    return completed;
}
