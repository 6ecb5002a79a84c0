// Packed map-result texts through the location tokenizer, as every result kind (0 to 7) and with
// and without splitting as a point of interest, into the engine's address and contact list, with
// English translated strings and without. Input: the text as little-endian UTF-16. Whatever the
// text, nothing reads outside it, no field grows beyond the text (the nearby-street format and the
// kind descriptions aside), the list's scratch field ends empty, and the contact list gains at
// most the fields the text names.
#include "support/FuzzPlatform.h"
#include "support/TranslationsResource.h"
#include "Search/LocationTokenizerCases.h"

#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Search/LocationTokenizer.h>

#include <cstdint>
#include <memory>

using qorfuzz::Check;

namespace {

const char kNearFormat[] = "Near %s";

CProtoStrings* EnglishStrings()
{
    static std::unique_ptr<qortest::FileProtoStrings> strings = [] {
        qorfuzz::StartPlatform();
        const std::string path = qorfuzz::ScratchPath("LocationTokenizer.proto");
        qortest::WriteTranslationsFile(path, qortest::TokenizerTexts(kNearFormat));
        std::unique_ptr<qortest::FileProtoStrings> s(new qortest::FileProtoStrings(path));
        Check(s->SetCurrentLanguage(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource)));
        return s;
    }();
    return strings.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CProtoStrings* english = EnglishStrings();
    size_t length = 0;
    const std::vector<char16_t> units = qorfuzz::Utf16Units(data, size, length);
    // A string of exactly the text, so that a read past its end leaves its block.
    const pz::StringW text(units.data(), uint32(length));
    // A field or description holds a piece of the text, or the nearby-street format or a kind's
    // description (at most 25 units here) beside it.
    const uint32 longest = uint32(length) + 32;
    uint32 semicolons = 0;
    for (size_t i = 0; i < length; ++i)
        semicolons += units[i] == u';';

    for (int kind = 0; kind <= 7; ++kind) {
        for (const bool forcePoi : {false, true}) {
            for (CProtoStrings* strings : {english, static_cast<CProtoStrings*>(nullptr)}) {
                qorImpl::CAddressInfo address;
                qorImpl::CContactInfo contact;
                contact.AddField(qor::CIFT_Web, u"old-web", u"W");
                pz::StringW description;
                proxy::CAddress addressSink(address);
                proxy::CContact contactSink(contact);
                LocationTokenizer::Tokenize(text, description, addressSink, contactSink, kind, strings, forcePoi);
                for (int f = 0; f < qor::AF_FieldCount; ++f)
                    Check(uint32(address.GetFieldName(qor::EAddressField(f)).GetLength()) <= longest);
                Check(address.GetFieldName(qor::AF_District).GetLength() == 0);
                Check(description.GetLength() <= longest);
                // The old field, telephone, web, e-mail and one per "Ext:" entry.
                Check(uint32(contact.GetFieldsCount()) <= 4 + semicolons + 1);
            }
        }
    }
    return 0;
}
