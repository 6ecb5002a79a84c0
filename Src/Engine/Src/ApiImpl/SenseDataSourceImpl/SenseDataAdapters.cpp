/*
 * Converts sensor records between the engine's form and the public one. Outward, BuildDataAdapter
 * and toQor wrap an engine record in an adapter, whose getters mostly read the record when called.
 * Inward, DataAdapter::Convert builds a new engine record from the public getters, while toEsm
 * first tries to unwrap a record that was wrapped here. Enumeration values are checked against a
 * range in both directions, because the two sides do not share every value. An input that cannot
 * be converted gives a null pointer.
 */
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>

#include <API/Error.h>
#include <API/Sdk.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Utils/System.h>


using namespace esm::datatypes;

namespace {

// value when it lies in [low, high], else 0: every enumeration's fallback, both ways.
int Within(int value, int low, int high)
{
    return value >= low && value <= high ? value : 0;
}

// 1 to 4 and 6 are health values of both sides; 5 (an unspecified failure) is not public.
int Health(int value)
{
    // 6 needs its own test because it lies beyond the gap: 4 stays 4, 5 falls to 0 and 6 stays 6.
    return value == 6 ? 6 : Within(value, 1, 4);
}

// The formats both sides know: 1 to 5 and 7 to 9.
int PixelFormat(int value)
{
    // 6 is inside Within's range and has to be taken out beforehand.
    return value == 6 ? 0 : Within(value, 1, 9);
}

} // namespace

namespace qor2esm {

qor::sense::EUnitOfMeasurement AccelerationDataAdapter::getUnit() const
{
    // Any unit other than metres per second squared is reported as 0.
    return qor::sense::EUnitOfMeasurement(m_record->GetUnit() == IDeviceAcceleration::UM_MetersPerSecondSquared ? 1 : 0);
}

qor::sense::IActivity::EActivityType ActivityDataAdapter::getActivityType() const
{
    // An engine value of 8 reads as 0 here, although Convert lets 8 through in the other
    // direction.
    return EActivityType(Within(m_record->GetActivityType(), 1, 7));
}

qor::sense::IActivity::EActivityConfidence ActivityDataAdapter::getActivityConfidence() const
{
    return EActivityConfidence(Within(m_record->GetActivityConfidence(), 1, 3));
}

qor::sense::IBattery::EBatteryState BatteryDataAdapter::getBatteryState() const
{
    return EBatteryState(Within(m_record->GetBatteryState(), 1, 4));
}

qor::sense::IBattery::EBatteryHealth BatteryDataAdapter::getBatteryHealth() const
{
    return EBatteryHealth(Health(m_record->GetBatteryHealth()));
}

qor::sense::IBattery::EPluggedType BatteryDataAdapter::getPluggedType() const
{
    return EPluggedType(Within(m_record->GetPluggedType(), 1, 3));
}

qor::sense::ICompass::EAccuracy CompassDataAdapter::getAccuracy() const
{
    return EAccuracy(Within(m_record->GetAccuracy(), 1, 3));
}

qor::sense::IOrientation::EOrientationType OrientationDataAdapter::getDeviceOrientation() const
{
    return EOrientationType(Within(m_record->GetDeviceOrientation(), 1, 4));
}

qor::sense::IOrientation::EFaceType OrientationDataAdapter::getFaceType() const
{
    return EFaceType(Within(m_record->GetFaceType(), 1, 2));
}

qor::sense::ITemperature::ETemperatureLevel TemperatureDataAdapter::getTemperatureLevel() const
{
    return ETemperatureLevel(Within(m_record->GetTemperatureLevel(), 1, 5));
}

// ---- Camera ----

CameraDataAdapter::CameraDataAdapter(const DataPtr& record) : RecordAdapter(record)
{
    // The configuration is copied field by field at construction, so later reads come from
    // m_configuration and not from the record.
    const ICameraFrame::TCameraConfiguration& c = m_record->GetCameraConfiguration();
    qor::sense::CameraConfiguration& p = m_configuration;
    p.horizontalFieldOfView = c.horizontalFieldOfView;
    p.verticalFieldOfView = c.verticalFieldOfView;
    p.frameWidth = c.frameWidth;
    p.frameHeight = c.frameHeight;
    // The pixel format belongs to the image's metadata, not to the camera configuration. A frame
    // without an image reports 0.
    const pz::shared_ptr<IImageData> image = m_record->GetImage();
    p.pixelFormat = qor::EImagePixelFormat(image ? PixelFormat(image->GetMetadata().pixelFormat) : 0);
    p.frameRate = c.frameRate;
    p.orientation = qor::sense::IOrientation::EOrientationType(Within(c.orientation, 1, 4));
    p.horizontalFocalLength = c.horizontalFocalLength;
    p.verticalFocalLength = c.verticalFocalLength;
    p.minimumFocalLength = c.minimumFocalLength;
    p.physicalSensorWidth = c.physicalSensorWidth;
    p.physicalSensorHeight = c.physicalSensorHeight;
    p.exposure = c.exposure;
    p.minimumExposure = c.minimumExposure;
    p.maximumExposure = c.maximumExposure;
    p.exposureTargetOffset = c.exposureTargetOffset;
    p.iso = c.ISO;
    p.minimumIso = c.minimumISO;
    p.maximumIso = c.maximumISO;
}

// Either step may come up empty, the image or its buffer; both give a null pointer, which the
// three getters below test for.
pz::shared_ptr<ISystemBuffer> CameraDataAdapter::SystemBuffer() const
{
    const pz::shared_ptr<IImageData> image = m_record->GetImage();
    return image ? image->GetBuffer() : pz::shared_ptr<ISystemBuffer>();
}

std::pair<const void*, unsigned long> CameraDataAdapter::getBuffer() const
{
    const pz::shared_ptr<ISystemBuffer> buffer = SystemBuffer();
    if (!buffer)
        return {nullptr, 0};
    // The caller gets a bare address and size without ownership; the local handle on the buffer is
    // dropped on return.
    const TBufferView view = buffer->GetBuffer();
    return {view.first, view.second};
}

const void* CameraDataAdapter::getDirectBuffer() const
{
    const pz::shared_ptr<ISystemBuffer> buffer = SystemBuffer();
    return buffer ? buffer->GetDirectBuffer() : nullptr;
}

qor::sense::EDirectBufferType CameraDataAdapter::getDirectBufferType() const
{
    const pz::shared_ptr<ISystemBuffer> buffer = SystemBuffer();
    // Process memory is the one engine type with a public counterpart here. Another type, or no
    // buffer at all, gives 0.
    return qor::sense::EDirectBufferType(buffer && buffer->GetDirectBufferType() == esm::DBT_ProcessMemory ? 1 : 0);
}

// ---- Improved position ----

ImprovedPositionDataAdapter::ImprovedPositionDataAdapter(const DataPtr& record) : PositionGetters(record)
{
    // The satellite time is the universal time at which this adapter was built, not a value from
    // the record. Two adapters made from one record can therefore differ in it.
    pz::Time now;
    now.SetUniversalTime();
    m_satelliteTime = now.GetLongTimeStamp();
}

ImprovedPositionDataAdapter::~ImprovedPositionDataAdapter()
{
    // The adapter owns m_signpost. It stays null until getRoadInfoImage first needs it, and
    // deleting null does nothing.
    delete m_signpost;
}

void ImprovedPositionDataAdapter::UpdateRoadInfo(const pz::vector<DBReader::TLinkName>& names, const char* countryCode,
                                                 double speedLimit, unsigned int modifier)
{
    m_roadAddress.Clear();
    // The road codes add up over calls; only the address starts afresh.
    for (const DBReader::TLinkName& name : names) {
        // The kind of a name decides its use. With a valid shield it is a road code, stored as the
        // street number and also added to m_roadInfos; with Invalid it is the plain street name.
        const qor::ERoadShieldType shield = qor::ERoadShieldType(name.m_uiKind);
        if (shield != qor::ERoadShieldType::Invalid) {
            m_roadAddress.SetFieldName(name.m_strName.GetPtr(), qor::AF_StreetNumber);
            qorImpl::TRoadInfo info;
            info.Set(name.m_strName, shield);
            m_roadInfos.AddItemImpl(info, -1);
        } else {
            m_roadAddress.SetFieldName(name.m_strName.GetPtr(), qor::AF_StreetName);
        }
    }
    // A null country code is stored as an empty string.
    m_roadAddress.SetFieldName(countryCode ? countryCode : "", qor::AF_CountryCode);
    m_roadLocalization = true;
    m_roadModifier = modifier;
    // Zero stands for no limit known: negative values become 0.0, and so does NaN, since its
    // comparison with 0.0 is false.
    m_roadSpeedLimit = speedLimit > 0.0 ? speedLimit : 0.0;
}

// Clears the address, the flags and the limit but leaves m_roadInfos alone, so the codes gathered
// so far still reach getRoadInfoImage.
void ImprovedPositionDataAdapter::ResetRoadInfo()
{
    m_roadAddress.Clear();
    m_roadLocalization = false;
    m_roadModifier = 0;
    m_roadSpeedLimit = 0.0;
}

// Draws the collected road codes into a new icon on each call. The signpost helper is created on
// the first call and kept for later ones. Failures return a default image, and the reason is left
// in apiError.
qor::RoadInfoImage ImprovedPositionDataAdapter::getRoadInfoImage() const
{
    if (!m_signpost) {
        // The platform allocator answers null when the heap refuses.
        m_signpost = new qorImpl::CSignpostDetails(true);
        if (!m_signpost) {
            // The default is made first: making it records a result of its own.
            qor::RoadInfoImage fallback;
            qor::TypedApiError<int>::apiError = -14;
            return fallback;
        }
    }
    // Filled again on every call, because UpdateRoadInfo may have added codes or changed the
    // country since the last one.
    m_signpost->Assign(*m_signpost, m_roadInfos, m_roadAddress.GetFieldName(qor::AF_CountryCode));
    qor::ISdk* sdk = qor::SDKPtr;
    if (!sdk)
        return qor::RoadInfoImage();
    qor::IIcon* icon = nullptr;
    const int result = sdk->Produce(icon);
    if (result < 0 || !icon) {
        // A failed call may still have set the icon; its reference is given back before leaving.
        if (icon)
            icon->Release();
        qor::RoadInfoImage fallback;
        // A negative result is passed on as it is. A null icon with a result that is not negative
        // is recorded as 0, so the caller has to look at the image too.
        qor::TypedApiError<int>::apiError = result < 0 ? result : 0;
        return fallback;
    }
    qor::TypedApiError<int>::apiError = 0;
    icon->Assign(m_signpost->GetIcon());
    // The tag makes the image take over the reference obtained from Produce, which is why this
    // path has no Release.
    return qor::RoadInfoImage(icon, qor::AdoptTag{});
}

// ---- Engine to public ----

std::shared_ptr<qor::sense::IData> BuildDataAdapter(DataPtr record)
{
    if (!record)
        return nullptr;
    // The record's own type picks the adapter. DT_Position always gives the plain one here; the
    // improved adapter is made only by toQor.
    switch (record->GetType()) {
    case DT_Position:
        return std::make_shared<PositionDataAdapter>(record);
    case DT_DeviceAcceleration:
        return std::make_shared<AccelerationDataAdapter>(record);
    case DT_DeviceRotationRate:
        return std::make_shared<RotationRateDataAdapter>(record);
    case DT_MagneticField:
        return std::make_shared<MagneticFieldDataAdapter>(record);
    case DT_Attitude:
        return std::make_shared<AttitudeDataAdapter>(record);
    case DT_Orientation:
        return std::make_shared<OrientationDataAdapter>(record);
    case DT_BatteryInformation:
        return std::make_shared<BatteryDataAdapter>(record);
    case DT_Activity:
        return std::make_shared<ActivityDataAdapter>(record);
    case DT_Temperature:
        return std::make_shared<TemperatureDataAdapter>(record);
    case DT_CameraFrame:
        return std::make_shared<CameraDataAdapter>(record);
    case DT_Compass:
        return std::make_shared<CompassDataAdapter>(record);
    case DT_MountInformation: {
        // A mount information pushed by the application is converted as not valid: it never
        // comes back out.
        const pz::shared_ptr<IMountInformation> mount = record->CastPtr<IMountInformation>();
        // The cast can fail even though the type matched, so null is tested before IsValid is
        // called.
        if (!mount || !mount->IsValid())
            return nullptr;
        return std::make_shared<MountInformationAdapter>(record);
    }
    default:
        // Reported at the position the recordings' diagnostics know this check by.
        pz::System::Assert(false, "false", "BuildDataAdapter", "Src/Engine/Src/ApiImpl/SenseDataSourceImpl", 586);
        return nullptr;
    }
}

std::shared_ptr<qor::sense::IPosition> toQor(pz::shared_ptr<esm::datatypes::IPosition> position, bool improved)
{
    if (!position)
        return nullptr;
    // This pointer shares ownership with position but points at its IData base. No second owner is
    // created, and the record lives as long as the adapter holds it.
    const DataPtr record(position, static_cast<IData*>(position.get()));
    if (improved)
        return std::make_shared<ImprovedPositionDataAdapter>(record);
    return std::make_shared<PositionDataAdapter>(record);
}

// A position that came from toQor gives back the very engine record it wraps, so a round trip
// loses nothing. The two adapter classes are tested one after the other.
pz::shared_ptr<esm::datatypes::IPosition> toEsm(std::shared_ptr<qor::sense::IPosition> position)
{
    if (!position)
        return pz::shared_ptr<esm::datatypes::IPosition>();
    if (const auto* adapter = dynamic_cast<const PositionDataAdapter*>(position.get()))
        return adapter->Record();
    if (const auto* adapter = dynamic_cast<const ImprovedPositionDataAdapter*>(position.get()))
        return adapter->Record();
    // Someone else's position (the application's own, a mock): converted, never cast.
    const DataPtr converted = DataAdapter::CreateESMImpl(position);
    // An empty result of the conversion is passed on as a null position.
    return converted ? converted->CastPtr<esm::datatypes::IPosition>() : pz::shared_ptr<esm::datatypes::IPosition>();
}

} // namespace qor2esm

// ---- Public to engine ----

namespace {

template <class T> const T* As(const qor::sense::IData& record)
{
    // A record may report one kind and implement another interface. The pointer cast then gives
    // null instead of throwing, and Convert ends with an empty result.
    return dynamic_cast<const T*>(&record);
}

DataPtr ConvertCamera(long timestamp, const std::shared_ptr<qor::sense::IData>& record)
{
    std::shared_ptr<qor::sense::ICamera> camera = std::dynamic_pointer_cast<qor::sense::ICamera>(record);
    if (!camera)
        return DataPtr();
    const qor::sense::CameraConfiguration* p = camera->getCameraConfiguration();
    // Declared outside the test below because p may point to it until the last field is copied. A
    // camera without a configuration thus yields a frame with default settings.
    const qor::sense::CameraConfiguration empty;
    if (!p)
        p = &empty;
    IImageData::Metadata metadata;
    const int format = int(p->pixelFormat);
    // The format goes into the image's metadata, where CameraDataAdapter reads it back; the size
    // goes into both structures.
    metadata.pixelFormat = esm::EPixelFormat(PixelFormat(format));
    metadata.width = p->frameWidth;
    metadata.height = p->frameHeight;
    // All fields are copied before the camera is moved into the buffer below, as p may point into
    // the camera.
    ICameraFrame::TCameraConfiguration c;
    c.horizontalFieldOfView = p->horizontalFieldOfView;
    c.verticalFieldOfView = p->verticalFieldOfView;
    c.frameWidth = p->frameWidth;
    c.frameHeight = p->frameHeight;
    c.frameRate = p->frameRate;
    c.orientation = EOrientationType(Within(int(p->orientation), 1, 4));
    c.horizontalFocalLength = p->horizontalFocalLength;
    c.verticalFocalLength = p->verticalFocalLength;
    c.minimumFocalLength = p->minimumFocalLength;
    c.physicalSensorWidth = p->physicalSensorWidth;
    c.physicalSensorHeight = p->physicalSensorHeight;
    c.exposure = p->exposure;
    c.minimumExposure = p->minimumExposure;
    c.maximumExposure = p->maximumExposure;
    c.exposureTargetOffset = p->exposureTargetOffset;
    c.ISO = p->iso;
    c.minimumISO = p->minimumIso;
    c.maximumISO = p->maximumIso;
    // The pixels stay the application's: the buffer holds the camera for as long as the image.
    const pz::shared_ptr<ISystemBuffer> buffer = pz::make_shared<DataAdapter::QorCameraDataSystemBuffer>(std::move(camera));
    if (!buffer)
        return DataPtr();
    // The image can be refused as well; a frame is not built without one.
    const pz::shared_ptr<IImageData> image = IImageData::Produce(metadata, buffer);
    if (!image)
        return DataPtr();
    return pz::make_shared<CameraFrame>(timestamp, c, image);
}

} // namespace

esm::EDirectBufferType DataAdapter::QorCameraDataSystemBuffer::GetDirectBufferType() const
{
    // The camera is asked on each call and nothing is cached. This is the reverse of the mapping
    // in getDirectBufferType: 1 becomes DBT_ProcessMemory, anything else DBT_None.
    return int(m_camera->getDirectBufferType()) == 1 ? esm::DBT_ProcessMemory : esm::DBT_None;
}

TBufferView DataAdapter::QorCameraDataSystemBuffer::GetBuffer() const
{
    // The view covers the bytes the camera reports, without a copy.
    const std::pair<const void*, unsigned long> bytes = m_camera->getBuffer();
    return TBufferView(bytes.first, bytes.second);
}

DataPtr DataAdapter::CreateESMImpl(std::shared_ptr<qor::sense::IData> record)
{
    // Convert dereferences its argument at once, so null has to be stopped here.
    return record ? Convert(record) : DataPtr();
}

DataPtr DataAdapter::Convert(const std::shared_ptr<qor::sense::IData>& record)
{
    const qor::sense::IData& data = *record;
    const long t = long(data.getAcquisitionTimestamp());
    // The kind selects a case, and the cast inside confirms that the object really has that
    // interface. When it does not, the case breaks out to the empty result at the end. Switching
    // on the int also sends values without a case there.
    switch (int(data.getType())) {
    case qor::sense::Acceleration:
        if (const auto* r = As<qor::sense::IAcceleration>(data))
            return pz::make_shared<DeviceAcceleration>(
                t, r->getX(), r->getY(), r->getZ(),
                IDeviceAcceleration::EUnitOfMeasurement(int(r->getUnit()) == 1 ? 1 : 0));
        break;
    case qor::sense::Activity:
        if (const auto* r = As<qor::sense::IActivity>(data))
            return pz::make_shared<Activity>(t, EActivityType(Within(int(r->getActivityType()), 1, 8)),
                                             EActivityConfidence(Within(int(r->getActivityConfidence()), 1, 3)));
        break;
    case qor::sense::Attitude:
        // The public record supplies the angles and their noise; the remaining arguments are fixed
        // values, not readings.
        if (const auto* r = As<qor::sense::IAttitude>(data))
            return pz::make_shared<Attitude>(t, r->getYaw(), r->getPitch(), r->getRoll(), r->getYawNoise(),
                                             r->getPitchNoise(), r->getRollNoise(), 0.0, 0.0, 0.0, (signed char)-1,
                                             (signed char)-1, (signed char)-1);
        break;
    case qor::sense::Battery:
        if (const auto* r = As<qor::sense::IBattery>(data)) {
            // Read once, then mapped by the same rule as on the way out: 5 becomes 0 and 6 stays.
            const int health = int(r->getBatteryHealth());
            return pz::make_shared<BatteryInformation>(
                double(t), (signed char)r->getBatteryLevel(), EBatteryState(Within(int(r->getBatteryState()), 1, 4)),
                EBatteryHealth(Health(health)), r->getLowBatteryNoticed(),
                EPluggedType(Within(int(r->getPluggedType()), 1, 3)), (signed char)r->getVoltage(),
                (signed char)r->getTemperature());
        }
        break;
    case qor::sense::Camera:
        return ConvertCamera(t, record);
    case qor::sense::Compass:
        if (const auto* r = As<qor::sense::ICompass>(data))
            return pz::make_shared<Compass>(t, r->getHeading(), EAccuracy(Within(int(r->getAccuracy()), 1, 3)));
        break;
    case qor::sense::MagneticField:
        if (const auto* r = As<qor::sense::IMagneticField>(data))
            return pz::make_shared<MagneticField>(t, r->getX(), r->getY(), r->getZ());
        break;
    case qor::sense::Orientation:
        if (const auto* r = As<qor::sense::IOrientation>(data))
            return pz::make_shared<Orientation>(t, EFaceType(Within(int(r->getFaceType()), 1, 2)),
                                                EOrientationType(Within(int(r->getDeviceOrientation()), 1, 4)));
        break;
    case qor::sense::Position:
        if (const auto* r = As<qor::sense::IPosition>(data)) {
            // As unsigned, a negative quality becomes very large, so one comparison covers both
            // ends: 2 stays 2, while 7 and -1 both become 3.
            const unsigned quality = unsigned(r->getFixQuality());
            return pz::make_shared<Position>(t, long(r->getSatelliteTime()),
                                             r->getProvider() == 1 ? LP_Provider2 : LP_Provider1, r->getLatitude(),
                                             r->getLongitude(), r->getAltitude(), r->getCourse(), r->getSpeed(),
                                             r->getHorizontalAccuracy(), r->getVerticalAccuracy(),
                                             r->getSpeedAccuracy(), r->getCourseAccuracy(),
                                             EFixQuality(quality <= 3 ? quality : 3));
        }
        break;
    case qor::sense::RotationRate:
        if (const auto* r = As<qor::sense::IRotationRate>(data))
            return pz::make_shared<DeviceRotationRate>(t, r->getX(), r->getY(), r->getZ());
        break;
    case qor::sense::Temperature:
        // The level follows from the degrees.
        if (const auto* r = As<qor::sense::ITemperature>(data))
            return pz::make_shared<Temperature>(t, r->getTemperatureDegrees());
        break;
    case qor::sense::MountInformation:
        // The final false is the validity that BuildDataAdapter tests before wrapping a mount
        // record.
        if (const auto* r = As<qor::sense::IMountInformation>(data))
            return pz::make_shared<MountInformation>(t, r->isMountedForCameraUse(), r->isPortraitMode(), false);
        break;
    default:
        break;
    }
    // Reached for an unlisted kind and for an object that does not implement the interface of its
    // kind.
    return DataPtr();
}

// Pairs a public record with its engine form. A null record, a failed conversion and a failed
// allocation all return an empty pointer, so an adapter that is returned has both members set.
pz::shared_ptr<DataAdapter> DataAdapter::produce(std::shared_ptr<qor::sense::IData> record)
{
    if (!record)
        return pz::shared_ptr<DataAdapter>();
    // Converted first: a kind without an engine form allocates nothing.
    DataPtr converted = Convert(record);
    if (!converted)
        return pz::shared_ptr<DataAdapter>();
    pz::shared_ptr<DataAdapter> adapter = pz::make_shared<DataAdapter>();
    if (!adapter)
        return adapter;
    // Moving is possible only now, since Convert above still needed the record.
    adapter->m_public = std::move(record);
    adapter->m_converted = std::move(converted);
    return adapter;
}
