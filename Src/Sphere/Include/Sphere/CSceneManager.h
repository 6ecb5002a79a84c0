#pragma once
// Makes the scenes and keeps each alive for its own whole life, in creation order; the main
// controller gives each its id and keeps its own map of them.
#include <Sphere/CSceneNew.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class CSceneManager {
public:
    CSceneManager() = default;
    ~CSceneManager() = default;

    void Init() { m_bInitialized = true; }
    bool IsInitialized() const { return m_bInitialized; }
    void Update() {}
    // A new empty scene (not initialised); empty when it cannot be made. Still answered when the
    // list cannot record it.
    pz::shared_ptr<CSceneNew> CreateScene(int id);
    // Whether the manager holds scene.
    bool Holds(const CSceneNew* scene) const;
    // Lets go of scene, for a scene its owner deletes; nothing when the manager does not hold it.
    void Forget(const CSceneNew* scene);
    const pz::vector<pz::shared_ptr<CSceneNew>>& GetScenes() const { return m_vScenes; }

private:
    pz::vector<pz::shared_ptr<CSceneNew>> m_vScenes;
    bool m_bInitialized = false;
};
