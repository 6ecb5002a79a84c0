#pragma once
// A language of the API: ISO 639 three-letter language code, ISO 3166 three-letter region code,
// ISO 15924 four-letter script code, a script variant and the language's native name.
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class IString;

// 0, 256 or 512.
enum EScriptVariant : int {};

class ILanguage : public IShared {
public:
    virtual int Assign(const ILanguage& other) = 0;
    virtual void SetName(const IString& name) = 0;
    virtual const IString& GetName() const = 0;
    virtual void SetLanguageCode(const IString& code) = 0;
    virtual const IString& GetLanguageCode() const = 0;
    virtual void SetRegionCode(const IString& code) = 0;
    virtual const IString& GetRegionCode() const = 0;
    virtual void SetScriptCode(const IString& code) = 0;
    virtual const IString& GetScriptCode() const = 0;
    virtual void SetVariant(EScriptVariant variant) = 0;
    virtual EScriptVariant GetVariant() const = 0;
    virtual bool IsRightToLeft() const = 0;
    // "eng-USA-Latn-0"; valid until the next call.
    virtual const IString& ToString() = 0;
    virtual const char* ToANSIString() = 0;
};

// The engine makes languages: handles and lists reach its factory through this overload.
int ProduceWith(ISdk& sdk, ILanguage*& out);

class Language : public ApiObject<ILanguage, true> {
public:
    Language() = default;
    using ApiObject<ILanguage, true>::ApiObject;
};

template <> struct ApiHandle<ILanguage> {
    using type = Language;
};

} // namespace qor
