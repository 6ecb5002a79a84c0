/*
 * Converts coordinates, phone numbers and URLs through const methods that write to a caller's
 * string and return an int, with no fields to carry anything between calls.
 */
#pragma once
// The engine's string formatter behind qor::IStringFormatter: stateless, one instance per SDK.
#include <API/StringFormatter.h>
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CStringFormatter : public qor::IStringFormatter, public pzAlloc {
public:
    int GetLatitudeAsText(qor::IString& out, double latitude, qor::ECoordinateFormatType type) const override;
    int GetLongitudeAsText(qor::IString& out, double longitude, qor::ECoordinateFormatType type) const override;
    int GetCoordinateAsText(qor::IString& out, double value, qor::ECoordinateFormatType type) const override;
    int FormatPhoneNumber(qor::IString& out, const qor::IString& number, bool keepCountryCode) const override;
    // Input comes first here and in DecodeUrl, the reverse of the methods above; both are strings,
    // so swapped arguments can still compile.
    int EncodeUrl(const qor::IString& text, qor::IString& out) const override;
    int DecodeUrl(const qor::IString& text, qor::IString& out) const override;
};

} // namespace qorImpl
