#pragma once
// A signpost of a navigation instruction: its items with their places on the sign, its colours
// and the picture drawn from them. A colour of 0xFF000000 (opaque black) counts as not set.
#include <API/ApiObject.h>
#include <API/Icon.h>
#include <API/List.h>
#include <API/SignpostItem.h>

#include <cstdint>

namespace qor {

class ISignpostDetails : public IShared {
public:
    virtual int Assign(const ISignpostDetails& other) = 0;
    virtual const IList<ISignpostItem>& GetItems() const = 0;
    virtual bool HasBorderColor() const = 0;
    // Alpha in the top byte.
    virtual uint32_t GetBorderColor() const = 0;
    virtual bool HasTextColor() const = 0;
    virtual uint32_t GetTextColor() const = 0;
    virtual bool HasBackgroundColor() const = 0;
    virtual uint32_t GetBackgroundColor() const = 0;
    // The signpost image drawn from the record.
    virtual const IIcon& GetIcon() const = 0;
};

class SignpostDetails : public ApiObject<ISignpostDetails, true> {
public:
    SignpostDetails() = default;
    using ApiObject<ISignpostDetails, true>::ApiObject;
};

template <> struct ApiHandle<ISignpostDetails> {
    using type = SignpostDetails;
};

} // namespace qor
