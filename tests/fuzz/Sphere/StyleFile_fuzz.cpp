// Style files from outside bytes: a valid content header (the built-in style's identifier, the
// input's size), then the input after its first byte, loaded by a scene view of a real scene
// through one of its cameras under the full style schema (byte 0, bit 0: with the identifier
// asked for). Every run ends; a load that succeeds has a root and hands it on once (the sources
// and the scene's style for the view), a failed one keeps the view's holder and hands nothing
// on; what the decoder made is released with the view and the scene (the leak check).
#include "support/FuzzPlatform.h"
#include <Platform/IO/ContentHeader.h>
#include <Platform/IO/MemStream.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>
#include <support/SceneViewOver.h>

#include <cstdint>
#include <string>

namespace {

int g_nHandedOn = 0;
const IStyleContainer* g_pHandedRoot = nullptr;

void CountSources(IStyleContainer*) { ++g_nHandedOn; }

// The scene as the view hands it the style; its objects' fan-out is the scene's own.
class CountingScene : public CSceneNew {
public:
    CountingScene() : CSceneNew(0) {}
    void InitStyle(C3DCameraView* view, IStyleContainer* root) override
    {
        qorfuzz::Check(root != nullptr && view != nullptr);
        g_pHandedRoot = root;
        ++g_nHandedOn;
        CSceneNew::InitStyle(view, root);
    }
};

using CountingView = qortest::SceneViewOver<CountingScene>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MainController::SetSourcesFromStyleProc(CountSources);
    std::string file(64, '\0');
    {
        pz::BinMem header(reinterpret_cast<unsigned char*>(&file[0]), 64, false);
        pz::Products::TContentHeader h;
        h.contentType = 6;
        h.itemId = 275;
        h.contentSize = static_cast<int64>(64 + size - 1);
        qorfuzz::Check(pz::Products::SaveContentHeader(header, h));
    }
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool askId = data[0] & 1;
    g_nHandedOn = 0;
    g_pHandedRoot = nullptr;
    {
        CountingView view;
        // An empty holder before the load, which a failed one must leave in place.
        view.ReadProto(nullptr, nullptr);
        const pz::shared_ptr<CStyleContainer> before = view.GetCStyleContainer();
        unsigned long id = 0;
        const int result = view.SetStyleFromProtoBuffer(reinterpret_cast<const unsigned char*>(file.data()),
                                                        static_cast<int>(file.size()), askId ? &id : nullptr);
        qorfuzz::Check(result == 0 || result == -1);
        qorfuzz::Check(!askId || id == 0x600000113ul);
        IStyleContainer* holder = view.GetStyleContainer();
        qorfuzz::Check(holder != nullptr);
        if (result == 0)
            qorfuzz::Check(g_nHandedOn == 2 && g_pHandedRoot && g_pHandedRoot == holder->GetStyleAtId(0) &&
                           holder->GetStyleContainers().size() == 1 && holder != before.get());
        else
            qorfuzz::Check(g_nHandedOn == 0 && holder == before.get() && holder->GetStyleContainers().empty());
    }
    MainController::SetSourcesFromStyleProc(nullptr);
    return 0;
}
