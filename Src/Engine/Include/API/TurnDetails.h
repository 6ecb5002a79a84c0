#pragma once
// The turn of a navigation instruction: its event, the roundabout exit and the junction model
// with the picture drawn from it.
#include <API/AbstractGeometry.h>
#include <API/ApiObject.h>
#include <API/Icon.h>

#include <cstdint>

namespace qor {

class ITurnDetails : public IShared {
public:
    virtual int Assign(const ITurnDetails& other) = 0;
    // -1 when the turn is not at a roundabout.
    virtual int32_t GetRoundaboutExitNumber() const = 0;
    // 0 (not available) to 46, the values of the QML layer's Event enumeration.
    virtual int32_t GetEvent() const = 0;
    virtual const IAbstractGeometry& GetAbstractGeometry() const = 0;
    // The turn image drawn from the junction model.
    virtual const IIcon& GetAbstractGeometryIcon() const = 0;
};

class TurnDetails : public ApiObject<ITurnDetails, true> {
public:
    TurnDetails() = default;
    using ApiObject<ITurnDetails, true>::ApiObject;
};

template <> struct ApiHandle<ITurnDetails> {
    using type = TurnDetails;
};

} // namespace qor
