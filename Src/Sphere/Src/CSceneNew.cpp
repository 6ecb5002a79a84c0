// The scene's object list: insertion, removal, look-ups and element operations, and the globe it
// makes itself.
#include <Sphere/CSceneNew.h>

#include <Sphere/CSphere.h>

CSceneNew::CSceneNew(long id)
{
    // The owner keeps the id in its own map.
    (void)id;
}

// Members go in reverse order: the cameras, the initialised views, the objects; then the
// notifier's listeners and callback with the base.
CSceneNew::~CSceneNew() = default;

void CSceneNew::Init()
{
    pz::Vec3<double> origin(0.0, 0.0, 0.0);
    AddSphereObject(origin, m_nSphereId, 1.0);
}

bool CSceneNew::AddSphereObject(pz::Vec3<double>& center, long& id, double radius)
{
    const pz::shared_ptr<CSphere> globe =
        pz::make_shared<CSphere>(long(m_vObjects.size()), static_cast<ISceneUpdateNotifier*>(this), center, radius);
    if (!globe)
        return false;
    // The globe keeps the notifier the scene stores, not the one it was made with.
    globe->SetSceneNotifier(this);
    return AddPreparedSphere(globe, id);
}

bool CSceneNew::AddPreparedSphere(const pz::shared_ptr<CSphere>& globe, long& id)
{
    if (!globe->Init())
        return false;
    const size_t before = m_vObjects.size();
    m_vObjects.push_back(pz::shared_ptr<IGraphicObject>(globe));
    // A list that could not grow does not hold the globe: answering success would hand out the id
    // of an object the scene does not have.
    if (m_vObjects.size() == before)
        return false;
    id = globe->GetObjectId();
    m_InitializedViews.clear();
    return true;
}

void CSceneNew::InsertSceneElement(pz::shared_ptr<IGraphicObject>& object)
{
    // Every look-up reads the listed objects: an empty pointer is never listed.
    if (!object)
        return;
    // When the list cannot grow it records the failure itself; the other steps run regardless.
    m_vObjects.push_back(object);
    if (m_vObjects.size() >= 2)
        object->SetFocusObject(m_vObjects[0].get());
    m_InitializedViews.clear();
}

void CSceneNew::RemoveEntry(size_t index)
{
    // Held until the focus pointers to it are gone, so that no one can reach it freed.
    const pz::shared_ptr<IGraphicObject> removed = m_vObjects[index];
    m_vObjects.erase(m_vObjects.begin() + index);
    ISceneNode* const node = removed.get();
    for (auto& camera : m_Cameras) {
        if (camera.second->GetFocusObject() == node)
            camera.second->ClearFocusObject();
    }
    // An object focused on the removed one (every object focuses the globe) would otherwise keep
    // a pointer to it after it is freed. Every remaining object is asked, not only those the list
    // focused on its first: a focus set from elsewhere must not dangle either, and knowing which
    // objects focus the removed one would need each node to count its followers.
    for (auto& object : m_vObjects) {
        if (object->GetFocusObject() == node)
            object->ClearFocusObject();
    }
    m_InitializedViews.clear();
}

int CSceneNew::RemoveObject(unsigned long id)
{
    for (size_t i = 0; i < m_vObjects.size(); ++i) {
        if ((unsigned long)m_vObjects[i]->GetObjectId() == id) {
            RemoveEntry(i);
            return 0;
        }
    }
    return -1;
}

void CSceneNew::RemoveSceneElement(pz::shared_ptr<IGraphicObject>& object)
{
    for (size_t i = 0; i < m_vObjects.size(); ++i) {
        if (m_vObjects[i].get() == object.get()) {
            RemoveEntry(i);
            return;
        }
    }
}

void CSceneNew::UpdateSceneElement(unsigned long id)
{
    for (auto& object : m_vObjects) {
        if ((unsigned long)object->GetObjectId() == id) {
            object->DelTextures(0, 0);
            m_InitializedViews.clear();
            return;
        }
    }
}

bool CSceneNew::IsObjectInScene(IGraphicObject* object)
{
    if (!object)
        return false;
    for (auto& entry : m_vObjects) {
        if (entry.get() == object)
            return true;
    }
    return false;
}

IGraphicObject* CSceneNew::GetSceneObject(int id)
{
    for (auto& object : m_vObjects) {
        if (object->GetObjectId() == long(id))
            return object.get();
    }
    return nullptr;
}

IGraphicObject* CSceneNew::GetSceneObjectAt(int index)
{
    if (index < 0 || size_t(index) >= m_vObjects.size())
        return nullptr;
    return m_vObjects[size_t(index)].get();
}

pz::shared_ptr<IGraphicObject> CSceneNew::GetSceneObjectWithId(unsigned long id)
{
    for (auto& object : m_vObjects) {
        if ((unsigned long)object->GetObjectId() == id)
            return object;
    }
    return pz::shared_ptr<IGraphicObject>();
}

// Through the virtual look-up, so that a subclass's is honoured; the object id arrives unsigned
// and is compared as the int it was.
bool CSceneNew::RemoveObjectElement(unsigned long elementId, unsigned int objectId, C3DCameraView* view)
{
    IGraphicObject* object = GetSceneObject(int(objectId));
    return object && object->RemoveLayer(elementId, view);
}

bool CSceneNew::MoveElementInsideObject(unsigned long elementId, unsigned long otherElementId, unsigned int objectId,
                                        C3DCameraView* view)
{
    IGraphicObject* object = GetSceneObject(int(objectId));
    return object && object->MoveLayer(elementId, otherElementId, view);
}
