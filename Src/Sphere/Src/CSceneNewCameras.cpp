// The scene's cameras by ascending id: creation (with the id given or picked), look-ups, the
// listing copy and deletion, refused while someone besides the scene holds the camera.
#include <Sphere/CSceneNew.h>

namespace {

const unsigned int kPickId = 0xFFFFFFFFu;

// The status of a camera that could not be made or stored, or that had no id left to pick.
const int kCreationFailed = -5;

// A picked id past the last a camera can have: 0xFFFFFFFF is the picking value, and a wider one
// no unsigned int operation could name again.
bool NoIdLeft(unsigned long picked) { return picked >= kPickId; }

IScene::TCameraResult Result(const pz::shared_ptr<Camera>& camera, int status)
{
    return IScene::TCameraResult(pz::shared_ptr<ICamera>(camera), status);
}

pz::StringW NameOf(const char16_t* name) { return name ? pz::StringW(name) : pz::StringW(); }

} // namespace

unsigned long CSceneNew::NextCameraId(unsigned long first) const
{
    if (m_Cameras.empty())
        return first;
    auto last = m_Cameras.end();
    --last;
    return last->first + 1;
}

ISceneNode* CSceneNew::FirstObject() const { return m_vObjects.empty() ? nullptr : m_vObjects[0].get(); }

pz::shared_ptr<Camera> CSceneNew::MakeCamera(unsigned long id, const pz::Vec3<double>& position,
                                             const pz::Quat<float>& orientation)
{
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    if (!camera)
        return camera;
    if (!m_Cameras.insert(TCameras::value_type(id, camera)).second)
        return pz::shared_ptr<Camera>();
    camera->SetPosition(position);
    camera->SetOrientationQuat(orientation);
    return camera;
}

IScene::TCameraResult CSceneNew::CreateCamera(unsigned int id, const pz::Vec3<double>& position,
                                              const pz::Quat<float>& orientation, const char16_t* name)
{
    const unsigned long key = id == kPickId ? NextCameraId(0) : id;
    if (NoIdLeft(key))
        return Result(pz::shared_ptr<Camera>(), kCreationFailed);
    if (m_Cameras.find(key) != m_Cameras.end())
        return Result(pz::shared_ptr<Camera>(), -4);
    pz::shared_ptr<Camera> camera = MakeCamera(key, position, orientation);
    if (!camera)
        return Result(camera, kCreationFailed);
    // The focus comes before Init here, after it in the picking form.
    if (ISceneNode* first = FirstObject())
        camera->SetFocusObject(first);
    camera->Init(this, this, NameOf(name), (unsigned int)key);
    return Result(camera, 0);
}

IScene::TCameraResult CSceneNew::CreateCamera(const pz::Vec3<double>& position, const pz::Quat<float>& orientation,
                                              const char16_t* name)
{
    const unsigned long key = NextCameraId(1);
    // Answering it would give the status -1 or the id of another camera.
    if (NoIdLeft(key))
        return Result(pz::shared_ptr<Camera>(), kCreationFailed);
    pz::shared_ptr<Camera> camera = MakeCamera(key, position, orientation);
    if (!camera)
        return Result(camera, kCreationFailed);
    camera->Init(this, this, NameOf(name), (unsigned int)key);
    if (ISceneNode* first = FirstObject())
        camera->SetFocusObject(first);
    return Result(camera, int(key));
}

int CSceneNew::DeleteCamera(unsigned int id)
{
    auto found = m_Cameras.find(id);
    if (found == m_Cameras.end())
        return -1;
    if (found->second.use_count() > 1)
        return -2;
    m_Cameras.erase(found);
    return 0;
}

int CSceneNew::DeleteCamera(pz::shared_ptr<ICamera>& camera)
{
    if (!camera)
        return -1;
    for (auto entry = m_Cameras.begin(); entry != m_Cameras.end(); ++entry) {
        if (static_cast<ICamera*>(entry->second.get()) != camera.get())
            continue;
        // The scene's reference and the caller's own.
        if (entry->second.use_count() > 2)
            return -2;
        // The caller's handle keeps the camera alive, and a removal of its focus object would no
        // longer clear it here.
        entry->second->ClearFocusObject();
        m_Cameras.erase(entry);
        return 0;
    }
    return -1;
}

IScene::TCameraResult CSceneNew::GetCamera() const
{
    if (m_Cameras.empty())
        return Result(pz::shared_ptr<Camera>(), -1);
    return Result(m_Cameras.begin()->second, 0);
}

IScene::TCameraResult CSceneNew::GetCamera(unsigned int id) const
{
    auto found = m_Cameras.find(id);
    if (found == m_Cameras.end())
        return Result(pz::shared_ptr<Camera>(), -1);
    return Result(found->second, 0);
}

pz::shared_ptr<ICamera> CSceneNew::GetCameraById(unsigned int id) const { return GetCamera(id).first; }

pz::shared_ptr<Camera> CSceneNew::GetCameraAt(unsigned int id)
{
    auto found = m_Cameras.find(id);
    return found == m_Cameras.end() ? pz::shared_ptr<Camera>() : found->second;
}

IScene::TCamerasList CSceneNew::GetCamerasList() const
{
    TCamerasList list;
    for (auto& entry : m_Cameras)
        list.insert(TCamerasList::value_type(entry.first, pz::shared_ptr<ICamera>(entry.second)));
    return list;
}
