#pragma once
// The handle on a turn image drawn from a junction model (ITurnDetails::GetAbstractGeometryIcon):
// an icon that draws only in the four colours its caller gives, so that a host keeps it apart from
// ordinary images. Empty as qor::Image is.
#include <API/ApiObject.h>
#include <API/Icon.h>

namespace qor {

class AbstractGeometryImage : public ApiObject<IIcon, true> {
public:
    AbstractGeometryImage() = default;
    using ApiObject<IIcon, true>::ApiObject;
};

} // namespace qor
