#pragma once
// The guided address search: descends country, state, city, street and house number, each step a
// guided search of an atomic search object below the candidate chosen one step above, and goes
// back one step to the next candidate when a step finds nothing usable. The deepest step's
// candidates become the caller's results.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/ApiImpl/CString.h>

#include <memory>

class CComposedSearchObj : public IAtomicSearchObj {
public:
    enum ETaskStates : int32 {
        eTaskCountry = 0,
        eTaskState = 1,
        eTaskCity = 2,
        eTaskStreet = 3,
        eTaskHouseNumber = 4,
        eTaskNone = 5,
    };
    static constexpr int kTaskCount = 5;
    enum ERunState : int32 { eRunIdle = 0, eRunStep = 1, eRunStepEnded = 2, eRunFinished = 3 };

    // What the step objects report to; the composed object owns it, the steps hold it weakly.
    class TSearchListener : public qor::IProgressListener {
    public:
        explicit TSearchListener(CComposedSearchObj* owner) : m_pOwner(owner) {}
        void notifyStart(bool) override {}
        void notifyComplete(int result, qor::String hint) override;

    private:
        CComposedSearchObj* m_pOwner;
    };

    CComposedSearchObj();
    // A step still running goes with the object; the candidate lists and the caller's list are
    // given back.
    ~CComposedSearchObj() override;

    bool InitSearch() override;
    bool SetLocationHint(const qor::IGeographicArea* area) override;
    void ProvideAddressListForResults(qor::IList<qor::ILandmark>& results) override;
    // Takes its own copy of the preferences, which every step of this descent receives.
    void SetClientPreferences(const qor::ISearchPreferences* preferences,
                              const qor::ILandmarkStoreManager* stores) override;
    void SetRoutingObj(CRoutingEngine*) override {}
    bool Search(const qor::IString&) override { return false; }
    bool Search(const qorImpl::CAddressInfo& address) override;
    bool Search(const qor::IString&, const qorImpl::CLandmark*, qor::EAddressDetailLevel&) override { return false; }
    bool SearchAlongRoute(const qor::IRoute&, const qor::IString&) override { return false; }
    bool ReverseGeocode(const pz::Vec2<int>&, const qor::IString&, bool) override { return false; }
    bool SearchInArea(const pz::Vec2<int>&, const qor::IGeographicArea&, const qor::IString&) override { return false; }
    void CancelSearch() override;
    int GetLastError() override { return m_LastError; }
    bool LaunchSearchCommand() override;
    void Update() override;
    bool HasFinished() const override { return m_RunState == eRunFinished; }
    void Finished() override;
    bool TestPosition(const pz::Vec2<int>&) const override { return false; }
    const TSearchInput* GetSearchInput() const override { return nullptr; }

    // Makes the step object in m_pTask and starts its timer; false when one is held or it fails.
    virtual bool CreateAndInitAtomicObjects() = 0;

    // The step after candidate by its next-detail-levels mask; none when no bit is set.
    static ETaskStates GetNextLevelDetails(const qor::ILandmark* candidate);
    static qor::EAddressDetailLevel GetTaskAddressLevelDetail(const ETaskStates& step);
    bool HasMoreFilters() const;
    // The chosen candidate of the nearest step above the current one that has one.
    const qorImpl::CLandmark* GetParentObject() const;

    ETaskStates GetCurrentTask() const { return m_CurrentTask; }
    int32 GetRunState() const { return m_RunState; }
    const qorImpl::CString& GetFilter(int step) const { return m_Filters[step]; }
    IAtomicSearchObj* GetTask() const { return m_pTask; }
    const qorImpl::CSearchPreferences* GetPreferences() const { return m_pPreferences; }

protected:
    // The listener handle the steps report to: a weak reference to m_pTaskListener.
    TListener GetTaskProgressListener();
    bool LaunchSearchTask();
    void RollbackLevel();
    void GenerateAndSaveResults() const;
    void DestroyAtomicObjects();
    void TaskCompleted(int result);

    qor::IGeographicArea* m_pLocationHint = nullptr;                // own copy
    qorImpl::CSearchPreferences* m_pPreferences = nullptr;          // own copy
    const qor::ILandmarkStoreManager* m_pLandmarkStoreManager = nullptr;
    IAtomicSearchObj* m_pTask = nullptr;                            // the running step
    qor::IList<qor::ILandmark>* m_pResultList = nullptr;            // one reference
    qorImpl::CString m_Filters[kTaskCount];
    qor::IList<qor::ILandmark>* m_TaskResults[kTaskCount] = {};     // one reference each
    int32 m_TaskChoice[kTaskCount] = {};
    ETaskStates m_CurrentTask = eTaskNone;
    int32 m_RunState = eRunIdle;
    int32 m_LastError = 0;
    std::shared_ptr<TSearchListener> m_pTaskListener;
};

// The descent with offline or online steps.
class CComposedOfflineSearchObj : public CComposedSearchObj {
public:
    bool CreateAndInitAtomicObjects() override;
};
class CComposedOnlineSearchObj : public CComposedSearchObj {
public:
    bool CreateAndInitAtomicObjects() override;
};
