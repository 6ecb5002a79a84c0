// Stands for the scene objects made through the API (their built-in shaders, meshes and textures)
// until they land here: no shader program is registered yet.
#include <Sphere/MainController.h>

void MainController::AddDefaultShaders() {}
