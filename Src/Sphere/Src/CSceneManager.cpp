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
