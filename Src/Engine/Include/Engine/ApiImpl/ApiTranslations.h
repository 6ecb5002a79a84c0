#pragma once
// Conversions between the API's values (degrees, rectangles with a size, result codes) and the
// engine's (map units of 1/3,200,000 degree, envelopes whose top is the southern edge, routing
// error numbers). None checks that a position is valid; degrees saturate at the 32-bit limits.
#include <API/Geometry.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace qorTranslations {

pz::Vec2<int> qor2pz(const qor::ICoordinates& coordinates);
qorImpl::CCoordinates pz2qor(const pz::Vec2<int>& point);
pz::Vec2<int> qor2pz(const qor::XyType<int>& point);
// (x, y, x + width, y + height), not normalised.
pz::Envelope<int> qor2pz(const qor::RectType<int>& rect);
void qor2pz(const qor::RectType<int>& rect, pz::Envelope<int>& out);
// Longitudes to left and right, the south-eastern latitude to top, the north-western to bottom.
pz::Envelope<int> qor2pz(const qor::IRectangleGeographicArea& area);
void qor2pz(const qor::IRectangleGeographicArea& area, pz::Envelope<int>& out);
// North-west corner from (left, bottom), south-east from (right, top), altitudes 0.
qorImpl::CRectangleGeographicArea pz2qor(const pz::Envelope<int>& envelope);
void pz2qor(qor::IRectangleGeographicArea& area, const pz::Envelope<int>& envelope);

// The API result for a route calculation error number; -1 outside 0..39.
int GetApiError(int error);
// The hint text for the same number, in the interface language where it is translated; never
// null, empty when there is none.
const char16_t* GetApiErrorMsg(int error);

} // namespace qorTranslations
