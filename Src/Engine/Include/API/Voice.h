#pragma once
// A voice for spoken guidance: a recorded human voice from a downloaded voice bundle, or the
// host's text-to-speech player speaking a language.
#include <API/ApiObject.h>
#include <API/List.h>

#include <cstdint>

namespace qor {

class ILanguage;
class IString;

enum EVoiceType : int {
    EHumanVoice = 0,
    ETextToSpeechVoice = 1,
};

class IVoice : public IShared {
public:
    virtual const IString& GetName() const = 0;
    virtual const ILanguage& GetLanguage() const = 0;
    // The bundle file of a recorded voice; the language's native name and ".proto" otherwise.
    virtual const IString& GetFileName() const = 0;
    virtual EVoiceType GetType() const = 0;
    // The content item's id of a recorded voice; 0 for text-to-speech.
    virtual uint64_t GetId() const = 0;
    virtual int Assign(const IVoice& other) = 0;
};

// The engine makes voices: handles and lists reach its factory through this overload.
int ProduceWith(ISdk& sdk, IVoice*& out);

class Voice : public ApiObject<IVoice, true> {
public:
    Voice() = default;
    using ApiObject<IVoice, true>::ApiObject;
};

template <> struct ApiHandle<IVoice> {
    using type = Voice;
};

} // namespace qor
