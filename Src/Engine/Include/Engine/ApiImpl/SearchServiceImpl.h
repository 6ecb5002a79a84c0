#pragma once
// The search service of the API: made on demand and owned by the SDK. Each search call checks its
// arguments, rebuilds the working preferences from the caller's, makes a self-owning search object
// (offline or online), hands it the listener, the caller's list and the preferences, starts it and
// returns at once; the object reports on the API thread and deletes itself. The service keeps no
// pointer to a started object: cancelling finds it again by its listener. Its transfer statistics
// (those of the online search service) count the online search requests.
#include <API/SearchService.h>
#include <Engine/ApiImpl/GuidedSearchPreferencesImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Platform/STL/shared_ptr.h>

class CRouteSys;
class IAtomicSearchObj;

namespace qorImpl {

class CSearchService : public qor::ISearchService,
                       public qor::IGuidedAddressSearchService,
                       public TOffboardDataTransferStatistics {
public:
    using TListener = qor::Listener<qor::IProgressListener>;
    static constexpr unsigned int kSearchServiceGroup = 6; // the online search service

    CSearchService() : TOffboardDataTransferStatistics(kSearchServiceGroup) {}
    ~CSearchService() override = default;

    int Search(qor::IList<qor::ILandmark>& results, TListener listener, const qor::IAddressInfo& address,
               const qor::IGeographicArea* locationHint, const qor::ISearchPreferences& preferences) override;
    int Search(qor::IList<qor::ILandmark>& results, TListener listener, const qor::IString& text,
               const qor::IGeographicArea* locationHint, const qor::ISearchPreferences& preferences) override;
    int SearchAlongRoute(qor::IList<qor::ILandmark>& results, TListener listener, const qor::IRoute& route,
                         const qor::IString* text, const qor::ISearchPreferences& preferences) override;
    int SearchAroundPosition(qor::IList<qor::ILandmark>& results, TListener listener, const qor::ICoordinates& position,
                             const qor::IString* text, const qor::ISearchPreferences& preferences) override;
    int SearchInArea(qor::IList<qor::ILandmark>& results, TListener listener, const qor::IGeographicArea& area,
                     const qor::ICoordinates& reference, const qor::IString* text,
                     const qor::ISearchPreferences& preferences) override;
    int SearchLandmarkDetails(qor::IList<qor::ILandmark>& landmarks, TListener listener) override;
    // The search object reporting to listener, else the details request.
    void CancelRequest(TListener listener) override;
    qor::ITransferStatistics* GetTransferStatistics() const override;

    qor::IGuidedAddressSearchPreferences& Preferences() override { return m_guidedPreferences; }
    int Search(qor::IList<qor::ILandmark>& results, const qor::ILandmark* parent, const qor::IString* text,
               qor::EAddressDetailLevel level, TListener listener) override;
    qor::EAddressDetailLevel GetAddressDetailLevel(const qor::ILandmark* landmark) const override;
    qor::IList<int>* GetNextAddressDetailLevel(const qor::ILandmark* landmark) const override;
    qor::ILandmark* GetCountryLevelItem(const qor::IString& isoCode) const override;

    const CSearchPreferences& GetWorkPreferences() const { return m_workPreferences; }

protected:
    // The allocations behind the creation rules (tests give their own objects); null without memory.
    virtual IAtomicSearchObj* NewSearchObject(bool online);
    virtual IAtomicSearchObj* NewComposedSearchObject(bool online);

    // 0 with the started object, -14 without memory, -21 (the object deleted) when it cannot
    // start. Without chosen, online is whether the online search service is online now.
    int CreateSearchObject(bool chosen, bool online, IAtomicSearchObj*& out);
    // Offline for onboard only, else by the online search service.
    int CreateSearchObject(bool onboardOnly, IAtomicSearchObj*& out);
    int CreateComposedSearchObject(bool chosen, bool online, IAtomicSearchObj*& out);
    // 0 for a calculated route, else -15 (logged).
    int CheckRouteValidity(pz::shared_ptr<CRouteSys> route) const;
    // The working preferences anew from the defaults and the caller's; true.
    bool InitPreferences(const qor::ISearchPreferences& preferences);
    bool InitPreferences(const qor::IGuidedAddressSearchPreferences* preferences,
                         const qor::EAddressDetailLevel& level);

private:
    int CreateByRule(bool chosen, bool online, bool composed, IAtomicSearchObj*& out);
    // Listener, result list, preferences with the SDK's landmark stores.
    void HandOver(IAtomicSearchObj& search, const TListener& listener, qor::IList<qor::ILandmark>& results);
    // The working preferences, an object by the onboard rule and the hand-over; the creation error.
    int StartNearby(qor::IList<qor::ILandmark>& results, const TListener& listener,
                    const qor::ISearchPreferences& preferences, IAtomicSearchObj*& out);
    // The object's last error, the object deleted.
    static int Refused(IAtomicSearchObj* search);

    CSearchPreferences m_workPreferences;
    CGuidedSearchPreferences m_guidedPreferences;
};

} // namespace qorImpl
