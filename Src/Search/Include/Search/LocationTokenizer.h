#pragma once
// The splitter of a search result's packed text into address fields, contact fields and a
// description, and the two sinks it writes through. The packed text of a map result:
//
//   {block}[settlement;city;county;state;country;code]\r<number> street\r(postal code)\r
//   Tel:...\rWeb:...\rEmail:...\rExt:3:...;4:...\rNear:...\rfree text
//
// Every piece the rules cut is clamped to the text: a rule whose arithmetic runs outside it gives
// an empty piece.
#include <API/AddressInfo.h>
#include <API/ContactInfo.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>

class CProtoStrings;

class LocationTokenizer {
public:
    class IAddress;
    class IContact;

    // What the kind-specific splitters get: the result kind, a word Tokenize sets to 0, the text.
    struct SEARCH_INFO {
        int32 type = 0;
        int32 reserved = 0;
        pz::StringW text;
    };

    static const char16_t* const DIST1_DELIMITER;
    static const char16_t* const DIST2_DELIMITER;
    static const char16_t* const STREETNUMBER_START_DELIMITER;
    static const char16_t* const STREETNUMBER_STOP_DELIMITER;
    static const char16_t* const ZIP_START_DELIMITER;
    static const char16_t* const ZIP_STOP_DELIMITER;
    static const char16_t* const TEL_DELIMITER;
    static const char16_t* const WEB_DELIMITER;
    static const char16_t* const EMAIL_DELIMITER;
    static const char16_t* const EXTERNAL_DELIMITER;
    static const char16_t* const NEARBY_STREET_DELIMITER;
    static const char16_t* const TOKEN_DELIMITER13;
    static const char16_t* const TOKEN_DELIMITER44;
    static const char16_t* const TOKEN_DELIMITER59;
    static const int TEL_SIZE = 4;

    // Translated-strings ids of the descriptions and contact field names.
    static constexpr uint32 kRoadsId = 976152151u;
    static constexpr uint32 kCitiesId = 2620617491u;
    static constexpr uint32 kDistrictId = 3518342970u;
    static constexpr uint32 kAreasId = 960545418u;
    static constexpr uint32 kCountryId = 195855870u;
    static constexpr uint32 kStateId = 1986451125u;
    static constexpr uint32 kPhoneId = 3967087938u;
    static constexpr uint32 kUrlId = 1930388035u;
    static constexpr uint32 kEmailId = 3957064560u;
    static constexpr uint32 kNearId = 21278871u;

    LocationTokenizer() {}

    // Splits text (trimmed first) into the address (cleared first), the contact list and the
    // description (emptied first) by the result kind: 0 street, 1 city, 2 postal area, 3 and 4
    // point of interest, 5 country, 6 state, 7 county; forcePoi splits kinds 1 and 5 to 7 as a
    // point of interest. Without strings no kind description is set and the contact fields get
    // English names. Every kind but a point of interest drops contact field 0 (the telephone).
    // The translated "Near %s" (kNearId) with place put in its "%s". The translation is outside
    // data, never handed to a formatter: one without exactly one "%", opening "%s", gives place.
    static pz::StringW FillNearText(const char16_t* format, const pz::StringW& place);
    static void Tokenize(const pz::StringW& text, pz::StringW& description, IAddress& address, IContact& contact,
                         int type, CProtoStrings* strings, bool forcePoi);
    // Does not touch description.
    static void TokenizeStreet(SEARCH_INFO info, pz::StringW& description, IAddress& address);
    static void TokenizeCity(SEARCH_INFO info, IAddress& address);
    static void TokenizeZip(SEARCH_INFO info, IAddress& address);
    static void TokenizePoi(SEARCH_INFO info, pz::StringW& description, IAddress& address, IContact& contact,
                            CProtoStrings* strings);
    // Distributes the ";" list settlement;city;county;state;country;code over the strings: with
    // five items or more the last two are the country and its code (trimmed); of the rest, one is
    // the city, two settlement and city (city and county with cityFirst), three city, county and
    // state, four settlement, city, county and state, more nothing. Strings no rule names keep
    // their values.
    static void PrepareCityName(const pz::StringW* list, pz::StringW* settlement, pz::StringW* city,
                                pz::StringW* county, pz::StringW* state, pz::StringW* country,
                                pz::StringW* countryCode, bool cityFirst);
    // Appends the pieces of text between the one-unit delimiter, empty ones included and none
    // trimmed; their number, 0 for a null or empty text.
    static int TokenizeSet(const pz::StringW* text, pz::deque<pz::StringW>& tokens, const char16_t* delimiter);

    // Kinds of stored name that ExtractName cuts a code out of.
    static constexpr uint8 kNameWithStateCode = 'd';   // "name XX": the last two characters
    static constexpr uint8 kNameWithCountryCode = 'e'; // "name [XXX...": the three after "["

    // Cuts the code of kind out of name into code, then trims name on both sides. A "[" counts
    // only after the first character; another kind, or a name without its marker, is only
    // trimmed, and code is left as it was.
    void ExtractName(pz::StringW& name, pz::StringW& code, uint8 kind) const;

    // The tokenizer's address; it never owns one, hence no virtual destructor. The order of the
    // virtual operations is part of the interface: keep it.
    class IAddress {
    public:
        virtual void SetField(const pz::StringW& value, qor::EAddressField field) = 0;
        virtual pz::StringW* GetField(qor::EAddressField field) const = 0;
        // A string the tokenizer may change in place.
        virtual pz::StringW* GetField(qor::EAddressField field) = 0;
        // Empties all fields.
        virtual void Clear() = 0;
        // Trims all fields.
        virtual void TrimFields() = 0;

    protected:
        ~IAddress() = default;
    };

    // The tokenizer's contact list, in the same way.
    class IContact {
    public:
        virtual int GetFieldsCount() const = 0;
        virtual int RemoveField(int index) = 0;
        // The value comes before the name.
        virtual int AddField(qor::EContactInfoFieldType type, const pz::StringW& value, const pz::StringW& name) = 0;
        virtual int SetField(int index, qor::EContactInfoFieldType type, const char16_t* value, const char16_t* name) = 0;

    protected:
        ~IContact() = default;
    };
};
