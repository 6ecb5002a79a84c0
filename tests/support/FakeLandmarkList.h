#pragma once
// A landmark list of fake landmarks, each deleted by its last handle, for the tests of highlights:
// this build's SDK makes no landmarks of its own. Copies keep the extra info.
#include "support/FakeLandmark.h"
#include <Engine/ApiImpl/ListImpl.h>

namespace qortest {

class FakeLandmarkList : public qorImpl::CObjListImpl<qor::ILandmark, FakeLandmark, qor::Landmark> {
public:
    class Owned : public FakeLandmark {
    public:
        int getPointerManagement() const override { return 1; }
    };

    int AppendItem(const qor::ILandmark& item) override
    {
        FakeLandmark* copy = Add();
        copy->Assign(item);
        for (int i = 0; i < item.GetExtraInfo().GetCount(); ++i)
            copy->GetExtraInfo().ToStd().push_back(qor::String(item.GetExtraInfo().GetItem(i)->GetData()));
        return 0;
    }
    using CObjListImpl::AppendItem;
    // A new empty landmark at the end, the list's own.
    FakeLandmark* Add()
    {
        auto* landmark = new Owned();
        ToStd().push_back(qor::Landmark(landmark, qor::AdoptTag{}));
        return landmark;
    }
};

} // namespace qortest
