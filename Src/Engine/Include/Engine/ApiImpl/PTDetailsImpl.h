#pragma once
// Stand-in for the public-transport details of the route API until it lands here: the service
// alerts of a ride with their translations, the ticket offers of a route, and the transit and
// real-time enumerations, holding what the route object copies into them. Its owner replaces the
// bodies in this file (and moves the interfaces to the API headers).
#include <API/ApiObject.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>

namespace qor {

// The numbers of the route description's transit types and real-time states.
enum ETransitType : int {
    ETT_Walk = 0,
    ETT_Bus = 1,
    ETT_Underground = 2,
    ETT_Railway = 3,
    ETT_Tram = 4,
    ETT_WaterTransport = 5,
    ETT_Other = 6,
    ETT_SharedBike = 7,
    ETT_SharedScooter = 8,
    ETT_SharedCar = 9,
    ETT_Unknown = 10,
};
enum ERealtimeStatus : int { ERS_Delay = 0, ERS_OnTime = 1, ERS_NotAvailable = 2 };

class IPTAlert : public IShared {
public:
    virtual int Assign(const IPTAlert& other) = 0;
};
class IPTBuyTicketInformation : public IShared {
public:
    virtual int Assign(const IPTBuyTicketInformation& other) = 0;
};

class PTAlert : public ApiObject<IPTAlert, true> {
public:
    PTAlert() = default;
    using ApiObject<IPTAlert, true>::ApiObject;
};
class PTBuyTicketInformation : public ApiObject<IPTBuyTicketInformation, true> {
public:
    PTBuyTicketInformation() = default;
    using ApiObject<IPTBuyTicketInformation, true>::ApiObject;
};
template <> struct ApiHandle<IPTAlert> {
    using type = PTAlert;
};
template <> struct ApiHandle<IPTBuyTicketInformation> {
    using type = PTBuyTicketInformation;
};

inline int ProduceWith(ISdk& sdk, IPTAlert*& out);
inline int ProduceWith(ISdk& sdk, IPTBuyTicketInformation*& out);

} // namespace qor

namespace qorImpl {

// One text of an alert in one language.
struct CPTTranslation {
    CPTTranslation() = default;
    CPTTranslation(const CPTTranslation& other) { *this = other; }
    CPTTranslation& operator=(const CPTTranslation& other)
    {
        m_text.Assign(other.m_text);
        m_language.Assign(other.m_language);
        return *this;
    }
    CString m_text;
    CString m_language;
};

class CPTAlert : public qor::IPTAlert, public pzAlloc {
public:
    void AppendUrlTranslation(const CPTTranslation& translation) { m_urls.push_back(translation); }
    void AppendHeaderTextTranslation(const CPTTranslation& translation) { m_headers.push_back(translation); }
    void AppendDescriptionTextTranslation(const CPTTranslation& translation) { m_descriptions.push_back(translation); }
    int Assign(const qor::IPTAlert& other) override
    {
        const CPTAlert* from = dynamic_cast<const CPTAlert*>(&other);
        if (!from)
            return -45;
        if (from != this) {
            m_urls = from->m_urls;
            m_headers = from->m_headers;
            m_descriptions = from->m_descriptions;
        }
        return 0;
    }

    pz::vector<CPTTranslation> m_urls;
    pz::vector<CPTTranslation> m_headers;
    pz::vector<CPTTranslation> m_descriptions;
};

class CPTBuyTicketInformation : public qor::IPTBuyTicketInformation, public pzAlloc {
public:
    void Set(const CString& url, const pz::vector<int>& parts)
    {
        m_url.Assign(url);
        m_parts = parts;
    }
    int Assign(const qor::IPTBuyTicketInformation& other) override
    {
        const CPTBuyTicketInformation* from = dynamic_cast<const CPTBuyTicketInformation*>(&other);
        if (!from)
            return -45;
        if (from != this)
            Set(from->m_url, from->m_parts);
        return 0;
    }

    CString m_url;
    pz::vector<int> m_parts;
};

} // namespace qorImpl

// The engine makes these objects: handles and lists reach it through these overloads.
inline int qor::ProduceWith(ISdk& sdk, IPTAlert*& out)
{
    (void)sdk;
    out = new qorImpl::CPTAlert();
    return out ? 0 : -14;
}
inline int qor::ProduceWith(ISdk& sdk, IPTBuyTicketInformation*& out)
{
    (void)sdk;
    out = new qorImpl::CPTBuyTicketInformation();
    return out ? 0 : -14;
}
