// Stored addresses and contact lists from outside: the input is loaded as an address and then as
// a contact list, each into a filled object; whatever loaded saves again and loads back into a
// fresh object that equals it.
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace qorImpl;

template <class T> void RoundTrip(const T& loaded)
{
    pz::BinMem out;
    if (!loaded.SaveTo(out))
        std::abort();
    out.SeekStart();
    T again;
    if (!again.LoadFrom(out) || !again.Equals(loaded) || !loaded.Equals(again))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    {
        pz::BinMem in(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
        CAddressInfo address;
        for (int i = 0; i < qor::AF_FieldCount; ++i)
            address.SetFieldName(u"filled", static_cast<qor::EAddressField>(i));
        if (address.LoadFrom(in))
            RoundTrip(address);
    }
    {
        pz::BinMem in(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
        CContactInfo contact;
        contact.AddField(qor::CIFT_Phone, u"0512", u"Phone");
        const bool loaded = contact.LoadFrom(in);
        // Every field takes at least its three one-byte parts.
        if (unsigned(contact.GetFieldsCount()) > size / 3)
            std::abort();
        if (loaded)
            RoundTrip(contact);
    }
    return 0;
}
