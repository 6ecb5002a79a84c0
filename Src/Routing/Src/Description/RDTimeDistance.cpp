// Time and distance in three parts: unrestricted, restricted at the route's beginning, restricted
// at its end. Sums are unsigned 32-bit and wrap.
#include <Routing/Description/RDTimeDistance.h>

#include <Platform/Utils/System.h>

#include <cmath>

namespace {

// Rounded half away from zero in a wide type, then held to the field's range: a narrower
// intermediate is undefined for values of 2^31 and above.
uint32 Scaled(uint32 value, double ratio)
{
    // The half is added with the sign of the value and the fraction then cut off: 5 at ratio 0.5
    // gives 2.5, then 3.0, and returns 3.
    const double scaled = double(value) * ratio;
    const double v = std::trunc(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    // Written as a negated test because every comparison with NaN is false; v <= 0 would let NaN
    // through to the conversion below.
    if (!(v > 0))
        return 0; // negative, zero or NaN
    // The limit is tested before the conversion, and a double holds 4294967295 exactly, so what
    // remains fits int64 and uint32 without loss.
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32(int64(v));
}

// Every implementation of the interface is this class: the other side is read directly.
const CRDTimeDistance& Of(const IRDTimeDistance& other) { return static_cast<const CRDTimeDistance&>(other); }

} // namespace

pz::shared_ptr<IRDTimeDistance> IRDTimeDistance::Produce(bool split) { return pz::make_shared<CRDTimeDistance>(split); }

pz::shared_ptr<IRDTimeDistance> IRDTimeDistance::Produce(const IRDTimeDistance& other)
{
    // The argument has the interface type, so this picks the constructor that takes an
    // IRDTimeDistance, which casts it and copies all parts.
    return pz::make_shared<CRDTimeDistance>(other);
}

CRDTimeDistance::CRDTimeDistance(const IRDTimeDistance& other) : IRDTimeDistance(), m_bSplit(true)
{
    // The source's split flag replaces the true set in the initialiser list.
    CopyFrom(Of(other));
}

CRDTimeDistance& CRDTimeDistance::operator=(const CRDTimeDistance& other)
{
    CopyFrom(other);
    return *this;
}

IRDTimeDistance& CRDTimeDistance::operator=(const IRDTimeDistance& other)
{
    CopyFrom(Of(other));
    return *this;
}

// What Assign(other, 1.0) gives, number for number, without a round trip through floating point.
void CRDTimeDistance::CopyFrom(const CRDTimeDistance& o)
{
    m_nUnrestrictedTimeS = o.m_nUnrestrictedTimeS;
    m_nUnrestrictedDistanceM = o.m_nUnrestrictedDistanceM;
    m_nRestrictedBeginTimeS = o.m_nRestrictedBeginTimeS;
    m_nRestrictedBeginDistanceM = o.m_nRestrictedBeginDistanceM;
    m_nRestrictedEndTimeS = o.m_nRestrictedEndTimeS;
    m_nRestrictedEndDistanceM = o.m_nRestrictedEndDistanceM;
    m_bSplit = o.m_bSplit;
    m_bValid = true;
}

// Each part is rounded on its own, so the scaled total can differ from the total scaled at once:
// parts 3, 3 and 3 at ratio 0.5 become 2 + 2 + 2 = 6, while 9 at 0.5 would round to 5.
void CRDTimeDistance::Assign(const IRDTimeDistance& other, double ratio)
{
    const CRDTimeDistance& o = Of(other);
    m_nUnrestrictedTimeS = Scaled(o.m_nUnrestrictedTimeS, ratio);
    m_nUnrestrictedDistanceM = Scaled(o.m_nUnrestrictedDistanceM, ratio);
    m_nRestrictedBeginTimeS = Scaled(o.m_nRestrictedBeginTimeS, ratio);
    m_nRestrictedBeginDistanceM = Scaled(o.m_nRestrictedBeginDistanceM, ratio);
    m_nRestrictedEndTimeS = Scaled(o.m_nRestrictedEndTimeS, ratio);
    m_nRestrictedEndDistanceM = Scaled(o.m_nRestrictedEndDistanceM, ratio);
    m_bSplit = o.m_bSplit;
    m_bValid = true;
}

void CRDTimeDistance::Assign(uint32 timeS, uint32 distanceM)
{
    // Reset comes first because only the unrestricted part is given here; older restricted values
    // would otherwise stay in the totals. It also clears m_bValid, so the flag is set after it.
    Reset();
    m_nUnrestrictedTimeS = timeS;
    m_nUnrestrictedDistanceM = distanceM;
    m_bValid = true;
}

// The two restricted parts leave as one sum, together with the ratio that tells how the restricted
// distance divides between beginning and end.
void CRDTimeDistance::Get(qor::TimeDistance& out) const
{
    out.unrestrictedTime = GetTimeS(ETDTUnrestricted);
    out.restrictedTime = GetTimeS(ETDTRestricted);
    out.unrestrictedDistance = GetDistanceM(ETDTUnrestricted);
    out.restrictedDistance = GetDistanceM(ETDTRestricted);
    out.restrictedBeginEndRatio = GetRestrictedBeginEndRatio();
}

// ETDTAll and ETDTRestricted are sums made on each call; no total is stored that could fall out of
// step with the parts. A value outside the enumeration asserts and yields 0.
uint32 CRDTimeDistance::GetTimeS(ETDType type) const
{
    switch (type) {
    case ETDTAll:
        return m_nUnrestrictedTimeS + m_nRestrictedBeginTimeS + m_nRestrictedEndTimeS;
    case ETDTUnrestricted:
        return m_nUnrestrictedTimeS;
    case ETDTRestricted:
        return m_nRestrictedBeginTimeS + m_nRestrictedEndTimeS;
    }
    PZ_ASSERT(false);
    return 0;
}

uint32 CRDTimeDistance::GetDistanceM(ETDType type) const
{
    switch (type) {
    case ETDTAll:
        return m_nUnrestrictedDistanceM + m_nRestrictedBeginDistanceM + m_nRestrictedEndDistanceM;
    case ETDTUnrestricted:
        return m_nUnrestrictedDistanceM;
    case ETDTRestricted:
        return m_nRestrictedBeginDistanceM + m_nRestrictedEndDistanceM;
    }
    PZ_ASSERT(false);
    return 0;
}

double CRDTimeDistance::GetRestrictedBeginEndRatio() const
{
    const uint32 begin = m_nRestrictedBeginDistanceM, end = m_nRestrictedEndDistanceM;
    if (!m_bSplit)
        return -1.0;
    if (begin != 0 && end != 0)
        return double(end) / double(uint32(begin + end));
    if (begin != 0)
        return 0.0;
    return end != 0 ? 1.0 : -1.0;
}

// Clears the six numbers and the valid flag; m_bSplit keeps its value, so an object made for split
// use remains so.
void CRDTimeDistance::Reset()
{
    m_nUnrestrictedTimeS = m_nUnrestrictedDistanceM = 0;
    m_nRestrictedBeginTimeS = m_nRestrictedBeginDistanceM = 0;
    m_nRestrictedEndTimeS = m_nRestrictedEndDistanceM = 0;
    m_bValid = false;
}

// Of returns the concrete type, so the call resolves to the overload that does the arithmetic and
// not back to this one.
IRDTimeDistance& CRDTimeDistance::operator+=(const IRDTimeDistance& other) { return *this += Of(other); }

IRDTimeDistance& CRDTimeDistance::operator-=(const IRDTimeDistance& other) { return *this -= Of(other); }

// Part is added to part, so the division into begin and end survives the sum. The result counts as
// valid as soon as either side was, and the split flag of the left side stays.
CRDTimeDistance& CRDTimeDistance::operator+=(const CRDTimeDistance& other)
{
    m_nUnrestrictedTimeS += other.m_nUnrestrictedTimeS;
    m_nUnrestrictedDistanceM += other.m_nUnrestrictedDistanceM;
    m_nRestrictedBeginTimeS += other.m_nRestrictedBeginTimeS;
    m_nRestrictedBeginDistanceM += other.m_nRestrictedBeginDistanceM;
    m_nRestrictedEndTimeS += other.m_nRestrictedEndTimeS;
    m_nRestrictedEndDistanceM += other.m_nRestrictedEndDistanceM;
    m_bValid = m_bValid || other.m_bValid;
    return *this;
}

// Each part should be at least as large as the one taken from it: 5 - 8 wraps to 4294967293.
// Adding the same object again restores the numbers, since both steps work modulo 2^32.
CRDTimeDistance& CRDTimeDistance::operator-=(const CRDTimeDistance& other)
{
    m_nUnrestrictedTimeS -= other.m_nUnrestrictedTimeS;
    m_nUnrestrictedDistanceM -= other.m_nUnrestrictedDistanceM;
    m_nRestrictedBeginTimeS -= other.m_nRestrictedBeginTimeS;
    m_nRestrictedBeginDistanceM -= other.m_nRestrictedBeginDistanceM;
    m_nRestrictedEndTimeS -= other.m_nRestrictedEndTimeS;
    m_nRestrictedEndDistanceM -= other.m_nRestrictedEndDistanceM;
    m_bValid = m_bValid || other.m_bValid;
    return *this;
}

// The pair holds distance first and time second, the reverse of Assign(timeS, distanceM). Only the
// unrestricted part changes. A negative number works as a subtraction through the wrap: adding
// uint32(-5) to 20 gives 15.
IRDTimeDistance& CRDTimeDistance::operator+=(pz::pair<int, int> distanceTime)
{
    m_nUnrestrictedDistanceM += uint32(distanceTime.first);
    m_nUnrestrictedTimeS += uint32(distanceTime.second);
    return *this;
}

// The one mapping from a set value to its time field, shared by getter and setter so that they
// cannot disagree. Anything but the three single parts gives null, which callers must test.
uint32* CRDTimeDistance::TimeOf(uint32 set)
{
    switch (set) {
    case ETDSUnrestricted:
        return &m_nUnrestrictedTimeS;
    case ETDSRestrictedBegin:
        return &m_nRestrictedBeginTimeS;
    case ETDSRestrictedEnd:
        return &m_nRestrictedEndTimeS;
    }
    return nullptr;
}

uint32* CRDTimeDistance::DistanceOf(uint32 set)
{
    switch (set) {
    case ETDSUnrestricted:
        return &m_nUnrestrictedDistanceM;
    case ETDSRestrictedBegin:
        return &m_nRestrictedBeginDistanceM;
    case ETDSRestrictedEnd:
        return &m_nRestrictedEndDistanceM;
    }
    return nullptr;
}

uint32 CRDTimeDistance::GetTimeS(ETDSTypeSet set) const
{
    // The cast only lets the const getter share TimeOf; the field is read through the pointer and
    // never written.
    const uint32* p = const_cast<CRDTimeDistance*>(this)->TimeOf(set);
    return p ? *p : 0;
}

uint32 CRDTimeDistance::GetDistanceM(ETDSTypeSet set) const
{
    const uint32* p = const_cast<CRDTimeDistance*>(this)->DistanceOf(set);
    return p ? *p : 0;
}

// Changes a single part and leaves the other two. For an unknown set no number changes, but the
// object ends up marked invalid and the assertion fires.
void CRDTimeDistance::SetTimeS(uint32 timeS, ETDSTypeSet set)
{
    m_bValid = true;
    if (uint32* p = TimeOf(set)) {
        *p = timeS;
        return;
    }
    m_bValid = false;
    PZ_ASSERT(false);
}

// Same course as SetTimeS, by way of DistanceOf. Time and distance share one valid flag, so
// setting either marks the whole object valid.
void CRDTimeDistance::SetDistanceM(uint32 distanceM, ETDSTypeSet set)
{
    m_bValid = true;
    if (uint32* p = DistanceOf(set)) {
        *p = distanceM;
        return;
    }
    m_bValid = false;
    PZ_ASSERT(false);
}
