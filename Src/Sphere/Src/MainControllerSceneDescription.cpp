// Stands for the scene description reader (file, decoding, scenes, cameras, then screens and views
// through the owner's callbacks) until it lands here: no description is read, nothing refuses.
#include <Sphere/MainController.h>

int MainController::ApplySceneDescription(TCallbacks const& callbacks, char16_t* path)
{
    (void)callbacks;
    (void)path;
    return 0;
}
