#pragma once
// Scene objects for the scene's frame-step tests: each writes every step it is called for, with its
// name, into a log the test chooses (a renderer's own log puts them beside its matrix calls), and
// may answer its Update as told, be drawn late and run a probe inside its steps. A view listener
// that writes the notices it hears, and a frame-time source of a fixed value.
#include <Sphere/FrameTimeInfo.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/UpdateNotifier.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qortest {

class StepObject : public IGraphicObject {
public:
    StepObject(long id, std::vector<std::string>* log, const std::string& name)
        : IGraphicObject(id), m_log(log), m_name(name)
    {
    }

    bool Update(C3DCameraView*, Camera*, NCLabeller*) override { return Step("Update"), updateAnswer; }
    void UpdateLabels(C3DCameraView*, Camera*, NCLabeller*) override { Step("UpdateLabels"); }
    void InitGraphics(renderer::IRenderer*, renderer::IFontRenderer*, C3DCameraView*) override
    {
        Step("InitGraphics");
    }
    void InitStyle(C3DCameraView*, IStyleContainer*) override { Step("InitStyle"); }
    // The answers below are the opposite of what the scene answers, so that a scene passing an
    // object's answer on shows.
    bool UploadDataToGPU(C3DCameraView*, Camera*) override { return Step("UploadDataToGPU"), false; }
    bool Render(renderer::IRenderer*, C3DCameraView*, Camera*) override { return Step("Render"), false; }
    bool RenderLateSubObjects(renderer::IRenderer*, C3DCameraView*, Camera*) override
    {
        return Step("RenderLateSubObjects"), true;
    }
    bool EraseOldVisibleObjects(C3DCameraView*, Camera*) override { return Step("EraseOldVisibleObjects"), false; }
    void NotifyCameraViewErased(C3DCameraView*) override { Step("NotifyCameraViewErased"); }

    bool updateAnswer = true;
    // Run inside every step, after the step is written down.
    std::function<void(const char* step)> probe;

private:
    void Step(const char* step)
    {
        if (m_log)
            m_log->push_back(m_name + "." + step);
        if (probe)
            probe(step);
    }

    std::vector<std::string>* m_log;
    std::string m_name;
};

// Writes each notice as "name:type,value,detail" or, by object, "name:object#id,type,value".
struct NoticeListener : UpdateListener {
    NoticeListener(std::vector<std::string>& log, const char* name, bool hearsObjects = true)
        : log(log), name(name), hearsObjects(hearsObjects)
    {
    }
    void StateChanged(Type type, unsigned long value, long detail) override
    {
        log.push_back(std::string(name) + ":" + std::to_string(type) + "," + std::to_string(value) + "," +
                      std::to_string(detail));
        details.push_back(detail);
    }
    int StateChangedByObject(IGraphicObject* object, Type type, int value) override
    {
        if (!hearsObjects)
            return UpdateListener::StateChangedByObject(object, type, value);
        log.push_back(std::string(name) + ":object#" + std::to_string(object ? object->GetObjectId() : -1) + "," +
                      std::to_string(type) + "," + std::to_string(value));
        return 7;
    }
    std::vector<std::string>& log;
    const char* name;
    bool hearsObjects;
    std::vector<long> details;
};

struct FixedFrameTime : FrameTimeInfo {
    explicit FixedFrameTime(double seconds) : seconds(seconds) {}
    double GetLastFrameTime() override { return seconds; }
    double seconds;
};

} // namespace qortest
