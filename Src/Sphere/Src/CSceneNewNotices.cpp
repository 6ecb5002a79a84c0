// The scene's change notices: each reaches the scene's listeners of its type at once, then the
// render-update callback. The scene keeps no flags; the views keep their own.
#include <Sphere/CSceneNew.h>

void CSceneNew::SetUpdateScene() { NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail); }

void CSceneNew::SetRedrawScene() { NotifyListeners(UpdateListener::eRedrawScene, 1, UpdateListener::kNoDetail); }

void CSceneNew::SetUpdateDataProvider()
{
    NotifyListeners(UpdateListener::eUpdateData, 1, UpdateListener::kNoDetail);
}

// The values pass through unchanged: a tile id and a data-set code the views decode.
void CSceneNew::SetUpdateDataSet(unsigned long dataSet, unsigned long detail)
{
    NotifyListeners(UpdateListener::eUpdateData, dataSet, long(detail));
}

void CSceneNew::NotifyObjectHasChanged(IGraphicObject* object)
{
    NotifyListenersByObject(object, UpdateListener::eRedrawScene, 1);
}
