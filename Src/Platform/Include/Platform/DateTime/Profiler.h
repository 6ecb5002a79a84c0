#pragma once
// Scope timers: a pz::MethodBenchmarker starts timing when it is made and, when it goes away,
// logs how long its scope took or adds the time to a pz::CumulatedMethodBenchmarker, which logs
// hits, average and total when it goes away itself. Nothing here locks or allocates: a cumulated
// benchmarker shared by several threads needs its users' own lock.
#include <Platform/DateTime/Chronometer.h>
#include <Platform/Strings/DString.h>

namespace pz {

class CumulatedMethodBenchmarker;

// Names keep at most 124 characters; a longer one keeps its first 124 followed by "...".
void CopyBenchmarkerName(TextA<128>& out, const char* name);

class MethodBenchmarker {
public:
    MethodBenchmarker(const char* name, uint32 line);
    explicit MethodBenchmarker(CumulatedMethodBenchmarker& target);
    ~MethodBenchmarker();
    MethodBenchmarker(const MethodBenchmarker&) = delete;
    MethodBenchmarker& operator=(const MethodBenchmarker&) = delete;

    const char* GetName() const { return m_Name.GetString(); }

private:
    Chronometer m_Chronometer;
    TextA<128> m_Name;
    uint32 m_nLine;
    CumulatedMethodBenchmarker* m_pTarget;
};

class CumulatedMethodBenchmarker {
public:
    CumulatedMethodBenchmarker(const char* name, uint32 line);
    ~CumulatedMethodBenchmarker();
    CumulatedMethodBenchmarker(const CumulatedMethodBenchmarker&) = delete;
    CumulatedMethodBenchmarker& operator=(const CumulatedMethodBenchmarker&) = delete;

    // One timed scope of ms milliseconds.
    void AddHit(double ms)
    {
        m_dTotal += ms;
        ++m_nHits;
    }
    const char* GetName() const { return m_Name.GetString(); }
    double GetTotal() const { return m_dTotal; }
    uint64 GetHits() const { return m_nHits; }

private:
    TextA<128> m_Name;
    uint32 m_nLine;
    double m_dTotal;
    uint64 m_nHits;
};

} // namespace pz
