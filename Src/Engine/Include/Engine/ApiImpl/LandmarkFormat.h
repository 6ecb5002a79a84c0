#pragma once
// Stand-in for the landmarks' address formatter until the landmarks land here: it knows no
// per-country layouts and no options yet, only its default field order, from the street to the
// country, the fields present joined by ", " (the number after its street with a space). Its
// owner replaces the body in this file.
#include <API/AddressInfo.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Platform/Strings/DString.h>

namespace qorImpl {

class CLandmarkFormat {
public:
    // text becomes address in one line; an empty address gives an empty text.
    static void FormatAddress(pz::StringW& text, const CAddressInfo& address)
    {
        static constexpr qor::EAddressField kOrder[] = {
            qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode, qor::AF_Settlement, qor::AF_City,
            qor::AF_County,     qor::AF_State,        qor::AF_Country,
        };
        text = pz::StringW();
        bool afterStreet = false;
        for (const qor::EAddressField field : kOrder) {
            const pz::StringW value = address.GetField(field);
            if (value.IsEmpty())
                continue;
            if (!text.IsEmpty())
                text += afterStreet && field == qor::AF_StreetNumber ? u" " : u", ";
            text += value.GetPtr();
            afterStreet = field == qor::AF_StreetName;
        }
    }
};

} // namespace qorImpl
