#pragma once
// Travel time (seconds) and distance (metres) of a piece of route, each kept in three parts so
// that restricted-access stretches at the route's beginning and end stay apart from the rest.
#include <API/TimeDistance.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Types.h>

class IRDTimeDistance : public pzAlloc {
public:
    // What a read-out sums.
    enum ETDType : uint32 {
        ETDTAll = 0,          // all three parts
        ETDTUnrestricted = 1, // the unrestricted part
        ETDTRestricted = 2,   // restricted-begin plus restricted-end
    };

    // A new CRDTimeDistance in one allocation with its share; empty when the heap is exhausted.
    static pz::shared_ptr<IRDTimeDistance> Produce(bool split);
    static pz::shared_ptr<IRDTimeDistance> Produce(const IRDTimeDistance& other);

    virtual ~IRDTimeDistance() = default;
    // The value has been set.
    virtual bool IsValid() const = 0;
    // Each number becomes other's times ratio, rounded half away from zero and held to 0 ...
    // 2^32 - 1; valid afterwards.
    virtual void Assign(const IRDTimeDistance& other, double ratio) = 0;
    // Only the unrestricted part, the rest 0; valid afterwards.
    virtual void Assign(uint32 timeS, uint32 distanceM) = 0;
    virtual IRDTimeDistance& operator=(const IRDTimeDistance& other) = 0;
    virtual void Get(qor::TimeDistance& out) const = 0;
    // 0 (with an assertion) for a type outside ETDType.
    virtual uint32 GetTimeS(ETDType type) const = 0;
    virtual uint32 GetDistanceM(ETDType type) const = 0;
    // The share of the restricted distance at the route's end; -1.0 when there is none to share
    // or the split is not meaningful.
    virtual double GetRestrictedBeginEndRatio() const = 0;
    // All numbers 0, not valid; the split flag stays.
    virtual void Reset() = 0;
    // Part by part; valid when either side was.
    virtual IRDTimeDistance& operator+=(const IRDTimeDistance& other) = 0;
    // first metres and second seconds onto the unrestricted part; the flags stay.
    virtual IRDTimeDistance& operator+=(pz::pair<int, int> distanceTime) = 0;
    virtual IRDTimeDistance& operator-=(const IRDTimeDistance& other) = 0;

    // The read-outs by number, for callers that count parts: 0 is the whole.
    uint32 GetTimeS(uint32 type) const { return GetTimeS(ETDType(type)); }
    uint32 GetDistanceM(uint32 type) const { return GetDistanceM(ETDType(type)); }

protected:
    IRDTimeDistance() = default;
    IRDTimeDistance(const IRDTimeDistance&) = default;
};

class CRDTimeDistance : public IRDTimeDistance {
public:
    // The stored (time, distance) pairs.
    enum ETDSTypeSet : uint32 {
        ETDSUnrestricted = 0,
        ETDSRestrictedBegin = 1,
        ETDSRestrictedEnd = 2,
    };

    // split: the begin/end split of the restricted parts means something. Not valid, all 0.
    explicit CRDTimeDistance(bool split = true) : m_bSplit(split) {}
    // Valid, with other's numbers and split flag.
    CRDTimeDistance(const IRDTimeDistance& other);
    CRDTimeDistance(const CRDTimeDistance& other) : CRDTimeDistance(static_cast<const IRDTimeDistance&>(other)) {}
    CRDTimeDistance& operator=(const CRDTimeDistance& other);
    IRDTimeDistance& operator=(const IRDTimeDistance& other) override;

    bool IsValid() const override { return m_bValid; }
    void Assign(const IRDTimeDistance& other, double ratio) override;
    void Assign(uint32 timeS, uint32 distanceM) override;
    void Get(qor::TimeDistance& out) const override;
    using IRDTimeDistance::GetDistanceM;
    using IRDTimeDistance::GetTimeS;
    uint32 GetTimeS(ETDType type) const override;
    uint32 GetDistanceM(ETDType type) const override;
    double GetRestrictedBeginEndRatio() const override;
    void Reset() override;
    IRDTimeDistance& operator+=(const IRDTimeDistance& other) override;
    IRDTimeDistance& operator+=(pz::pair<int, int> distanceTime) override;
    IRDTimeDistance& operator-=(const IRDTimeDistance& other) override;
    CRDTimeDistance& operator+=(const CRDTimeDistance& other);
    CRDTimeDistance& operator-=(const CRDTimeDistance& other);

    // The stored number of one pair; 0 for any other value.
    uint32 GetTimeS(ETDSTypeSet set) const;
    uint32 GetDistanceM(ETDSTypeSet set) const;
    // Stores one pair's number and makes the value valid; any other value stores nothing,
    // makes it invalid and asserts.
    void SetTimeS(uint32 timeS, ETDSTypeSet set);
    void SetDistanceM(uint32 distanceM, ETDSTypeSet set);

    uint32 m_nUnrestrictedTimeS = 0;
    uint32 m_nUnrestrictedDistanceM = 0;
    uint32 m_nRestrictedBeginTimeS = 0;
    uint32 m_nRestrictedBeginDistanceM = 0;
    uint32 m_nRestrictedEndTimeS = 0;
    uint32 m_nRestrictedEndDistanceM = 0;
    bool m_bSplit;
    bool m_bValid = false;

private:
    void CopyFrom(const CRDTimeDistance& other);
    uint32* TimeOf(uint32 set);
    uint32* DistanceOf(uint32 set);
};
