#pragma once
// Projected coordinates of the projection service; each kind answers its type.
#include <API/Shared.h>

namespace qor {

enum EProjectionType : int {
    EPR_BNG = 0,
    EPR_LAM = 1,
    EPR_UTM = 2,
    EPR_MGRS = 3,
    EPR_GK = 4,
    EPR_WGS84 = 5,
    EPR_W3W = 6,
};

class IProjection : public IShared {
public:
    virtual EProjectionType Type() const = 0;
};

// Each kind of projection answers its own type.
template <EProjectionType Kind> class TypedProjection : public IProjection {
public:
    EProjectionType Type() const override { return Kind; }
};

class IBNGProjection : public TypedProjection<EPR_BNG> {};
class ILAMProjection : public TypedProjection<EPR_LAM> {};
class IUTMProjection : public TypedProjection<EPR_UTM> {};
class IMGRSProjection : public TypedProjection<EPR_MGRS> {};
class IGKProjection : public TypedProjection<EPR_GK> {};
class IWGS84Projection : public TypedProjection<EPR_WGS84> {};
class IW3WProjection : public TypedProjection<EPR_W3W> {};

} // namespace qor
