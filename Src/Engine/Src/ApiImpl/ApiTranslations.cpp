#include <Engine/ApiImpl/ApiTranslations.h>

#include <API/LocalizationManager.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <cstdint>

namespace api_translations_detail {

int AddWrapped(int a, int b) { return static_cast<int>(uint32_t(a) + uint32_t(b)); }

struct RouteErrorText {
    int error;
    const char16_t* text;
    uint32_t id; // 0: not translated
};

const RouteErrorText kRouteErrorTexts[] = {
    {24, u"Some databases expired", 0xA8D9A606u},
    {25, u"Full conditions not met", 0},
    {26, u"No routes available for the selected time", 0xB515E4BCu},
    {27, u"No results due to walk restriction", 0xCA08D52Bu},
    {28, u"No results due to filter restriction", 0},
    {30, u"No resources", 0},
    {31, u"Resources unavailable", 0xB3B0ECC4u},
    {32, u"Invalid date", 0x9D3D164Cu},
    {33, u"No routes available between these locations", 0x1CCFF60Du},
    {34, u"Failed pedestrian call", 0x6F24B2ADu},
    {35, u"Failed taxi call", 0},
};

// 40: a finished calculation whose result could not be published (no route to show).
const int kRouteErrorCodes[41] = {
    0,   -19, -14, -20, -35, -3,  -20, -14, -15, -5,  //
    -15, -3,  -1,  -1,  -37, -25, -22, -25, -38, -1,  //
    -1,  -1,  -1,  -1,  -15, -1,  -19, -19, -19, -1,  //
    -15, -15, -15, -19, -19, -19, -1,  -39, -25, -20,  //
    -18,
};

} // namespace api_translations_detail

namespace qorTranslations {

using namespace api_translations_detail;
using qorImpl::DegreesToUnits;

pz::Vec2<int> qor2pz(const qor::ICoordinates& coordinates)
{
    return pz::Vec2<int>(DegreesToUnits(coordinates.GetLongitude()), DegreesToUnits(coordinates.GetLatitude()));
}

qorImpl::CCoordinates pz2qor(const pz::Vec2<int>& point) { return qorImpl::CCoordinates(point, 0.0); }

pz::Vec2<int> qor2pz(const qor::XyType<int>& point) { return pz::Vec2<int>(point.x, point.y); }

pz::Envelope<int> qor2pz(const qor::RectType<int>& rect)
{
    pz::Envelope<int> out;
    qor2pz(rect, out);
    return out;
}

void qor2pz(const qor::RectType<int>& rect, pz::Envelope<int>& out)
{
    out = pz::Envelope<int>(rect.x, rect.y, AddWrapped(rect.x, rect.width), AddWrapped(rect.y, rect.height), false);
}

pz::Envelope<int> qor2pz(const qor::IRectangleGeographicArea& area)
{
    pz::Envelope<int> out;
    qor2pz(area, out);
    return out;
}

void qor2pz(const qor::IRectangleGeographicArea& area, pz::Envelope<int>& out)
{
    qorImpl::CCoordinates topLeft, bottomRight;
    area.GetTopLeft(topLeft);
    area.GetBottomRight(bottomRight);
    out = pz::Envelope<int>(DegreesToUnits(topLeft.GetLongitude()), DegreesToUnits(bottomRight.GetLatitude()),
                            DegreesToUnits(bottomRight.GetLongitude()), DegreesToUnits(topLeft.GetLatitude()), false);
}

qorImpl::CRectangleGeographicArea pz2qor(const pz::Envelope<int>& envelope)
{
    qorImpl::CRectangleGeographicArea area;
    area.SetTopLeft(qorImpl::CCoordinates(pz::Vec2<int>(envelope.left, envelope.bottom), 0.0));
    area.SetBottomRight(qorImpl::CCoordinates(pz::Vec2<int>(envelope.right, envelope.top), 0.0));
    return area;
}

void pz2qor(qor::IRectangleGeographicArea& area, const pz::Envelope<int>& envelope) { area.Assign(pz2qor(envelope)); }

int GetApiError(int error)
{
    constexpr unsigned kRows = sizeof kRouteErrorCodes / sizeof kRouteErrorCodes[0];
    return static_cast<unsigned>(error) < kRows ? kRouteErrorCodes[error] : -1;
}

const char16_t* GetApiErrorMsg(int error)
{
    for (const RouteErrorText& entry : kRouteErrorTexts) {
        if (entry.error != error)
            continue;
        if (!entry.id)
            return entry.text;
        // Asked at each call: a localization kept across calls would outlive its SDK.
        if (qor::ILocalizationManager* localization = qorImpl::SDK::GetLocalization())
            if (const char16_t* text = localization->GetStringById(static_cast<int>(entry.id), true))
                return text;
        return entry.text;
    }
    return u"";
}

} // namespace qorTranslations
