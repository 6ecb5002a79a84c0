// The position tracker's side of its data source: positions place, colour and turn the arrow and
// the accuracy circle, compass headings feed the smoother, and the rotation mode decides by what
// a following map turns.
#include <Engine/ApiImpl/MapSceneObjectImpl.h>

#include <API/Compass.h>
#include <API/Position.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/ICamera.h>
#include <Sphere/IView.h>

#include <Platform/Utils/System.h>

#include <cmath>

namespace qorImpl {

// HandlePosition picks among the three: the invalid colour for a fix quality of 0, otherwise the
// neutral one if m_neutralColour is set, else this one.
const pz::Vec4<double> CPositionTrackerSceneObject::kPosTrackerValidColor(0.0, 1.0, 0.0, 1.0);
const pz::Vec4<double> CPositionTrackerSceneObject::kPosTrackerInvalidColor(0.5, 0.5, 0.5, 1.0);
const pz::Vec4<double> CPositionTrackerSceneObject::kPosTrackerNeutralColor(1.0, 1.0, 1.0, 1.0);

namespace {

constexpr double kPi = 3.14159265358979323846;
// Metres per pixel times this gives the arrow's scale at 96 DPI.
constexpr double kArrowScalePerMetre = 9.3e-6;

// The axis points down the Y axis, so positive degrees turn the opposite way to a positive turn
// about +Y. 90 degrees reach FromAxisAngle as about 1.5708 radians.
pz::Quat<double> TurnBy(double degrees)
{
    pz::Quat<double> q(0.0, 0.0, 0.0, 1.0);
    q.FromAxisAngle(degrees * kPi / 180.0, pz::Vec3<double>(0.0, -1.0, 0.0));
    return q;
}

// Both alive and the same object, or both gone.
bool SameSource(const std::weak_ptr<qor::sense::IDataSource>& a, const std::weak_ptr<qor::sense::IDataSource>& b)
{
    // owner_before compares the control blocks, which works even after the objects are gone.
    // Comparing locked pointers would make any two expired sources look alike.
    return !a.owner_before(b) && !b.owner_before(a) && a.expired() == b.expired();
}

} // namespace

// Moves the tracker from its old source to the new one, or to none when source is null. The
// tracker keeps only a weak pointer, so it does not keep its source alive.
void CPositionTrackerSceneObject::SetDataSource(std::shared_ptr<qor::sense::IDataSource> source)
{
    const qor::Listener<qor::sense::IDataSourceListener> self(m_pSelf);
    if (const std::shared_ptr<qor::sense::IDataSource> previous = m_pDataSource.lock())
        previous->removeListener(self);
    // Has to be set before onNewData is called below, which drops data whose source is not the
    // stored one.
    m_pDataSource = source;
    std::shared_ptr<qor::sense::IData> latest;
    if (source) {
        source->addListener(self, qor::sense::ImprovedPosition, qor::List<qor::Parameter>(), false);
        if (m_mapRotationMode == qor::EFollowPositionMapRotationCompass)
            source->addListener(self, qor::sense::Compass, qor::List<qor::Parameter>(), false);
        // Starts from the latest plain position, although the subscription is for improved ones,
        // so the tracker need not wait for the next delivery to have coordinates.
        latest = source->getLatestData(qor::sense::Position);
    }
    if (latest) {
        onNewData(source, latest);
    } else {
        m_Coordinates.Clear();
        if (source && m_pObject)
            m_pObject->SetPositionAsLongLat(pz::Vec2<double>(0.0, 0.0), -1.0f, 0);
    }
    // Hidden even when a position came: the next accepted one shows them.
    m_dPositionAccuracy = 0.0;
    // Hides the nodes directly and leaves m_nFlags alone: the visibility that was asked for
    // survives the change of source, and HandlePosition acts on it.
    if (m_pObject)
        m_pObject->Hide(true);
    if (m_pAccuracyObject)
        m_pAccuracyObject->Hide(true);
}

// Data must come through the overload with a source, since only that one can tell whether the
// sender is still the current source.
void CPositionTrackerSceneObject::onNewData(std::shared_ptr<qor::sense::IData>)
{
    PZ_ASSERT(false);
}

void CPositionTrackerSceneObject::onNewData(std::weak_ptr<qor::sense::IDataSource> source,
                                            std::shared_ptr<qor::sense::IData> data)
{
    // A delivery still under way from a source that has been replaced ends here, so it cannot move
    // the arrow back.
    if (!data || !SameSource(source, m_pDataSource))
        return;
    switch (data->getType()) {
    case qor::sense::Compass:
        if (m_compassSmoother) {
            if (const auto* compass = dynamic_cast<const qor::sense::ICompass*>(data.get())) {
                // The smoothed angle is stored even when the nodes do not turn by it, because
                // GetMapOrientation then turns the map with it.
                m_dCompassAngle = m_compassSmoother->Update(float(compass->getHeading()));
                if (m_followsMapRotation)
                    TurnNodes(m_dCompassAngle);
            }
        }
        break;
    case qor::sense::Position:
    case qor::sense::ImprovedPosition:
        HandlePosition(*data);
        break;
    default:
        break;
    }
}

void CPositionTrackerSceneObject::HandlePosition(const qor::sense::IData& data)
{
    const auto* position = dynamic_cast<const qor::sense::IPosition*>(&data);
    if (!position)
        return;
    // Bit 2 is the wish set by SetVisibility. The nodes are shown before the fix quality is looked
    // at, so that the branch for a missing fix can hide the circle again.
    if (m_nFlags & 2u)
        ShowNodes(true);
    // The tracker itself is placed at altitude 0, while the accuracy circle gets the reported
    // altitude, or -1 if there is none.
    CMapSceneObject::SetCoordinates(CCoordinates(position->getLatitude(), position->getLongitude(), 0.0));
    if (m_pAccuracyObject)
        m_pAccuracyObject->SetPositionAsLongLat(
            pz::Vec2<double>(position->getLongitude(), position->getLatitude()),
            position->hasAltitude() ? float(position->getAltitude()) : -1.0f, 0);
    if (position->getFixQuality() != 0) {
        if (m_pObject)
            m_pObject->SetColor(m_neutralColour ? kPosTrackerNeutralColor : kPosTrackerValidColor);
        // While m_followsMapRotation is set, fixed mode uses the fixed heading and compass mode
        // leaves the turning to the compass data; a course applied here would fight with it. In
        // all other cases the arrow follows the course.
        if (m_followsMapRotation && m_mapRotationMode == qor::EFollowPositionMapRotationFixed)
            TurnNodes(m_dFixedHeading);
        else if (!(m_followsMapRotation && m_mapRotationMode == qor::EFollowPositionMapRotationCompass))
            TurnNodes(position->getCourse());
        // Rounded to whole units, so 4.6 is kept as 5. Without a fix the previous value stays.
        m_dPositionAccuracy = double(std::lround(position->getHorizontalAccuracy()));
    } else {
        if (m_pObject)
            m_pObject->SetColor(kPosTrackerInvalidColor);
        if (m_pAccuracyObject)
            m_pAccuracyObject->Hide(true);
    }
}

void CPositionTrackerSceneObject::TurnNodes(double degrees)
{
    const pz::Quat<double> q = TurnBy(degrees);
    if (m_pObject)
        m_pObject->SetOrientation(q);
    if (m_pAccuracyObject)
        m_pAccuracyObject->SetOrientation(q);
}

void CPositionTrackerSceneObject::ShowNodes(bool shown)
{
    if (m_pObject)
        m_pObject->Hide(!shown);
    if (m_pAccuracyObject)
        m_pAccuracyObject->Hide(!shown);
}

void CPositionTrackerSceneObject::SetVisibility(bool visible)
{
    // Only bit 2 changes: flags of 5 become 7 when shown and 5 again when hidden. The cast is
    // needed because the arithmetic widens to a larger type.
    m_nFlags = static_cast<uint8>(visible ? (m_nFlags | 2u) : (m_nFlags & ~2u));
    if (m_pObject && m_pObject->IsHidden() != !visible)
        ShowNodes(visible);
}

// Stores the mode first, then brings the compass subscription into line with it. The existence of
// m_compassSmoother marks that compass mode is already set up.
void CPositionTrackerSceneObject::SetMapOrientation(qor::EFollowPositionMapRotationMode mode, const double& fixedAngle,
                                                    bool followsMapRotation)
{
    m_mapRotationMode = mode;
    m_dFixedHeading = fixedAngle;
    m_followsMapRotation = followsMapRotation;
    const std::shared_ptr<qor::sense::IDataSource> source = m_pDataSource.lock();
    const qor::Listener<qor::sense::IDataSourceListener> self(m_pSelf);
    if (mode == qor::EFollowPositionMapRotationCompass) {
        // A repeated call in compass mode stops here, so the smoother keeps its history and the
        // source gets no second registration.
        if (m_compassSmoother)
            return;
        m_compassSmoother.reset(new esm::sf::HeadingSmoother());
        m_dCompassAngle = 0.0;
        // A refused subscription drops the smoother, and GetMapOrientation falls back to the
        // arrow's own orientation. With no source yet the smoother stays, and SetDataSource
        // subscribes to the compass later because the mode is stored.
        if (source && source->addListener(self, qor::sense::Compass, qor::List<qor::Parameter>(), false) != 0)
            m_compassSmoother.reset();
        return;
    }
    // The source keeps no registration per kind to drop: the positions are registered again.
    if (m_compassSmoother && source) {
        source->removeListener(self);
        source->addListener(self, qor::sense::ImprovedPosition, qor::List<qor::Parameter>(), false);
    }
    m_compassSmoother.reset();
    m_dCompassAngle = 0.0;
}

pz::Quat<double> CPositionTrackerSceneObject::ArrowOrientation() const
{
    return m_pObject ? m_pObject->GetOrientation() : pz::Quat<double>(0.0, 0.0, 0.0, 1.0);
}

// Gives the rotation for a map that follows the tracker; modes not named here, and a missing
// object, give the identity.
pz::Quat<double> CPositionTrackerSceneObject::GetMapOrientation() const
{
    switch (m_mapRotationMode) {
    case qor::EFollowPositionMapRotationPositionHeading:
        return ArrowOrientation();
    case qor::EFollowPositionMapRotationCompass:
        // When the nodes follow the rotation, onNewData has already turned the arrow by the
        // compass angle, so its own orientation is the answer. Otherwise the stored angle is
        // applied here.
        if (!m_compassSmoother || m_followsMapRotation || !m_pObject)
            return ArrowOrientation();
        return m_pObject->GetOrientation(m_dCompassAngle);
    case qor::EFollowPositionMapRotationFixed:
        return m_pObject ? m_pObject->GetOrientation(m_dFixedHeading) : pz::Quat<double>(0.0, 0.0, 0.0, 1.0);
    default:
        return pz::Quat<double>(0.0, 0.0, 0.0, 1.0);
    }
}

// Scales the arrow by the metres a pixel covers at its distance. 1000 metres per pixel at 96 DPI
// with a factor of 1 gives 0.0093, and 192 DPI doubles that to 0.0186.
double CPositionTrackerSceneObject::GetArrowAutoScale(const ICamera* camera, const IView* view,
                                                      const pz::Vec3<double>& position) const
{
    // Stays -1 without a camera or view, or when the conversion fails, and so makes the result
    // negative for a positive m_dScaleFactor.
    double metresPerPixel = -1.0;
    if (camera && view) {
        const pz::Vec3<double> d = camera->GetPosition() - position;
        // The positions are in units of the earth's radius, hence the factor kEarthRadius before
        // the conversion to metres per pixel.
        const double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        float out = 0.0f;
        if (view->GetCurrentPixeltoMetersConversion(out, float(distance * kEarthRadius)))
            metresPerPixel = out;
    }
    const int dpi = view ? view->GetDPI() : 96;
    return metresPerPixel * kArrowScalePerMetre * (dpi / 96.0) * m_dScaleFactor;
}

} // namespace qorImpl
