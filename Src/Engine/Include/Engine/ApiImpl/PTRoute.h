#pragma once
// The public-transport summary of a computed route: validity, frequency, fare (UTF-8), whether
// every condition of the request is met, and the ticket offers. A route computed on board has an
// empty, invalid one; the decoder of online replies fills it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

// One ticket offer: where to buy it (UTF-8) and the solution parts it covers.
class IPTBuyTicketData : public pzAlloc {
public:
    virtual ~IPTBuyTicketData() = default;
    virtual const pz::StringA& GetBuyTicketURL() const = 0;
    virtual const pz::vector<uint8>& GetSolutionPartIndexes() const = 0;
};

class CPTBuyTicketData : public IPTBuyTicketData {
public:
    const pz::StringA& GetBuyTicketURL() const override { return m_url; }
    const pz::vector<uint8>& GetSolutionPartIndexes() const override { return m_solutionPartIndexes; }

    pz::StringA m_url;
    pz::vector<uint8> m_solutionPartIndexes;
};

class IPTRoute {
public:
    virtual ~IPTRoute() = default;
    virtual bool IsValid() const = 0;
    virtual uint16 GetFrequency() const = 0;
    virtual const pz::StringA& GetFare() const = 0;
    virtual bool GetRespectsAllConditions() const = 0;
    virtual const pz::vector<pz::shared_ptr<IPTBuyTicketData>>& GetBuyTicketDataList() const = 0;
};

class CPTRoute : public IPTRoute {
public:
    bool IsValid() const override { return m_valid; }
    uint16 GetFrequency() const override { return m_frequency; }
    const pz::StringA& GetFare() const override { return m_fare; }
    bool GetRespectsAllConditions() const override { return m_respectsAllConditions; }
    const pz::vector<pz::shared_ptr<IPTBuyTicketData>>& GetBuyTicketDataList() const override { return m_buyTicketData; }

    bool m_valid = false;
    uint16 m_frequency = 0;
    pz::StringA m_fare;
    bool m_respectsAllConditions = false;
    pz::vector<pz::shared_ptr<IPTBuyTicketData>> m_buyTicketData;
    // The route's departure; the description takes it over from a valid summary.
    pz::Time m_departureTime = pz::Time(int64(0));
};
