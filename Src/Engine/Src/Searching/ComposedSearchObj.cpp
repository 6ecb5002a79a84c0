/*
 * Runs an address search as a descent through levels, from country to house number, with one step
 * object at work at a time. Search fills a text filter per level and launches the country step;
 * the step writes candidates into its level's list and reports back through TaskCompleted. Update
 * then decides on the timer whether to stop, go one level deeper under a chosen candidate, or roll
 * back and try the next one. m_RunState, m_CurrentTask and m_TaskChoice carry the position between
 * these calls. Finished copies the candidates of the level reached into the caller's list and then
 * notifies the listener.
 */
#include <Engine/Searching/ComposedSearchObj.h>
#include <API/Sdk.h>
#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/Searching/AtomicOfflineSearchObj.h>
#include <Engine/Searching/AtomicOnlineSearchObj.h>

namespace {

using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

// Nulls the caller's pointer as well, so releasing the same slot twice is harmless.
void ReleaseList(qor::IList<qor::ILandmark>*& list)
{
    if (list)
        list->Release();
    list = nullptr;
}

} // namespace

void CComposedSearchObj::TSearchListener::notifyComplete(int result, qor::String)
{
    if (m_pOwner)
        m_pOwner->TaskCompleted(result);
}

CComposedSearchObj::CComposedSearchObj() = default;

CComposedSearchObj::~CComposedSearchObj()
{
    // The step goes first: it was handed one of the lists released below, and the preferences.
    DestroyAtomicObjects();
    for (qor::IList<qor::ILandmark>*& list : m_TaskResults)
        ReleaseList(list);
    m_pTaskListener.reset();
    ReleaseList(m_pResultList);
    delete m_pLocationHint;
    m_pLocationHint = nullptr;
    if (m_pPreferences) {
        if (qor::ISdk* sdk = qorImpl::SDK::GetServicesManager())
            sdk->Release(m_pPreferences);
        m_pPreferences = nullptr;
    }
}

bool CComposedSearchObj::InitSearch() { return Start(5, true, false); }

// The descent takes any hint; one without coordinates is left out.
bool CComposedSearchObj::SetLocationHint(const qor::IGeographicArea* area)
{
    CAtomicSearchObj::ReplaceHint(m_pLocationHint, area);
    return true;
}

void CComposedSearchObj::ProvideAddressListForResults(qor::IList<qor::ILandmark>& results)
{
    // Taken before the old list is released, so that passing the list already held cannot destroy
    // it.
    results.AddRef();
    ReleaseList(m_pResultList);
    m_pResultList = &results;
}

// Keeps a private copy of the preferences, produced on the first call and overwritten on later
// ones; null drops it. The store manager is only pointed to and is not released here, so it must
// outlive the search.
void CComposedSearchObj::SetClientPreferences(const qor::ISearchPreferences* preferences,
                                              const qor::ILandmarkStoreManager* stores)
{
    m_pLandmarkStoreManager = stores;
    if (!preferences) {
        if (m_pPreferences)
            if (qor::ISdk* sdk = qorImpl::SDK::GetServicesManager())
                sdk->Release(m_pPreferences);
        m_pPreferences = nullptr;
        return;
    }
    if (!m_pPreferences) {
        qor::ISdk* sdk = qorImpl::SDK::GetServicesManager();
        qor::ISearchPreferences* produced = nullptr;
        if (!sdk || sdk->Produce(produced) != 0 || !produced)
            return;
        m_pPreferences = static_cast<qorImpl::CSearchPreferences*>(produced);
    }
    // The service rebuilds its working preferences for each request: a running descent keeps
    // the ones it started with.
    m_pPreferences->Assign(*preferences);
}

// Returns true even when the first step is refused; the failure then shows in m_LastError. The
// country code serves only when the name is empty: "deu" becomes "DEU" and is looked up in the map
// details. The state code, in contrast, is used as it stands.
bool CComposedSearchObj::Search(const qorImpl::CAddressInfo& address)
{
    for (qorImpl::CString& filter : m_Filters)
        filter.Assign("", 0);
    m_Filters[eTaskCountry].Assign(address.GetFieldName(qor::AF_Country));
    if (m_Filters[eTaskCountry].GetLength() == 0) {
        qorImpl::CString code;
        code.Assign(address.GetFieldName(qor::AF_CountryCode));
        code.ConvertToUpper(0, -1);
        if (code.GetLength() != 0)
            if (const qorImpl::CMapDetails* details = qorImpl::SDK::GetMapDetails())
                if (details->GetCountryName(m_Filters[eTaskCountry], code) != 0)
                    m_Filters[eTaskCountry].Assign("", 0); // a code the maps do not name
    }
    const qor::IString& state = address.GetFieldName(qor::AF_State);
    m_Filters[eTaskState].Assign(state.GetLength() != 0 ? state : address.GetFieldName(qor::AF_StateCode));
    m_Filters[eTaskCity].Assign(address.GetFieldName(qor::AF_City));
    m_Filters[eTaskStreet].Assign(address.GetFieldName(qor::AF_StreetName));
    m_Filters[eTaskHouseNumber].Assign(address.GetFieldName(qor::AF_StreetNumber));
    LaunchSearchCommand();
    return true;
}

bool CComposedSearchObj::LaunchSearchCommand()
{
    m_progress.NotifyStart(true, false);
    m_CurrentTask = eTaskCountry;
    m_RunState = eRunStepEnded;
    if (!LaunchSearchTask()) {
        // Nothing ran: the search ends here rather than rolling back to a success.
        m_LastError = -28;
        m_RunState = eRunFinished;
    }
    return true;
}

IAtomicSearchObj::TListener CComposedSearchObj::GetTaskProgressListener()
{
    if (!m_pTaskListener)
        m_pTaskListener = std::make_shared<TSearchListener>(this);
    return TListener(m_pTaskListener);
}

// The step value is the index, so the table must follow the order of the enum. Values outside the
// range give 0.
qor::EAddressDetailLevel CComposedSearchObj::GetTaskAddressLevelDetail(const ETaskStates& step)
{
    static const int kLevels[] = {1, 2, 5, 8, 12, 0};
    return static_cast<qor::EAddressDetailLevel>(step >= eTaskCountry && step <= eTaskNone ? kLevels[step] : 0);
}

// The lowest set bit wins: a mask of 12 has bits 2 and 3 set and yields step 2, whether or not
// that step has a filter. Update makes that check.
CComposedSearchObj::ETaskStates CComposedSearchObj::GetNextLevelDetails(const qor::ILandmark* candidate)
{
    if (!candidate)
        return eTaskNone;
    const uint8 mask = static_cast<const qorImpl::CLandmark*>(candidate)->m_NextAddressDetailLevels;
    for (int step = eTaskCountry; step < eTaskNone; ++step)
        if (mask & (1u << step))
            return static_cast<ETaskStates>(step);
    return eTaskNone;
}

bool CComposedSearchObj::HasMoreFilters() const
{
    if (m_CurrentTask >= eTaskNone)
        return false;
    for (int step = m_CurrentTask + 1; step < kTaskCount; ++step)
        if (m_Filters[step].GetLength() != 0)
            return true;
    return false;
}

// Finds the nearest level above that has a chosen candidate. Levels the descent jumped over have
// no list and are passed by: a step 2 launched straight from step 0 gets its parent from list 0.
const qorImpl::CLandmark* CComposedSearchObj::GetParentObject() const
{
    if (m_CurrentTask == eTaskCountry || m_CurrentTask >= eTaskNone)
        return nullptr;
    for (int step = m_CurrentTask - 1; step >= 0; --step) {
        const qor::IList<qor::ILandmark>* list = m_TaskResults[step];
        if (list && m_TaskChoice[step] >= 0 && m_TaskChoice[step] < list->GetCount())
            return static_cast<const qorImpl::CLandmark*>(list->GetItem(m_TaskChoice[step]));
    }
    return nullptr;
}

// m_CurrentTask must already name the level to run, since GetParentObject reads it too. The state
// becomes eRunStep only if the step accepts; a refused step stays in m_pTask, so that Update can
// still read its error.
bool CComposedSearchObj::LaunchSearchTask()
{
    const ETaskStates step = m_CurrentTask;
    if (step >= eTaskNone || step < eTaskCountry) {
        m_RunState = eRunFinished;
        m_LastError = -21;
        return false;
    }
    if (m_Filters[step].GetLength() == 0)
        return false;
    if (!CreateAndInitAtomicObjects())
        return false;
    IAtomicSearchObj* task = m_pTask;
    // The step reports to this object and goes with it when it is still running then.
    task->SetOwnerSearch(this);
    // The hint is withheld from the steps and applied only to the final candidates, in
    // GenerateAndSaveResults.
    task->SetLocationHint(nullptr);
    task->SetListener(GetTaskProgressListener());
    task->SetClientPreferences(m_pPreferences, m_pLandmarkStoreManager);
    ReleaseList(m_TaskResults[step]);
    m_TaskResults[step] = new TLandmarkList();
    m_TaskChoice[step] = 0;
    task->ProvideAddressListForResults(*m_TaskResults[step]);
    qor::EAddressDetailLevel level = GetTaskAddressLevelDetail(step);
    const bool accepted = task->Search(m_Filters[step], GetParentObject(), level);
    if (accepted)
        m_RunState = eRunStep;
    return accepted;
}

// Called from within the step's own completion, so it only records the outcome and leaves the next
// launch to Update. A result other than 0 or -16 sets eTaskNone, which makes the next Update
// finish without saving candidates.
void CComposedSearchObj::TaskCompleted(int result)
{
    if (m_RunState == eRunFinished)
        return; // a refused step that ends after the descent did
    if (result != 0 && result != -16)
        m_CurrentTask = eTaskNone;
    m_RunState = eRunStepEnded;
    m_LastError = m_pTask ? m_pTask->GetLastError() : result;
    // The step deletes itself once this returns: nothing may reach it after.
    m_pTask = nullptr;
}

// Goes up one level and moves on to the next candidate there. A level that was jumped over has no
// list, so the next Update rolls back again. Backing out of the country level counts as success
// with nothing found.
void CComposedSearchObj::RollbackLevel()
{
    const ETaskStates step = m_CurrentTask;
    ReleaseList(m_TaskResults[step]);
    m_TaskChoice[step] = 0;
    if (step == eTaskCountry) {
        m_LastError = 0;
        m_CurrentTask = eTaskNone;
        return;
    }
    m_CurrentTask = static_cast<ETaskStates>(step - 1);
    ++m_TaskChoice[m_CurrentTask];
}

// Makes one decision per call. Say only steps 0 and 2 have filters and step 0 found three
// candidates. If the first leads to step 1, it is skipped; if the second leads to step 2, choice 0
// becomes 1 and step 2 runs. Should that find nothing, two rollbacks return to step 0 with choice
// 2.
void CComposedSearchObj::Update()
{
    switch (m_RunState) {
    case eRunStep:
        // The step finishes and deletes itself on its own timer; its completion ends the step.
        if (m_pTask && !m_pTask->HasFinished())
            m_pTask->Update();
        return;
    case eRunFinished:
        m_pTask = nullptr;
        return;
    case eRunStepEnded:
        break;
    default:
        return;
    }
    // Must be cleared before the next launch, because MakeStep refuses while a step is set.
    m_pTask = nullptr;
    const ETaskStates step = m_CurrentTask;
    if (step >= eTaskNone) {
        m_RunState = eRunFinished;
        return;
    }
    qor::IList<qor::ILandmark>* candidates = m_TaskResults[step];
    if (!candidates || candidates->GetCount() == 0 || m_TaskChoice[step] >= candidates->GetCount()) {
        RollbackLevel();
        return;
    }
    // Tested before a candidate is chosen, so the whole list of the last filtered level becomes
    // the result.
    if (step == eTaskHouseNumber || !HasMoreFilters()) {
        m_RunState = eRunFinished;
        return;
    }
    ETaskStates next = eTaskNone;
    for (; m_TaskChoice[step] < candidates->GetCount(); ++m_TaskChoice[step]) {
        next = GetNextLevelDetails(candidates->GetItem(m_TaskChoice[step]));
        if (next != eTaskNone && m_Filters[next].GetLength() != 0)
            break;
    }
    if (m_TaskChoice[step] >= candidates->GetCount()) {
        RollbackLevel();
        return;
    }
    m_CurrentTask = next;
    if (!LaunchSearchTask()) {
        m_LastError = m_pTask ? m_pTask->GetLastError() : -28;
        m_RunState = eRunFinished;
    }
}

// Only passes the request on; the descent ends through the result the step reports.
void CComposedSearchObj::CancelSearch()
{
    if (m_pTask)
        m_pTask->CancelSearch();
}

void CComposedSearchObj::DestroyAtomicObjects()
{
    // TaskCompleted clears the pointer when a step ends, so a step that deletes itself is not
    // deleted again here.
    delete m_pTask;
    m_pTask = nullptr;
}

// Without a hint the whole list is taken over; with one, only landmarks whose coordinates lie
// inside it. eTaskNone is ruled out before it can serve as an index.
void CComposedSearchObj::GenerateAndSaveResults() const
{
    if (m_CurrentTask >= eTaskNone || !m_TaskResults[m_CurrentTask] || !m_pResultList)
        return;
    const qor::IList<qor::ILandmark>& candidates = *m_TaskResults[m_CurrentTask];
    if (!m_pLocationHint) {
        m_pResultList->Assign(candidates);
        return;
    }
    for (int i = 0; i < candidates.GetCount(); ++i)
        if (const qor::ILandmark* landmark = candidates.GetItem(i))
            if (m_pLocationHint->ContainsCoordinates(landmark->GetCoordinates()))
                m_pResultList->AppendItem(*landmark);
}

void CComposedSearchObj::Finished()
{
    if (m_LastError == 0 || m_LastError == -16 || m_LastError == -37)
        GenerateAndSaveResults();
    m_progress.NotifyComplete(m_LastError, qor::String(), false);
    // Dropped only after the notification, so the list is still held while the listener reads it.
    ReleaseList(m_pResultList);
}

// On failure to start, the pointer is null again, and the launch is reported as -28.
template <class TStep> static bool MakeStep(IAtomicSearchObj*& task)
{
    if (task)
        return false;
    task = new TStep();
    if (!task)
        return false;
    if (!task->InitSearch()) {
        delete task;
        task = nullptr;
        return false;
    }
    return true;
}

bool CComposedOfflineSearchObj::CreateAndInitAtomicObjects() { return MakeStep<CAtomicOfflineSearchObj>(m_pTask); }
bool CComposedOnlineSearchObj::CreateAndInitAtomicObjects() { return MakeStep<CAtomicOnlineSearchObj>(m_pTask); }
