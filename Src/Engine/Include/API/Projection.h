#pragma once
// Projected coordinates of the projection service: one value kind per coordinate system, each
// answering its type; the SDK makes them, the application fills a source and hands source and
// target to the service.
#include <API/Shared.h>

namespace qor {

class ICoordinates;
class IString;

enum EProjectionType : int {
    EPR_BNG = 0,
    EPR_LAM = 1,
    EPR_UTM = 2,
    EPR_MGRS = 3,
    EPR_GK = 4,
    EPR_WGS84 = 5,
    EPR_W3W = 6,
    // No value of its own; refused as a conversion's target.
    EPR_Undefined = 7,
};

enum EHemisphere : int {
    EH_South = 0,
    EH_North = 1,
};

class IProjection : public IShared {
public:
    virtual EProjectionType Type() const = 0;
    // False across kinds; the fields each kind compares are its own.
    virtual bool Equals(const IProjection& other) const = 0;
    virtual bool IsEmpty() const = 0;
};

// Each kind of projection answers its own type.
template <EProjectionType Kind> class TypedProjection : public IProjection {
public:
    EProjectionType Type() const override { return Kind; }
};

// British National Grid: easting and northing, or a grid reference.
class IBNGProjection : public TypedProjection<EPR_BNG> {
public:
    virtual void Assign(const IBNGProjection& other) = 0;
    virtual double GetEasting() const = 0;
    virtual void SetEasting(double easting) = 0;
    virtual double GetNorthing() const = 0;
    virtual void SetNorthing(double northing) = 0;
    // Easting and northing alone.
    virtual void Set(double easting, double northing) = 0;
    // The grid reference alone.
    virtual void Set(const IString& gridReference) = 0;
    virtual const IString& GetGridReference() const = 0;
};

class ILAMProjection : public TypedProjection<EPR_LAM> {
public:
    virtual void Assign(const ILAMProjection& other) = 0;
    virtual double GetX() const = 0;
    virtual void SetX(double x) = 0;
    virtual double GetY() const = 0;
    virtual void SetY(double y) = 0;
    virtual void Set(double x, double y) = 0;
};

class IUTMProjection : public TypedProjection<EPR_UTM> {
public:
    virtual void Assign(const IUTMProjection& other) = 0;
    virtual double GetX() const = 0;
    virtual void SetX(double x) = 0;
    virtual double GetY() const = 0;
    virtual void SetY(double y) = 0;
    virtual unsigned short GetZone() const = 0;
    virtual void SetZone(unsigned short zone) = 0;
    virtual EHemisphere GetHemisphere() const = 0;
    virtual void SetHemisphere(EHemisphere hemisphere) = 0;
    virtual void Set(double x, double y, unsigned short zone, EHemisphere hemisphere) = 0;
};

class IMGRSProjection : public TypedProjection<EPR_MGRS> {
public:
    virtual void Assign(const IMGRSProjection& other) = 0;
    virtual int GetEasting() const = 0;
    virtual void SetEasting(int easting) = 0;
    virtual int GetNorthing() const = 0;
    virtual void SetNorthing(int northing) = 0;
    virtual const IString& GetZone() const = 0;
    virtual void SetZone(const IString& zone) = 0;
    virtual const IString& GetSq100kIdentifier() const = 0;
    virtual void SetSq100kIdentifier(const IString& sq100k) = 0;
    virtual void Set(int easting, int northing, const IString& zone, const IString& sq100k) = 0;
};

// Gauss-Krueger.
class IGKProjection : public TypedProjection<EPR_GK> {
public:
    virtual void Assign(const IGKProjection& other) = 0;
    virtual double GetEasting() const = 0;
    virtual void SetEasting(double easting) = 0;
    virtual double GetNorthing() const = 0;
    virtual void SetNorthing(double northing) = 0;
    virtual unsigned short GetZone() const = 0;
    virtual void SetZone(unsigned short zone) = 0;
    virtual void Set(double easting, double northing, unsigned short zone) = 0;
};

class IWGS84Projection : public TypedProjection<EPR_WGS84> {
public:
    virtual void Assign(const IWGS84Projection& other) = 0;
    virtual const ICoordinates& GetCoordinates() const = 0;
    // Copies the value.
    virtual void SetCoordinates(const ICoordinates& coordinates) = 0;
};

// A three-word address with the access key of its service, which the application supplies.
class IW3WProjection : public TypedProjection<EPR_W3W> {
public:
    virtual void Assign(const IW3WProjection& other) = 0;
    virtual const IString& GetWords() const = 0;
    virtual void SetWords(const IString& words) = 0;
    virtual void SetToken(const IString& token) = 0;
    virtual const IString& GetToken() const = 0;
};

} // namespace qor
