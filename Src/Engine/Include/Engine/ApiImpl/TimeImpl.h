/*
 * Holds one time value and presents it as calendar fields, a number, text or a stream record. The
 * getters for calendar fields split the value anew on each call through Fields, and their setters
 * all go through SetField, so no split copy is kept that could go stale. Zero doubles as the unset
 * state: Reset stores it and IsValid tests for it.
 */
#pragma once
// The engine's time behind qor::ITime: one pz::Time, also written to streams as seven var-16
// calendar fields (year, month, day, hour, minute, second, millisecond; no day of week).
#include <API/Time.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/StreamSerializable.h>

namespace qorImpl {

class CTime : public qor::ITime, public pz::IStreamSerializable, public pzAlloc {
public:
    CTime() = default;
    explicit CTime(const pz::Time& time) : m_Time(time) {}
    CTime(const CTime& other) : qor::ITime(other), pz::IStreamSerializable(), pzAlloc(), m_Time(other.m_Time) {}
    // A foreign time gives the value 0.
    explicit CTime(const qor::ITime& other) { Assign(other); }

    int Assign(const qor::ITime& other) override;
    void Assign(const pz::Time& time) { m_Time = time; }
    bool IsValid() const override { return m_Time.GetTime() != 0; }
    void UniversalTime() override { m_Time.SetUniversalTime(); }
    void LocalTime() override { m_Time.SetLocalTime(); }
    int64_t AsInt() const override { return m_Time.GetLongTimeStamp(); }
    // The stored value counts thousandths of a millisecond, so 1500 becomes 1,500,000. Widening
    // comes before the multiplication because long may be 32 bits, where 3,000,000 ms times 1000
    // would overflow.
    void FromInt(long milliseconds) override { m_Time.SetTime(static_cast<int64>(milliseconds) * 1000); }
    void Add(long milliseconds) override { m_Time.SetTime(m_Time.GetTime() + static_cast<int64>(milliseconds) * 1000); }
    // Landing exactly on 0 makes the time invalid: FromInt(1500) followed by Sub(1500) leaves
    // IsValid false.
    void Sub(long milliseconds) override { m_Time.SetTime(m_Time.GetTime() - static_cast<int64>(milliseconds) * 1000); }
    int GetYear() const override { return Fields().year; }
    void SetYear(int year) override { SetField(&pz::Time::PDateTime::year, year); }
    int GetMonth() const override { return Fields().month; }
    void SetMonth(int month) override { SetField(&pz::Time::PDateTime::month, month); }
    int GetDay() const override { return Fields().day; }
    void SetDay(int day) override { SetField(&pz::Time::PDateTime::day, day); }
    // Shifted by one from the platform's weekday, so a weekday of 0 is reported as 1.
    int GetDayOfWeek() const override { return Fields().weekday + 1; }
    int GetHour() const override { return Fields().hour; }
    void SetHour(int hour) override { SetField(&pz::Time::PDateTime::hour, hour); }
    int GetMinute() const override { return Fields().minute; }
    void SetMinute(int minute) override { SetField(&pz::Time::PDateTime::minute, minute); }
    int GetSecond() const override { return Fields().second; }
    void SetSecond(int second) override { SetField(&pz::Time::PDateTime::second, second); }
    int GetMillisecond() const override { return Fields().millisecond; }
    void SetMillisecond(int millisecond) override { SetField(&pz::Time::PDateTime::millisecond, millisecond); }
    void ToStr(qor::IString& out, bool utc) const override;
    int FromStr(const qor::IString& text, bool utc) override;
    void Reset() override { m_Time.SetTime(0); }

    bool LoadFrom(pz::Stream& in) override;
    bool SaveTo(pz::Stream& out) const override;

    const pz::Time& GetTime() const { return m_Time; }

private:
    pz::Time::PDateTime Fields() const
    {
        pz::Time::PDateTime dt;
        m_Time.GetDateTime(dt);
        return dt;
    }
    // The member pointer picks which field to change, letting seven setters share one body; fields
    // are int16 while value is int.
    void SetField(int16 pz::Time::PDateTime::*field, int value);

    pz::Time m_Time;
};

} // namespace qorImpl
