#pragma once
// A fake SDK that makes the value records an instruction's lists copy: road information,
// signpost items and junction arms.
#include "support/FakeSdk.h"

#include <Engine/ApiImpl/NavigationInstructionImpl.h>

namespace qortest {

class InstructionRecordsSdk : public FakeSdk {
public:
    int Produce(qor::IRoadInfo*& out) override { return Adopt(out, new qorImpl::TRoadInfo()); }
    int Produce(qor::ISignpostItem*& out) override { return Adopt(out, new qorImpl::CSignpostItem()); }
    int Produce(qor::IAbstractGeometryItem*& out) override { return Adopt(out, new qorImpl::CAbstractGeometryItem()); }
    using FakeSdk::Produce;

private:
    template <class I, class C> static int Adopt(I*& out, C* made)
    {
        out = made;
        return made ? 0 : -14;
    }
};

} // namespace qortest
