#include <Engine/ApiImpl/TimeImpl.h>
#include <API/String.h>
#include <Platform/IO/BitStream.h>
#include <Platform/Strings/String.h>

#include <climits>

namespace qorImpl {

int CTime::Assign(const qor::ITime& other)
{
    const CTime* source = dynamic_cast<const CTime*>(&other);
    if (!source)
        return -15;
    m_Time = source->m_Time;
    return 0;
}

void CTime::SetField(int16 pz::Time::PDateTime::*field, int value)
{
    pz::Time::PDateTime dt = Fields();
    // Out-of-range values saturate before the calendar conversion clamps them.
    dt.*field = static_cast<int16>(value > SHRT_MAX ? SHRT_MAX : value < SHRT_MIN ? SHRT_MIN : value);
    m_Time = pz::Time(dt);
}

void CTime::ToStr(qor::IString& out, bool utc) const
{
    const pz::StringW text = m_Time.ToStrISO8601(utc, false);
    out.Assign(text.GetPtr() ? text.GetPtr() : u"", -1);
}

int CTime::FromStr(const qor::IString& text, bool utc)
{
    pz::Time parsed;
    if (!text.GetData() || !parsed.FromISO8601(text.GetData(), utc))
        return 0;
    // A fraction of the second is not kept.
    pz::Time::PDateTime dt;
    parsed.GetDateTime(dt);
    dt.millisecond = 0;
    m_Time = pz::Time(dt);
    return 1;
}

bool CTime::SaveTo(pz::Stream& out) const
{
    const pz::Time::PDateTime dt = Fields();
    const int16 fields[] = {dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, dt.millisecond};
    pz::BitStream bits(&out, nullptr, 0);
    bits.StartWrite();
    for (int16 field : fields)
        if (!bits.WriteVar16(field, false))
            return false;
    return true;
}

bool CTime::LoadFrom(pz::Stream& in)
{
    short fields[7] = {};
    pz::BitStream bits(&in, nullptr, 0);
    bits.StartRead();
    for (short& field : fields)
        if (!bits.ReadVar16(field, false))
            return false;
    pz::Time::PDateTime dt;
    dt.year = fields[0];
    dt.month = fields[1];
    dt.day = fields[2];
    dt.hour = fields[3];
    dt.minute = fields[4];
    dt.second = fields[5];
    dt.millisecond = fields[6];
    m_Time = pz::Time(dt);
    return true;
}

} // namespace qorImpl
