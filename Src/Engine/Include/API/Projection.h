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

class IBNGProjection : public IProjection {
public:
    EProjectionType Type() const override { return EPR_BNG; }
};
class ILAMProjection : public IProjection {
public:
    EProjectionType Type() const override { return EPR_LAM; }
};
class IUTMProjection : public IProjection {
public:
    EProjectionType Type() const override { return EPR_UTM; }
};
class IMGRSProjection : public IProjection {
public:
    EProjectionType Type() const override { return EPR_MGRS; }
};
class IGKProjection : public IProjection {
public:
    EProjectionType Type() const override { return EPR_GK; }
};
class IWGS84Projection : public IProjection {
public:
    EProjectionType Type() const override { return EPR_WGS84; }
};
class IW3WProjection : public IProjection {
public:
    EProjectionType Type() const override { return EPR_W3W; }
};

} // namespace qor
