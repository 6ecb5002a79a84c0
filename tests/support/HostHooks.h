#pragma once
// A host for tests: its timer accepts one multi-timer at a time and records the period asked
// for; every other hook answers the neutral value.
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/ExternalFunctions.h>

namespace qortest {

class TimerHostHooks : public pz::ExternalFunctions {
public:
    pz::Time GetCurrentUTC(bool) override { return pz::Time(0); }
    bool LowMemory() override { return false; }
    pz::TLanguageCode GetInterfaceLanguage() const override { return pz::TLanguageCode(); }
    void PauseExecution() override {}
    void ResumeExecution() override {}
    pz::StringA DefHttpAuthorization() const override { return pz::StringA(); }
    pz::shared_ptr<pz::CurlShareData> GetCurlShareData() override { return pz::shared_ptr<pz::CurlShareData>(); }
    bool StartExternalTimer(unsigned int ms, pz::MultiTimer* t) override
    {
        if (m_pBound)
            return false;
        m_pBound = t;
        m_nMs = ms;
        return true;
    }
    void StopExternalTimer(pz::MultiTimer* t) override
    {
        if (m_pBound == t)
            m_pBound = nullptr;
    }
    bool IsExternalTimerAvailable() override { return m_bAvailable; }

    bool m_bAvailable = true;
    pz::MultiTimer* m_pBound = nullptr;
    unsigned int m_nMs = 0;
};

} // namespace qortest
