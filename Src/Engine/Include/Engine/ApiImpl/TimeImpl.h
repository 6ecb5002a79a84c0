#pragma once
// The engine's time behind qor::ITime: one pz::Time. Only the operations the API declares so far
// are here; the calendar fields, texts and streams of the full value join with them.
#include <API/Time.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>

namespace qorImpl {

class CTime : public qor::ITime, public pzAlloc {
public:
    CTime() = default;
    explicit CTime(const pz::Time& time) : m_Time(time) {}
    CTime(const CTime& other) : qor::ITime(other), m_Time(other.m_Time) {}

    int Assign(const qor::ITime& other) override
    {
        m_Time = static_cast<const CTime&>(other).m_Time;
        return 0;
    }
    void Assign(const pz::Time& time) { m_Time = time; }
    bool IsValid() const override { return m_Time.GetTime() != 0; }
    void UniversalTime() override { m_Time.SetUniversalTime(); }
    void LocalTime() override { m_Time.SetLocalTime(); }
    int64_t AsInt() const override { return m_Time.GetLongTimeStamp(); }
    void FromInt(long milliseconds) override { m_Time.SetTime(static_cast<int64>(milliseconds) * 1000); }
    const pz::Time& GetTime() const { return m_Time; }

private:
    pz::Time m_Time;
};

} // namespace qorImpl
