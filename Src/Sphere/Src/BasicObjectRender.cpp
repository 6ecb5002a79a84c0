// BasicObject's per-view state and its drawing: visibility per view, the model, textures and
// programs kept per renderer, and the camera-relative draw of every mesh part.
#include <Sphere/BasicObject.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>

#include "BufferAttribute.h"

#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>

#include <cmath>

namespace basic_object_render {

using R = renderer::IRenderer;

using sphere_mesh::BufferFloats;

// Precise enough for rotations, whose components lie within -1 to 1; positions are made
// camera-relative in double before they are narrowed.
pz::Quat<float> ToFloat(const pz::Quat<double>& q)
{
    return pz::Quat<float>(float(q.x), float(q.y), float(q.z), float(q.w));
}

// The shaders' attribute and uniform names.
const char* const kPosition = "avPosition";
const char* const kTexCoord = "avTexCoord";
const char* const kNormal = "avNormal";

} // namespace basic_object_render

using namespace basic_object_render;

BasicObject::~BasicObject()
{
    // InitGraphics registers once per view, so this unregisters once per entry, even where two
    // views share a renderer.
    for (const auto& entry : m_renderersByView)
        if (entry.second)
            entry.second->UnregisterObserver(this);
    m_renderersByView.clear();
    m_hiddenByView.clear();
}

bool BasicObject::SetPosition(const pz::Vec3<double>& position)
{
    SceneNode::SetPosition(position);
    // With the flag left on, GetPositionOnSphere would replace this position by the projected
    // longitude and latitude at the next draw.
    m_nFlags &= static_cast<unsigned char>(~eFlagPlacedByLonLat);
    if (m_pSceneNotifier)
        m_pSceneNotifier->NotifyObjectHasChanged(this);
    return true;
}

// Stores the request only. m_vPosition keeps its old value until GetPositionOnSphere projects the
// point for a view, because the surface height depends on that view; altitude is not used.
bool BasicObject::SetPositionAsLongLat(const pz::Vec2<double>& lonLat, float altitude, int referenceObject)
{
    (void)altitude;
    m_vLonLat = lonLat;
    m_nReferenceObject = referenceObject;
    m_nFlags |= eFlagPlacedByLonLat;
    if (m_pSceneNotifier)
        m_pSceneNotifier->NotifyObjectHasChanged(this);
    // The new earth frame is known only after the projection, so turning the object is left to
    // Render.
    m_nFlags |= eFlagReapplyOrientation;
    return true;
}

// Applies to every view at once and leaves m_hiddenByView alone, so showing the object again
// brings back the per-view choices.
void BasicObject::Hide(bool hide)
{
    if (hide)
        m_nFlags |= eFlagHidden;
    else
        m_nFlags &= static_cast<unsigned char>(~eFlagHidden);
}

bool BasicObject::IsObjectFromViewHidden(C3DCameraView* view) const
{
    // Uses find, because indexing would create an entry and thereby fix the view's visibility. A
    // view without an entry counts as not hidden here.
    auto it = m_hiddenByView.find(view);
    return it != m_hiddenByView.end() && it->second;
}

// Acts on views that have no entry in m_hiddenByView yet; an existing entry keeps its value.
void BasicObject::SetObjectAutomaticallyVisibleInAllViews(bool visible)
{
    if (visible)
        m_nFlags |= eFlagVisibleInAllViews;
    else
        m_nFlags &= static_cast<unsigned char>(~eFlagVisibleInAllViews);
}

// The box is in the model's own units, before scale and rotation. On false the outputs are
// untouched.
bool BasicObject::GetBBox(pz::Vec3<double>& min, pz::Vec3<double>& max) const
{
    if (!m_pMeshSource)
        return false;
    min = m_pMeshSource->GetMinVertexValue();
    max = m_pMeshSource->GetMaxVertexValue();
    return true;
}

void BasicObject::AddTexture(unsigned int unit, pz::shared_ptr<TextureContainer> texture, int meshPart)
{
    m_textures[meshPart][unit] = texture;
}

void BasicObject::DelTextures(unsigned int unit, int meshPart)
{
    auto part = m_textures.find(meshPart);
    if (part != m_textures.end()) {
        part->second.erase(unit);
        // An empty part entry would keep m_textures non-empty, and Render would go on choosing the
        // textured program.
        if (part->second.empty())
            m_textures.erase(part);
    }
    // The reload brings the mesh file's own images back as well.
    m_bReinit = true;
}

pz::Vec3<double> BasicObject::GetPositionOnSphere(C3DCameraView* view)
{
    if ((m_nFlags & eFlagPlacedByLonLat) && m_pSceneNotifier) {
        // Seeded with the old position, so that a projection which writes nothing leaves the
        // object where it was. The result goes into the shared m_vPosition, so with several views
        // it is the last one drawn that counts.
        pz::Vec3<double> projected = m_vPosition;
        m_pSceneNotifier->ProjectLongLatToObjectSurface(view, m_vLonLat, projected, m_nReferenceObject);
        m_vPosition = projected;
    }
    return m_vPosition;
}

void BasicObject::InitGraphics(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer,
                               C3DCameraView* view)
{
    (void)fontRenderer;
    if (renderer)
        renderer->RegisterObserver(this);
    // A null renderer is entered as well, which is why the loops over this map test for it.
    m_renderersByView[view] = renderer;
    // Views start hidden unless the object is visible in all of them. An existing entry wins, so
    // initialising a view again does not undo its visibility.
    if (!(m_nFlags & eFlagVisibleInAllViews) && m_hiddenByView.find(view) == m_hiddenByView.end())
        m_hiddenByView[view] = true;
}

void BasicObject::InitObject(renderer::IRenderer* renderer)
{
    if (!m_pMeshSource)
        return;
    // Unloading first makes LoadObject load anew and return true; otherwise it would return early
    // and the textures would not be set up again.
    if (m_bReinit) {
        m_pMeshSource->UnloadObject(renderer, false);
        m_bReinit = false;
    }
    // False also when the renderer has the model already: its textures were set up then.
    if (!m_pMeshSource->LoadObject(renderer, true))
        return;
    MeshObjectFile* file = m_pMeshSource->getMeshObjectFile().get();
    if (file && file->GetOffscreenMapSize() != 0) {
        // Textures are keyed by the index of the mesh part, the same index the draw loop uses, and
        // a file's base colour image goes to unit 0.
        const int parts = file->GetNrOfMeshParts(BufferTypeMain);
        for (int i = 0; i < parts; ++i) {
            pz::Offscreen* image = file->GetOffscreenByTextureUsage(BaseColor, i);
            if (!image)
                continue;
            // A container over this image already (another renderer loaded first) keeps the other
            // renderers' ids. This renderer has just loaded the model anew, so an id it still has
            // belongs to an earlier load, possibly of a lost context: it uploads again.
            auto part = m_textures.find(i);
            if (part != m_textures.end()) {
                auto unit = part->second.find(0);
                if (unit != part->second.end() && unit->second && unit->second->IsImage(image)) {
                    unit->second->RemoveRenderer(renderer);
                    continue;
                }
            }
            AddTexture(0, pz::make_shared<TextureContainer>(image), i);
        }
    }
    for (auto& part : m_textures) {
        // The copy holds its own references, so neither the iteration nor the containers depend on
        // the part's map while textures load.
        const pz::map<unsigned int, pz::shared_ptr<TextureContainer>> copy = part.second;
        for (const auto& unit : copy)
            if (unit.second)
                unit.second->LoadTexture(renderer);
    }
}

// Draws the object for one view and returns true even when nothing was drawn. The early returns
// come before the first PushMatrix; one placed after it would have to pop both stacks.
bool BasicObject::Render(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera)
{
    if (!renderer || !view || !camera)
        return true;
    ShaderContainer* container =
        !m_textures.empty() && m_pShaderContainerWithTexture ? m_pShaderContainerWithTexture.get() : m_pShaderContainer.get();
    if (!container)
        return true;
    // Covers a view that never went through InitGraphics. Once the entry exists, later changes of
    // eFlagVisibleInAllViews do not affect this view.
    if (m_hiddenByView.find(view) == m_hiddenByView.end())
        m_hiddenByView[view] = !(m_nFlags & eFlagVisibleInAllViews);
    if (!m_pMeshSource || (m_nFlags & eFlagHidden) || m_hiddenByView[view])
        return true;

    // Has to come before the box, the file and the GPU parts are read, as loading is what supplies
    // them.
    InitObject(renderer);

    pz::Vec3<double> p = GetPositionOnSphere(view);
    // Must follow the projection above: SetOrientation derives the earth frame from m_vPosition.
    // It also clears the flag, so this runs once per placement.
    if (m_nFlags & eFlagReapplyOrientation)
        SetOrientation(m_qLocalOrientation);
    if (!m_pSceneNotifier || !m_pSceneNotifier->GetDepthTest(camera, p, m_nReferenceObject))
        return true;

    const pz::Vec3<double> min = m_pMeshSource->GetMinVertexValue();
    const pz::Vec3<double> max = m_pMeshSource->GetMaxVertexValue();
    double d = 0.0;
    // A box without extent would give 1 / 0 and 0 / 0: nothing to draw.
    if (!BoxDiagonal(min, max, d))
        return true;
    const double inv = 1.0 / d;
    // The base class's SetScale is called on purpose: the object's own would multiply by
    // kScaleUnit and force an update of the views on every draw.
    if (m_AutoScaleFunction.obj_ref())
        SceneNode::SetScale(AutoScale(camera, view, p));
    // Scales the model so that its diagonal comes out m_dScale long: with a diagonal of 13 and
    // m_dScale 0.026, g is 0.002.
    const double g = m_dScale * inv;

    renderer->PushMatrix(R::EMatrix_View);
    renderer->PushMatrix(R::EMatrix_Model);

    // The lowest point of the model rests on the surface point.
    const double lift = std::fabs(g * min.y);
    const double length = p.Length();
    // Moves the point outward along its own direction: length 1, g = 0.01 and min.y = -2 give a
    // lift of 0.02 and a factor of 1.02. A point at the origin has no direction and stays.
    if (length != 0.0)
        p = p * ((length + lift) / length);

    // Only the small camera-relative offset reaches single precision.
    pz::Mat4<double> view4;
    view->GetModelViewd().Transpose(view4);
    const pz::Vec3<double> c = view4 * p;
    pz::Mat4<float> t = pz::Mat4<float>::Ident();
    // Written to 3, 7 and 11 and then transposed, the offset ends up in elements 12, 13 and 14,
    // where the row-vector product used below expects a translation.
    t.m[3] = float(c.x);
    t.m[7] = float(c.y);
    t.m[11] = float(c.z);
    t.Transpose();

    const float gf = float(g);
    pz::Mat4<float> model = renderer->TopMatrix(R::EMatrix_Model);
    model.ApplyScaling(pz::Vec4<float>(gf, gf, gf, 1.0f), false);
    model.ApplyRotation(ToFloat(m_qOrientation), true);
    // The camera's rotation goes into the model matrix because the view matrix loaded below holds
    // nothing but the offset, which is already in camera axes.
    model.ApplyRotation(ToFloat(camera->GetOrientation()), false);
    renderer->LoadMatrix(R::EMatrix_Model, model);
    renderer->LoadMatrix(R::EMatrix_View, t);

    renderer::IShaderManager* shaders = renderer->GetShaderManager();
    renderer::IShaderProgram* program = shaders ? container->GetShaderProgram(renderer) : nullptr;
    MeshObjectFile* file = m_pMeshSource->getMeshObjectFile().get();
    // These indices serve when there is no program and the renderer selects its own shader;
    // otherwise the program's replace them.
    int32 positionIndex = 0, texCoordIndex = 1, normalIndex = 2;
    int32 transfLocation = -1, normalLocation = -1;
    if (program) {
        renderer->DisableShaderAutoselect();
        const uint32 handle = program->GetHandle();
        shaders->SetActiveProgramId(handle);
        // A mesh with its own base colour image is drawn with white, so that the object's colour
        // does not tint it. Part 0 decides for the whole mesh, as the uniform is uploaded once.
        const bool embedded = file && file->GetOffscreenByTextureUsage(BaseColor, 0) != nullptr;
        const int32 colour = renderer::IShaderManager::GetUniformLocation(handle, "uColor");
        if (embedded)
            shaders->UploadUniform4f(colour, 1.0f, 1.0f, 1.0f, 1.0f);
        else
            shaders->UploadUniform4f(colour, float(m_vColor.x), float(m_vColor.y), float(m_vColor.z), float(m_vColor.w));
        shaders->UploadUniform1i(renderer::IShaderManager::GetUniformLocation(handle, "usTexSampler"), 0);
        // The light shines from the camera's direction: its position scaled to length 1, or left
        // at zero when the camera is at the origin.
        pz::Vec3<double> light = camera->GetPosition();
        const double lightLength = light.Length();
        if (lightLength != 0.0)
            light = light * (1.0 / lightLength);
        shaders->UploadUniform3f(renderer::IShaderManager::GetUniformLocation(handle, "uvLightPosition"), float(light.x),
                                 float(light.y), float(light.z));
        // An attribute the program lacks has a negative index and is left out of the mesh
        // description below.
        positionIndex = program->GetAttributeIndex(kPosition);
        texCoordIndex = program->GetAttributeIndex(kTexCoord);
        normalIndex = program->GetAttributeIndex(kNormal);
        transfLocation = renderer::IShaderManager::GetUniformLocation(handle, "umTransfMatrix");
        normalLocation = renderer::IShaderManager::GetUniformLocation(handle, "umNormalMatrix");
    } else {
        renderer->EnableShaderAutoselect();
    }

    renderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    // Evaluated after InitObject, so the images that came with the mesh file count too.
    const bool textured = !m_textures.empty();
    if (textured) {
        renderer->SetFlag(R::EFlg_Textured);
        renderer->SetFlag(R::EFlg_TextureAlpha | R::EFlg_Blend);
    } else {
        renderer->ResetFlag(R::EFlg_Textured);
    }
    const uint32 activeTexture = renderer->GetActiveTexture(R::ETex_2D);

    // A renderer that holds no parts gives null; the loop is then skipped, but the state is still
    // put back below.
    const ObjLoaderFromFileToGPU::GPUParts* parts = m_pMeshSource->GetGPUMeshes(renderer, BufferTypeMain);
    const int partCount = parts ? int(parts->size()) : 0;
    for (int k = 0; k < partCount; ++k) {
        const MeshGPUContainer& part = *(*parts)[std::size_t(k)];
        // A refused buffer would make the draw read client memory at the attribute offsets.
        if (part.m_vertexBuffer == MeshGPUContainer::kNoBuffer ||
            (part.m_indicesArraySize != 0 && part.m_indexBuffer == MeshGPUContainer::kNoBuffer))
            continue;
        R::TMeshDesc mesh;
        mesh.Reset();
        mesh.primitive = R::EPrim_Triangles;
        // The stride is counted in floats and converted to bytes. Position takes bytes 0 to 11,
        // texture coordinates 12 to 19 and the normal 20 to 31, so a vertex needs at least 8
        // floats.
        const int32 stride = part.m_verticesStride * 4;
        if (positionIndex >= 0)
            mesh.SetAttribute(uint8(positionIndex), BufferFloats(renderer::EAttr_Position, 3, stride, 0, part.m_vertexBuffer));
        if (texCoordIndex >= 0)
            mesh.SetAttribute(uint8(texCoordIndex), BufferFloats(renderer::EAttr_TexCoord, 2, stride, 12, part.m_vertexBuffer));
        if (normalIndex >= 0)
            mesh.SetAttribute(uint8(normalIndex), BufferFloats(renderer::EAttr_Normal, 3, stride, 20, part.m_vertexBuffer));
        if (part.m_indicesArraySize != 0) {
            mesh.indexBuffer = part.m_indexBuffer;
            mesh.indexCount = part.m_indicesArraySize;
            // With an index buffer bound, the pointer is an offset into it, so null means its
            // start.
            mesh.indices = nullptr;
        }
        mesh.vertexCount = part.m_verticesArraySize;

        // Looked up, not indexed: an entry made here would keep the node textured after its
        // last texture is deleted.
        const auto partTextures = m_textures.find(k);
        if (textured && partTextures != m_textures.end()) {
            for (const auto& unit : partTextures->second) {
                renderer->SetActiveTextureUnit(unit.first);
                renderer->SetActiveTexture(unit.second ? unit.second->GetTexture(renderer) : TextureContainer::kNoTexture);
            }
        }
        const pz::Quat<float>* q = file ? file->GetOrientationForMeshPart(k) : nullptr;
        if (program) {
            pz::Mat4<float> partMatrix = pz::Mat4<float>::Ident();
            if (q)
                partMatrix.ApplyRotation(*q, true);
            // The normal matrix leaves the camera's rotation out, so normals stay in world axes,
            // the same ones the light direction is given in.
            pz::Mat4<float> nodeMatrix = pz::Mat4<float>::Ident();
            nodeMatrix.ApplyScaling(pz::Vec4<float>(gf, gf, gf, 1.0f), false);
            nodeMatrix.ApplyRotation(ToFloat(m_qOrientation), true);
            const pz::Mat4<float> normal = partMatrix * nodeMatrix;
            shaders->UploadUniformMatrix4fv(normalLocation, 1, 0, normal.m);
            // Row-vector order: a vertex passes through the part, model, view and projection
            // matrices from left to right. The model and view matrices are those loaded above.
            const pz::Mat4<float> transform = partMatrix * renderer->TopMatrix(R::EMatrix_Model) *
                                              renderer->TopMatrix(R::EMatrix_View) *
                                              renderer->TopMatrix(R::EMatrix_Projection);
            shaders->UploadUniformMatrix4fv(transfLocation, 1, 0, transform.m);
        }
        renderer->Draw(mesh);
    }

    renderer->SetPenWidth(1.0f);
    renderer->EnableShaderAutoselect();
    // Both pops match the pushes above. The flags are switched off rather than restored, so the
    // caller finds texturing, blending and depth testing disabled.
    renderer->PopMatrix(R::EMatrix_View);
    renderer->PopMatrix(R::EMatrix_Model);
    renderer->SetActiveTexture(activeTexture);
    renderer->ResetFlag(R::EFlg_Textured);
    renderer->ResetFlag(R::EFlg_Blend);
    renderer->ResetFlag(R::EFlg_DepthTest);
    return true;
}

void BasicObject::NotifyCameraViewErased(C3DCameraView* view)
{
    auto it = m_renderersByView.find(view);
    if (it != m_renderersByView.end()) {
        renderer::IRenderer* renderer = it->second;
        bool shared = false;
        // Programs, buffers and texture ids belong to the renderer, not to the view, so they may
        // go only with the last view that uses it.
        for (const auto& other : m_renderersByView)
            if (other.first != view && other.second == renderer)
                shared = true;
        if (!shared && renderer) {
            if (m_pShaderContainer)
                m_pShaderContainer->DeleteShader(renderer, false);
            if (m_pShaderContainerWithTexture)
                m_pShaderContainerWithTexture->DeleteShader(renderer, false);
            if (m_pMeshSource)
                m_pMeshSource->UnloadObject(renderer, true);
            for (auto& part : m_textures)
                for (auto& unit : part.second)
                    if (unit.second)
                        unit.second->RemoveRenderer(renderer);
        }
        // Erased last, because the loop above compares against the map while this entry is still
        // in it.
        m_renderersByView.erase(it);
    }
    m_hiddenByView.erase(view);
}

void BasicObject::ContextReset()
{
    // Drops what was made for every known renderer, not for a single one. Textures are left alone
    // here; InitObject discards their old ids for this renderer when the model loads again.
    for (const auto& entry : m_renderersByView) {
        if (!entry.second)
            continue;
        if (m_pShaderContainer)
            m_pShaderContainer->DeleteShader(entry.second, true);
        if (m_pShaderContainerWithTexture)
            m_pShaderContainerWithTexture->DeleteShader(entry.second, true);
        if (m_pMeshSource)
            m_pMeshSource->UnloadObject(entry.second, false);
    }
    // m_hiddenByView is kept, so a view that was hidden stays hidden when InitGraphics enters it
    // again.
    m_renderersByView.clear();
}
