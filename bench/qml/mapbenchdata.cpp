#include "mapbenchdata.h"

#include "support/QmlSdkDataTree.h"
#include "support/WorldMapDBTestSupport.h"
#include <Renderer/FontRenderer.h>

#include <memory>

namespace qorbench {

bool UseMapBenchData()
{
    qortest::UseSdkDataTreeForQml();
    // Kept until exit: the SDK reads maps through it while it runs.
    static std::unique_ptr<qortest::ScopedMapListStorage> storage(new qortest::ScopedMapListStorage());
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    return true;
}

} // namespace qorbench
