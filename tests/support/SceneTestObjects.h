#pragma once
// Scene objects and a scene for the scene's tests: an object that writes its destruction, its
// texture drops and its layer calls into a shared log, a globe whose Init fails, and a scene that
// lets a test hand it a prepared globe and see its initialised views, made fresh for each test
// (of the test's own class when it opens more).
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <support/PlatformFixture.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

using SceneLog = std::vector<std::string>;

class LoggingObject : public IGraphicObject {
public:
    LoggingObject(long id, std::shared_ptr<SceneLog> log) : IGraphicObject(id), m_log(std::move(log)) {}
    ~LoggingObject() override { Write("~object " + std::to_string(m_nObjectId)); }

    void DelTextures(unsigned int id, int mode) override
    {
        Write("DelTextures(" + std::to_string(id) + "," + std::to_string(mode) + ")");
    }
    bool RemoveLayer(unsigned long id, C3DCameraView*) override
    {
        Write("RemoveLayer(" + std::to_string(id) + ")");
        return answer;
    }
    bool MoveLayer(unsigned long id, unsigned long before, C3DCameraView*) override
    {
        Write("MoveLayer(" + std::to_string(id) + "," + std::to_string(before) + ")");
        return answer;
    }
    // Runs the probe when a caller asks for the focus (a camera asks its new focus for its chain).
    ISceneNode* GetFocusObject() const override
    {
        if (probe)
            probe();
        return SceneNode::GetFocusObject();
    }

    bool answer = true;
    std::function<void()> probe;

private:
    void Write(const std::string& line) const
    {
        if (m_log)
            m_log->push_back(line);
    }
    std::shared_ptr<SceneLog> m_log;
};

class FailingSphere : public CSphere {
public:
    using CSphere::CSphere;
    bool Init() override { return false; }
};

class OpenScene : public CSceneNew {
public:
    OpenScene() : CSceneNew(0) {}
    using CSceneNew::AddPreparedSphere;
    pz::set<C3DCameraView*>& InitializedViews() { return m_InitializedViews; }
    long SphereId() const { return m_nSphereId; }
};

// A fresh scene of class S (an open scene or one derived from it) for each test, dropped before
// the platform stops.
template <class S> class SceneOfTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        scene.reset(new S());
    }
    void TearDown() override
    {
        scene.reset();
        PlatformTest::TearDown();
    }

    std::unique_ptr<S> scene;
};

using SceneTest = SceneOfTest<OpenScene>;

} // namespace qortest
