#pragma once
// The public-transport side of a route across the API: the translated texts of a service alert,
// the alert, a ticket offer and the route's fare and frequency. Value objects owned by the lists
// of the objects that hand them out; they carry no reference count of their own.
#include <API/List.h>
#include <API/String.h>

#include <cstdint>

namespace qor {

class IPTTranslation {
public:
    virtual ~IPTTranslation() = default;
    virtual int Assign(const IPTTranslation& other) = 0;
    virtual const IString& GetText() const = 0;
    virtual const IString& GetLanguage() const = 0;
};

class IPTAlert {
public:
    virtual ~IPTAlert() = default;
    virtual int Assign(const IPTAlert& other) = 0;
    virtual int GetCountUrlTranslations() const = 0;
    virtual int GetCountHeaderTextTranslations() const = 0;
    virtual int GetCountDescriptionTextTranslations() const = 0;
    // Null for an index outside 0..count-1.
    virtual const IPTTranslation* GetUrlTranslation(int index) const = 0;
    virtual const IPTTranslation* GetHeaderTextTranslation(int index) const = 0;
    virtual const IPTTranslation* GetDescriptionTextTranslation(int index) const = 0;
};

class IPTBuyTicketInformation {
public:
    virtual ~IPTBuyTicketInformation() = default;
    virtual int Assign(const IPTBuyTicketInformation& other) = 0;
    virtual const IString& GetBuyTicketURL() const = 0;
    // The route parts the ticket covers.
    virtual const IList<int>& GetSolutionPartIndexes() const = 0;
};

class IPTInformationRoute {
public:
    virtual ~IPTInformationRoute() = default;
    virtual const IString& GetPTFare() const = 0;
    virtual uint16_t GetPTFrequency() const = 0;
    virtual bool GetPTRespectsAllConditions() const = 0;
    virtual int GetCountBuyTicketInformation() const = 0;
    // Null for an index outside 0..count-1.
    virtual const IPTBuyTicketInformation* GetBuyTicketInformation(int index) const = 0;
};

} // namespace qor
