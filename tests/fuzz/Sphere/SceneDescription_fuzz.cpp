// Scene descriptions from outside bytes: the input as the description's JSON, converted under the
// scene resource writer's schema (written once into the scratch folder, found through the file
// lookup) and built into scenes, objects and cameras by a controller without callbacks; then the
// input as a description file read by Init with the four callbacks (scenes made under their ids,
// screens and views taken). Every run ends; a refused conversion builds nothing and Init answers
// -5 for it; what was built goes with the controller (the leak check), and a build exports again.
#include "support/FuzzPlatform.h"
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Sphere/MainController.h>
#include <Sphere/StyleContainer.h>

#include <SceneResourceWriter/SceneResourceWriter.h>

#include <cstdint>
#include <string>

namespace {

void UseScratchSchema()
{
    static bool done = [] {
        const std::string root = qorfuzz::ScratchPath("sceneres");
        qorfuzz::Check(sceneresourcewriter::WriteSchemaFile(root));
        const std::u16string wide = qorfuzz::ToU16(root);
        return pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(wide.c_str(), false, wide.c_str(), true);
    }();
    qorfuzz::Check(done);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes at most one window of the file.
    if (size > 102400)
        return 0;
    UseScratchSchema();
    std::string json(reinterpret_cast<const char*>(data), size);
    MainController controller;
    qorfuzz::Check(controller.Init(MainController::TCallbacks(), nullptr) == 0);
    const bool converted = controller.InitSceneFromJson(reinterpret_cast<unsigned char*>(&json[0]),
                                                        static_cast<int>(json.size()), MainController::TCallbacks());
    if (!converted)
        qorfuzz::Check(controller.GetScenes().empty() && !controller.GetSceneDescription());
    const std::u16string out = qorfuzz::ToU16(qorfuzz::ScratchPath("state.save"));
    qorfuzz::Check(controller.SaveStateToJson(out.c_str()));

    const std::string file = qorfuzz::ScratchPath("SceneResource.json");
    qorfuzz::Check(qorfuzz::WriteFile(file, data, size));
    MainController hosted;
    qorfuzz::Check(hosted.Init(MainController::TCallbacks(), nullptr) == 0);
    MainController::TCallbacks callbacks;
    callbacks.scene = [&hosted](unsigned int id) { return hosted.CreateScene(id).second == 0; };
    callbacks.camera = [](unsigned int, unsigned int, pz::Vec3<double>, pz::Quat<float>) { return true; };
    callbacks.screen = [](unsigned int) { return true; };
    callbacks.view = [](MainController::TViewParams const&) { return true; };
    std::u16string path = qorfuzz::ToU16(file);
    const int result = hosted.Init(callbacks, &path[0]);
    qorfuzz::Check(result == 0 || result == -5);
    qorfuzz::Check(converted || result == -5);
    return 0;
}
