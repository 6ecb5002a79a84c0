// Scene objects made for the API: the built-in lit programs, objects made by factory type, and the
// content-keyed caches that let objects showing the same bytes share one mesh, loader and texture.
#include <Sphere/MainController.h>

#include <Sphere/CSceneNew.h>
#include <Sphere/GLTFMeshFile.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>

#include <Platform/Strings/Crc.h>

#include <string>

namespace {

// Shared by both programs.
const char kObjectLightVertex[] = "attribute vec4 avPosition;\n"
                                  "attribute vec2 avTexCoord;\n"
                                  "attribute vec3 avNormal;\n"
                                  "uniform mat4 umTransfMatrix;\n"
                                  "uniform mat4 umNormalMatrix;\n"
                                  "uniform vec3 uvLightPosition;\n"
                                  "varying vec2 vvTexCoord;\n"
                                  "varying float vfLightFactor;\n"
                                  "void main() {\n"
                                  "    gl_Position = umTransfMatrix * avPosition * 8.0;\n"
                                  "    vvTexCoord = avTexCoord;\n"
                                  "    vec3 n = normalize((umNormalMatrix * vec4(avNormal, 1.0)).xyz);\n"
                                  "    vfLightFactor = max(0.0, dot(uvLightPosition, n));\n"
                                  "}\n";

// Both fragment stages start alike; the sampler is declared in both so that one set of uniforms
// serves either program.
const char kFragmentPrologue[] = "#ifdef GL_ES\n"
                                 "precision highp float;\n"
                                 "#endif\n"
                                 "uniform sampler2D usTexSampler;\n"
                                 "uniform vec4 uColor;\n"
                                 "varying vec2 vvTexCoord;\n"
                                 "varying float vfLightFactor;\n";

// The light factor scales all four components, alpha included, so alpha is set back to 1
// afterwards. With a factor of 0.25 and an opaque colour it would otherwise come out as 0.25.
const char kDefaultLightMain[] = "void main() {\n"
                                 "    gl_FragColor = vfLightFactor * uColor;\n"
                                 "    gl_FragColor.a = 1.0;\n"
                                 "}\n";

// Only the rgb of uColor tints the texel; alpha comes from the texture alone, so neither the light
// nor uColor.a changes it.
const char kTexturedLightMain[] = "void main() {\n"
                                  "    vec4 texel = texture2D(usTexSampler, vvTexCoord);\n"
                                  "    gl_FragColor = vec4(texel.rgb * vfLightFactor * uColor.rgb, texel.a);\n"
                                  "}\n";

// Both names are keys into m_Shaders: the code that registers the programs and the code that looks
// them up must use the same constants.
const char kDefaultLight[] = "worldDefaultObjectLight";
const char kTexturedLight[] = "texturedObjectLight";

// Objects made here are numbered from here on, clear of the ids of the scene description.
constexpr long kFirstObjectId = 123;

// Returns the entry under key, calling make only on a miss, so the first value stored for a key
// stays and later callers share it. Whatever make returns is stored, an empty pointer included,
// and is then found as a hit.
template <class Map, class Make> typename Map::mapped_type Cached(Map& map, MainController::TDataFormatCrc const& key, Make make)
{
    auto found = map.find(key);
    if (found != map.end())
        return found->second;
    typename Map::mapped_type made = make();
    map[key] = made;
    return made;
}

} // namespace

// Builds each fragment source as the shared prologue plus its own main. It has to run before
// objects are made or given meshes, since those look the programs up by name. Running it again
// replaces the map entries, while objects that hold the earlier containers keep them.
void MainController::AddDefaultShaders()
{
    const std::string defaultFragment = std::string(kFragmentPrologue) + kDefaultLightMain;
    const std::string texturedFragment = std::string(kFragmentPrologue) + kTexturedLightMain;
    m_Shaders[pz::StringA(kDefaultLight)] =
        pz::make_shared<ShaderContainer>(kObjectLightVertex, defaultFragment.c_str(), kDefaultLight);
    m_Shaders[pz::StringA(kTexturedLight)] =
        pz::make_shared<ShaderContainer>(kObjectLightVertex, texturedFragment.c_str(), kTexturedLight);
}

// On success the record holds the node and 0. On failure it holds an empty node and -1, and the
// scene is left as it was.
MainController::TObjectRecord MainController::CreateObjectInScene(char16_t const* type, unsigned long sceneId,
                                                                  unsigned long& objectId)
{
    // Set before the first check, so every early return leaves all bits set as the id.
    objectId = ~0ul;
    auto scene = m_Scenes.find(static_cast<unsigned int>(sceneId));
    if (scene == m_Scenes.end() || !scene->second || !type)
        return TObjectRecord(pz::shared_ptr<ISceneNode>(), -1);
    auto maker = m_ObjectFactory.find(pz::StringW(type));
    if (maker == m_ObjectFactory.end() || !maker->second)
        return TObjectRecord(pz::shared_ptr<ISceneNode>(), -1);

    // count + 123 alone repeats an id still in use once an earlier object was removed, and look-ups
    // by id would then reach the wrong object: stay above the highest id as well.
    CSceneNew& target = *scene->second;
    long id = target.GetSceneObjectCount() + kFirstObjectId;
    // With ids 123, 124 and 125 and the first one removed, the count gives 2 + 123 = 125. That is
    // taken, so the loop moves on to 126. Description objects, whose id is 0, count towards the
    // start value but never raise it further.
    for (int i = 0; i < target.GetSceneObjectCount(); ++i) {
        IGraphicObject* existing = target.GetSceneObjectAt(i);
        if (existing && existing->GetObjectId() >= id)
            id = existing->GetObjectId() + 1;
    }
    pz::shared_ptr<IGraphicObject> object = maker->second(id);
    if (!object)
        return TObjectRecord(pz::shared_ptr<ISceneNode>(), -1);
    object->SetRenderLate(true);
    object->SetSceneNotifier(static_cast<ISceneUpdateNotifier*>(&target));
    auto shader = m_Shaders.find(pz::StringA(kDefaultLight));
    // Looked up with find, so a missing program gives an empty container and adds no entry to the
    // map.
    object->SetShaderContainer(shader == m_Shaders.end() ? pz::shared_ptr<ShaderContainer>() : shader->second);
    target.InsertSceneElement(object);
    // Read back from the object, so the caller gets the id it really carries.
    objectId = static_cast<unsigned long>(object->GetObjectId());
    return TObjectRecord(pz::shared_ptr<ISceneNode>(object), 0);
}

MainController::TDataFormatCrc MainController::KeyOf(pz::BinMem const& bytes)
{
    return KeyOf(bytes.GetBuffer(), static_cast<int>(bytes.GetSize()));
}

// Content is identified by its size and CRC32. Null, zero or negative-sized input gives size 0 and
// crc 0, so all empty inputs share one key, and the checksum never runs over a null pointer.
MainController::TDataFormatCrc MainController::KeyOf(void const* bytes, int size)
{
    TDataFormatCrc key;
    key.size = bytes && size > 0 ? size : 0;
    key.crc = key.size > 0 ? pz::crc::CRC32(static_cast<const uint8*>(bytes), static_cast<size_t>(key.size), 0) : 0;
    return key;
}

pz::shared_ptr<MeshObjectFile> MainController::FindMeshFile(TDataFormatCrc const& key) const
{
    const auto found = m_MeshFiles.find(key);
    return found == m_MeshFiles.end() ? pz::shared_ptr<MeshObjectFile>() : found->second;
}

// The mesh already stored under the key wins over the one passed in, so callers should go on with
// the returned pointer.
pz::shared_ptr<MeshObjectFile> MainController::AddMeshFile(TDataFormatCrc const& key, pz::shared_ptr<MeshObjectFile> mesh)
{
    return Cached(m_MeshFiles, key, [&] { return mesh; });
}

// The loader is found by key alone: on a hit, mesh is not used. The key must therefore be the one
// this mesh is cached under, or the object would show another mesh. The object must be a non-null
// IGraphicObject, as the downcast is unchecked.
void MainController::AttachMeshToSceneObject(pz::shared_ptr<MeshObjectFile> mesh, ISceneNode* object,
                                             TDataFormatCrc const& key)
{
    pz::shared_ptr<ObjLoaderFromFileToGPU> loader =
        Cached(m_MeshLoaders, key, [&] { return pz::make_shared<ObjLoaderFromFileToGPU>(mesh); });
    auto* graphic = static_cast<IGraphicObject*>(object);
    // Indexing adds an empty entry when the name is not registered, so the default programs have
    // to be in the map by now.
    graphic->SetShaderContainer(m_Shaders[pz::StringA(kDefaultLight)]);
    graphic->SetShaderContainerWithTexture(m_Shaders[pz::StringA(kTexturedLight)]);
    graphic->SetMeshSource(loader);
}

template <class MeshFile> void MainController::AttachMeshToSceneObject(pz::BinMem bytes, ISceneNode* object)
{
    // Taken before the bytes are moved into a new mesh file. MeshFile matters only on a miss; on a
    // hit the bytes are dropped and the stored mesh is used.
    const TDataFormatCrc key = KeyOf(bytes);
    // The bytes are not needed past the key: a new mesh file takes them over.
    pz::shared_ptr<MeshObjectFile> mesh = Cached(
        m_MeshFiles, key, [&] { return pz::shared_ptr<MeshObjectFile>(pz::make_shared<MeshFile>(std::move(bytes))); });
    AttachMeshToSceneObject(mesh, object, key);
}

// The template body is visible only in this source file, so other sources can link just the
// formats instantiated here. A new mesh format needs its own line.
template void MainController::AttachMeshToSceneObject<ObjMeshFile>(pz::BinMem bytes, ISceneNode* object);
template void MainController::AttachMeshToSceneObject<GLTFMeshFile>(pz::BinMem bytes, ISceneNode* object);

// A null node, or one that is not a graphic object, is ignored before the cache is touched. The
// same image given to several objects, or at several indices, is one shared texture.
void MainController::AddTextureToSceneObject(pz::BinMem bytes, ISceneNode* object, int index)
{
    auto* graphic = dynamic_cast<IGraphicObject*>(object);
    if (!graphic)
        return;
    pz::shared_ptr<TextureContainer> texture =
        Cached(m_Textures, KeyOf(bytes), [&] { return pz::make_shared<TextureContainer>(bytes); });
    graphic->AddTexture(static_cast<unsigned int>(index), texture, 0);
}
