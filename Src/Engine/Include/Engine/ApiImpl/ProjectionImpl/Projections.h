#pragma once
// The engine's projection values, one class per kind, with their mapping to the JSON of the
// online projection service and the three-word-address service: the request body written for a
// source (CreateJSONForPost) and the reader with which a target takes a reply (AssignMap,
// called through ProjectionHelper<T>::AssignProjection on the transfer thread).
#include <API/Projection.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/String.h>

#include <cfloat>
#include <climits>

namespace pz {
class BinMem;
class Variant;
} // namespace pz

namespace qorImpl {

// Empty markers: the largest finite double and the largest 32-bit integer.
constexpr double kProjectionNoValue = DBL_MAX;
constexpr int kProjectionNoInt = INT_MAX;
constexpr unsigned short kUTMNoZone = 65535;
constexpr unsigned short kGKNoZone = 0;

class TBNGProjection : public qor::IBNGProjection, public pzAlloc {
public:
    bool Equals(const qor::IProjection& other) const override;
    bool IsEmpty() const override;
    // The grid reference is kept.
    void Assign(const qor::IBNGProjection& other) override;
    double GetEasting() const override { return m_Easting; }
    void SetEasting(double easting) override { m_Easting = easting; }
    double GetNorthing() const override { return m_Northing; }
    void SetNorthing(double northing) override { m_Northing = northing; }
    void Set(double easting, double northing) override;
    void Set(const qor::IString& gridReference) override { m_GridReference.Assign(gridReference); }
    const qor::IString& GetGridReference() const override { return m_GridReference; }
    void AssignMap(const pz::Variant& reply);

private:
    double m_Easting = kProjectionNoValue;
    double m_Northing = kProjectionNoValue;
    CString m_GridReference;
};

class TLAMProjection : public qor::ILAMProjection, public pzAlloc {
public:
    TLAMProjection() = default;
    TLAMProjection(double x, double y) : m_X(x), m_Y(y) {}
    bool Equals(const qor::IProjection& other) const override;
    bool IsEmpty() const override;
    void Assign(const qor::ILAMProjection& other) override;
    double GetX() const override { return m_X; }
    void SetX(double x) override { m_X = x; }
    double GetY() const override { return m_Y; }
    void SetY(double y) override { m_Y = y; }
    void Set(double x, double y) override;
    void AssignMap(const pz::Variant& reply);

private:
    double m_X = kProjectionNoValue;
    double m_Y = kProjectionNoValue;
};

class TUTMProjection : public qor::IUTMProjection, public pzAlloc {
public:
    bool Equals(const qor::IProjection& other) const override;
    // Asks for a hemisphere other than 0 and 1, which no operation stores: a new value is not
    // empty.
    bool IsEmpty() const override;
    void Assign(const qor::IUTMProjection& other) override;
    double GetX() const override { return m_X; }
    void SetX(double x) override { m_X = x; }
    double GetY() const override { return m_Y; }
    void SetY(double y) override { m_Y = y; }
    unsigned short GetZone() const override { return m_Zone; }
    void SetZone(unsigned short zone) override { m_Zone = zone; }
    qor::EHemisphere GetHemisphere() const override { return m_Hemisphere; }
    void SetHemisphere(qor::EHemisphere hemisphere) override { m_Hemisphere = hemisphere; }
    void Set(double x, double y, unsigned short zone, qor::EHemisphere hemisphere) override;
    void AssignMap(const pz::Variant& reply);

private:
    double m_X = kProjectionNoValue;
    double m_Y = kProjectionNoValue;
    unsigned short m_Zone = kUTMNoZone;
    qor::EHemisphere m_Hemisphere = qor::EH_South;
};

class TMGRSProjection : public qor::IMGRSProjection, public pzAlloc {
public:
    bool Equals(const qor::IProjection& other) const override;
    // Never empty.
    bool IsEmpty() const override { return false; }
    void Assign(const qor::IMGRSProjection& other) override;
    int GetEasting() const override { return m_Easting; }
    void SetEasting(int easting) override { m_Easting = easting; }
    int GetNorthing() const override { return m_Northing; }
    void SetNorthing(int northing) override { m_Northing = northing; }
    const qor::IString& GetZone() const override { return m_Zone; }
    void SetZone(const qor::IString& zone) override { m_Zone.Assign(zone); }
    const qor::IString& GetSq100kIdentifier() const override { return m_Sq100k; }
    void SetSq100kIdentifier(const qor::IString& sq100k) override { m_Sq100k.Assign(sq100k); }
    void Set(int easting, int northing, const qor::IString& zone, const qor::IString& sq100k) override;
    void AssignMap(const pz::Variant& reply);

private:
    int m_Easting = kProjectionNoInt;
    int m_Northing = kProjectionNoInt;
    CString m_Zone;
    CString m_Sq100k;
};

class TGKProjection : public qor::IGKProjection, public pzAlloc {
public:
    // The zone is not compared.
    bool Equals(const qor::IProjection& other) const override;
    bool IsEmpty() const override;
    void Assign(const qor::IGKProjection& other) override;
    double GetEasting() const override { return m_Easting; }
    void SetEasting(double easting) override { m_Easting = easting; }
    double GetNorthing() const override { return m_Northing; }
    void SetNorthing(double northing) override { m_Northing = northing; }
    unsigned short GetZone() const override { return m_Zone; }
    void SetZone(unsigned short zone) override { m_Zone = zone; }
    void Set(double easting, double northing, unsigned short zone) override;
    void AssignMap(const pz::Variant& reply);

private:
    double m_Easting = kProjectionNoValue;
    double m_Northing = kProjectionNoValue;
    unsigned short m_Zone = kGKNoZone;
};

class TWGS84Projection : public qor::IWGS84Projection, public pzAlloc {
public:
    TWGS84Projection() = default;
    TWGS84Projection(const TWGS84Projection& other) : qor::IWGS84Projection(), m_Coordinates(other.m_Coordinates) {}
    // Empty unless the coordinates are valid.
    bool Equals(const qor::IProjection& other) const override;
    bool IsEmpty() const override { return !m_Coordinates.HasCoordinates(); }
    void Assign(const qor::IWGS84Projection& other) override { m_Coordinates.Assign(other.GetCoordinates()); }
    const qor::ICoordinates& GetCoordinates() const override { return m_Coordinates; }
    void SetCoordinates(const qor::ICoordinates& coordinates) override { m_Coordinates.Assign(coordinates); }
    // True for a reply of the projection service ("lat", "lon"); false for an "error" text
    // (nothing stored) and for the three-word service's "coordinates", which are stored.
    bool AssignMap(const pz::Variant& reply);

private:
    CCoordinates m_Coordinates;
};

class TWhatThreeWordsProjection : public qor::IW3WProjection, public pzAlloc {
public:
    // The token is not compared.
    bool Equals(const qor::IProjection& other) const override;
    bool IsEmpty() const override { return m_Words.GetLength() == 0; }
    // The token is kept.
    void Assign(const qor::IW3WProjection& other) override { m_Words.Assign(other.GetWords()); }
    const qor::IString& GetWords() const override { return m_Words; }
    void SetWords(const qor::IString& words) override { m_Words.Assign(words); }
    void SetToken(const qor::IString& token) override { m_Token.Assign(token); }
    const qor::IString& GetToken() const override { return m_Token; }
    // Takes "words" when it is not empty; the token is never touched.
    void AssignMap(const pz::Variant& reply);

private:
    CString m_Words;
    CString m_Token;
};

// A request's target of class T with one reference on it, released with the helper.
template <class T> class ProjectionHelper {
public:
    explicit ProjectionHelper(T& target) : m_pTarget(&target) { m_pTarget->AddRef(); }
    ProjectionHelper(const ProjectionHelper& other) : m_pTarget(other.m_pTarget) { m_pTarget->AddRef(); }
    ProjectionHelper& operator=(const ProjectionHelper&) = delete;
    ~ProjectionHelper() { m_pTarget->Release(); }
    // Reads the reply from its position into the target: -4 for an empty reply (the target
    // unchanged), else 0.
    int AssignProjection(pz::BinMem& reply);

private:
    T* m_pTarget;
};

// The kind's text in a request body; empty for the three-word address and unknown kinds.
pz::StringA convertTypeToString(qor::EProjectionType type);
// Writes the body asking to convert source to target into out (indented JSON object).
void CreateJSONForPost(const qor::IProjection& source, qor::EProjectionType target, pz::BinMem& out);

} // namespace qorImpl
