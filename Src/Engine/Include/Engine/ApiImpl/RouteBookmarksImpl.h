#pragma once
// Stand-in for the route bookmarks of the route API until they land here: no bookmarks database
// is here yet, so Init opens nothing (-45) unless an opener is set on the seam. Its owner
// replaces the bodies in this file.
#include <API/RouteBookmarks.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Platform/Alloc/MemMgr.h>

namespace qor {
class IString;
}

namespace qorImpl {

class CRoutesBookmarks : public qor::IRouteBookmarks, public pzAlloc {
public:
    void Release() override { delete this; }

    // Creates the folder when needed and opens the bookmarks database there: 0, or -6 when the
    // database cannot be opened.
    using TInitSeam =
        TProducerSeam<CRoutesBookmarks, int(CRoutesBookmarks& bookmarks, const qor::IString& folder,
                                            const qor::IString& name)>;
    int Init(const qor::IString& folder, const qor::IString& name)
    {
        if (const auto& open = TInitSeam::GetMaker())
            return open(*this, folder, name);
        return -45;
    }
};

} // namespace qorImpl
