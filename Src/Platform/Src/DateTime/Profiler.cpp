/*
 * Times scopes by object lifetime: a MethodBenchmarker starts its chronometer when constructed and
 * reads it when destroyed. The result is logged at once, or handed to a
 * CumulatedMethodBenchmarker, which logs hits, average and total in its own destructor. That
 * target is held by plain pointer, so it must outlive the benchmarkers that feed it.
 */
#include <Platform/DateTime/Profiler.h>
#include <Platform/IO/Log.h>
#include <cstring>

namespace pz {

void CopyBenchmarkerName(TextA<128>& out, const char* name)
{
    // The 124 kept characters, three dots and the terminator fill the 128 of cut exactly: a name
    // of 125 or 200 characters becomes 127 long.
    static const uint32 kKeep = 124;
    if (!name) {
        out.Empty();
        return;
    }
    const size_t length = std::strlen(name);
    if (length <= kKeep) {
        out.SetString(name);
        return;
    }
    char cut[kKeep + 4];
    std::memcpy(cut, name, kKeep);
    std::memcpy(cut + kKeep, "...", 4);
    out.SetString(cut);
}

MethodBenchmarker::MethodBenchmarker(const char* name, uint32 line) : m_nLine(line), m_pTarget(nullptr)
{
    CopyBenchmarkerName(m_Name, name);
    m_Chronometer.Start();
}

MethodBenchmarker::MethodBenchmarker(CumulatedMethodBenchmarker& target) : m_nLine(0), m_pTarget(&target)
{
    m_Chronometer.Start();
}

MethodBenchmarker::~MethodBenchmarker()
{
    m_Chronometer.Stop();
    // The chronometer is started once per object, so the interval just stopped has index 0.
    const double ms = m_Chronometer.GetEllapsedTime(0, Chronometer::eMilliseconds);
    if (m_pTarget) {
        m_pTarget->AddHit(ms);
        return;
    }
    LogHelper(Log::eDebug, "Src/Platform/Src/DateTime/Profiler", __LINE__, "E")
        .LogA("<Platform><PROFILER><%s : %u> exec took %.2f ms", m_Name.GetString(), static_cast<unsigned>(m_nLine), ms);
}

CumulatedMethodBenchmarker::CumulatedMethodBenchmarker(const char* name, uint32 line)
    : m_nLine(line), m_dTotal(0.0), m_nHits(0)
{
    CopyBenchmarkerName(m_Name, name);
}

CumulatedMethodBenchmarker::~CumulatedMethodBenchmarker()
{
    TextA<512> text;
    text.Format_("<Platform><PROFILER><%s : %u> Hits: %lu ms, avg: %.2f ms, total %.2f ms ", m_Name.GetString(),
                 static_cast<unsigned>(m_nLine), static_cast<unsigned long>(m_nHits),
                 m_dTotal / static_cast<double>(m_nHits), m_dTotal);
    Log::SystemLog(Log::eInfo, text.GetString(), "Src/Platform/Src/DateTime/Profiler", __LINE__);
}

} // namespace pz
