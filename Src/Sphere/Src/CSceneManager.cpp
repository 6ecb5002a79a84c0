// The scene manager: makes the scenes and holds each until it goes.
#include <Sphere/CSceneManager.h>

pz::shared_ptr<CSceneNew> CSceneManager::CreateScene(int id)
{
    pz::shared_ptr<CSceneNew> scene = pz::make_shared<CSceneNew>(long(id));
    // A list that cannot grow records the failure itself; the scene is answered all the same.
    if (scene)
        m_vScenes.push_back(scene);
    return scene;
}

bool CSceneManager::Holds(const CSceneNew* scene) const
{
    for (const pz::shared_ptr<CSceneNew>& held : m_vScenes)
        if (scene && held.get() == scene)
            return true;
    return false;
}

void CSceneManager::Forget(const CSceneNew* scene)
{
    for (auto it = m_vScenes.begin(); it != m_vScenes.end(); ++it)
        if (scene && it->get() == scene) {
            m_vScenes.erase(it);
            return;
        }
}
