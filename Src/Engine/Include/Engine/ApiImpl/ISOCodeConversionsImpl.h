#pragma once
// The API's ISO code conversions over the foundation's tables. No state: any thread may use it.
#include <API/ISOCodeConversions.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CISOCodeConversions : public qor::IISOCodeConversions, public pzAlloc {
public:
    int ConvertCountryIso(const qor::IString& code, qor::IString& out, qor::EISOCodeType type) const override;
    int ConvertLanguageIso(const qor::IString& code, qor::IString& out, qor::EISOCodeType type) const override;
    int GetType(const qor::IString& code) const override;

    // The converted code, country codes in upper case and language codes in lower case; empty
    // for an input of the wrong length or one the tables lack. The input's case does not matter.
    static CText<4> ConvertCountryISO2ToISO3(const qor::IString& code);
    static CText<4> ConvertCountryISO3ToISO2(const qor::IString& code);
    static CText<4> ConvertLanguageISO2ToISO3(const qor::IString& code);
    static CText<4> ConvertLanguageISO3ToISO2(const qor::IString& code);
};

} // namespace qorImpl
