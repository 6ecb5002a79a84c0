/*
 * Prices links for electric bikes by the battery energy they use. The calculator turns speed,
 * length, grade, surface and air into watt-hours, and the evaluator scales these into cost units,
 * 500 to the watt-hour. SetInfo must succeed before links are priced, because it builds the
 * calculator. GetLinkCost remembers the link, direction and side it priced last, and the
 * no-through-traffic penalty reads them afterwards. The const pricing methods also write a
 * pressure cache and a day/night cache, so one instance keeps state between calls.
 */
#include <Routing/Dijkstra/RoutingLinkEval_EBike.h>

#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Engine/Navigation/UserRoadblocks.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Math/SunPosition.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <cfloat>
#include <cmath>

namespace {

// Road types 25 (ferries) and 26: the battery rests.
bool IsEnergyFree(const DBReader::TLinkRoutingData& link)
{
    return link.nbLinkDrawType == kRoadTypeFerry || link.nbLinkDrawType == kRoadTypeNoEnergy;
}

// Engine units per degree.
constexpr double kEngineUnitsPerDegree = 3200000.0;
// Below this altitude the pressure falls linearly.
constexpr float kLinearPressureTopM = 1500.0f;
// Altitudes this close share a cached pressure.
constexpr float kPressureCacheSpanM = 100.0f;

// FLT_MAX marks a waypoint without a temperature. It has to be replaced here, because the kelvin
// sums built from the result would otherwise be useless.
float TemperatureOf(const CRouteWaypoint& wp)
{
    const float t = wp.GetTemperature();
    return t == FLT_MAX ? EBikeEnergyCalculator::kDefaultTemperatureC : t;
}

} // namespace

// Folds the parameters into ready products once, so that pricing a link needs little more than
// multiplication. In the user's own profile a value of 0 means "not set" and falls back to the
// general parameters. The last argument is ignored.
EBikeEnergyCalculator::EBikeEnergyCalculator(const IRoutingParameters& params, const IRoutePreferencesData& prefs,
                                             const CRouteWaypoint& start, const CRouteWaypoint& destination,
                                             unsigned)
{
    const IRoutingParameters::TBikeProfileParams& profile = params.GetBikeProfileParams(prefs.GetBikeProfileId());
    const IRoutingParameters::TBikeParams& bike = params.GetBikeParams();
    const IRoutingParameters::TEBikeParams& ebike = params.GetEBikeParams();
    const IRoutingParameters::TEnvironmentParams& env = params.GetEnvParams();
    const qor::ElectricBikeProfile& own = prefs.GetEBikeProfile();

    m_dragArea = bike.m_dragCoefficient * env.m_frontalAreaM2;
    const float bikeMass = own.bikeMass != 0.0f ? own.bikeMass : profile.m_bikeMassKg;
    const float riderMass = own.bikerMass != 0.0f ? own.bikerMass : bike.m_defaultRiderMassKg;
    m_weightN = (riderMass + bikeMass) * env.m_gravity;
    // One rolling force in newtons per surface, in the profile's order. Link pricing looks them up
    // by surface type, and the reference energy uses surface 0.
    m_rollForces.reserve(profile.m_rollingResistance.size());
    for (float r : profile.m_rollingResistance)
        m_rollForces.push_back(m_weightN * r);
    m_auxDayW = own.auxConsumptionDay != 0.0f ? own.auxConsumptionDay : ebike.m_auxPowerDayW;
    m_auxNightW = own.auxConsumptionNight != 0.0f ? own.auxConsumptionNight : ebike.m_auxPowerNightW;
    // Type 1 draws a reduced share of the power from the battery. With a reduction of 0.4 and
    // efficiencies of 0.8 and 0.9 the factor is 0.6 / 0.72 = 0.83 battery watts per watt at the
    // wheel.
    const float share = own.type == 1 ? 1.0f - ebike.m_type1EnergyReduction : 1.0f;
    const float efficiency = ebike.m_motorEfficiency * ebike.m_drivetrainEfficiency;
    // Without an efficiency the factor is 0 instead of a division by zero, and only the auxiliary
    // consumption is left.
    m_powerFactor = efficiency > 0.0f ? share / efficiency : 0.0f;
    m_seaLevelPa = env.m_seaLevelPressurePa;
    m_tempStartC = TemperatureOf(start);
    m_tempDestC = TemperatureOf(destination);
    // Air density is pressure / (R * T), and drag needs half of it, hence the 2. With R = 287 and
    // 15 degrees C the divisor is about 165400, so 101325 Pa gives 0.61, half of 1.225 kg/m3. The
    // temperature must be in kelvin.
    m_airDivStart = 2.0f * env.m_gasConstant * (273.15f + m_tempStartC);
    m_airDivDest = 2.0f * env.m_gasConstant * (273.15f + m_tempDestC);
}

// Keeps one cached result. The temperature is part of the key because the start and destination
// sides may differ. The cached altitude remains the one the pressure was computed for, so a long
// climb in small steps leaves the 100 m span and is computed anew. An altitude of -1000 marks the
// empty cache.
float EBikeEnergyCalculator::GetAmbientPressurePA(float altitudeM, bool side) const
{
    const float temperature = GetTemperatureC(side);
    if (m_cachedAltitudeM != -1000.0f && std::fabs(altitudeM - m_cachedAltitudeM) <= kPressureCacheSpanM &&
        m_cachedTemperatureC == temperature)
        return m_cachedPressurePa;
    float pressure;
    // With 101325 Pa at sea level, 1000 m gives 101325 - 11300 = 90025 Pa. Higher up the
    // barometric formula takes over: 2000 m at 15 degrees C gives about 79500 Pa.
    if (altitudeM < kLinearPressureTopM)
        pressure = m_seaLevelPa - 11.3f * altitudeM;
    else
        pressure = m_seaLevelPa * std::pow(1.0f - 0.0065f * altitudeM / (273.15f + temperature), 5.255f);
    m_cachedAltitudeM = altitudeM;
    m_cachedTemperatureC = temperature;
    m_cachedPressurePa = pressure;
    return pressure;
}

// Grade force in newtons from the height difference between the two ends; rises and dips in
// between cancel out. With a weight of 1000 N, climbing 10 m over 200 m gives 50 N, and the
// opposite direction gives -50 N.
float EBikeEnergyCalculator::GradeForce(const DBReader::TLinkRoutingData& link, bool dir) const
{
    // A link of no length has no grade to climb.
    if (!link.pElvSamples || link.unElvSampleCount < 2 || link.unLength == 0)
        return 0.0f;
    const float first = link.pElvSamples[0];
    const float last = link.pElvSamples[link.unElvSampleCount - 1];
    const float deltaH = dir ? last - first : first - last;
    return m_weightN * deltaH / float(link.unLength);
}

// The side picks the divisor: true uses the start's temperature, false the destination's. A
// divisor that is not positive yields no drag.
float EBikeEnergyCalculator::DragForce(float speedMps, float pressurePa, bool side) const
{
    const float div = side ? m_airDivStart : m_airDivDest;
    return div > 0.0f ? m_dragArea * pressurePa / div * speedMps * speedMps : 0.0f;
}

// Day or night is settled once per side, by the first link that asks, and then holds for later
// links on that side. This saves a sun position per link. The time used is the moment of that
// first call, not the expected arrival.
float EBikeEnergyCalculator::AuxPower(const DBReader::TLinkRoutingData& link, bool dir, bool side) const
{
    const int i = side ? 1 : 0;
    if (!m_dayKnown[i]) {
        // The end at which the link is entered in the given direction.
        const pz::Vec2<int>& entry = dir ? link.ptStart : link.ptEnd;
        pz::Time now;
        now.SetUniversalTime();
        const pz::Vec3<double> place(double(entry.x) / kEngineUnitsPerDegree, double(entry.y) / kEngineUnitsPerDegree, 0.0);
        m_isDay[i] = !pz::SunPositionHelper::IsNight(place, now);
        m_dayKnown[i] = true;
    }
    return m_isDay[i] ? m_auxDayW : m_auxNightW;
}

// The part of the resistance that does not depend on speed; GetForceDynamic supplies the rest.
float EBikeEnergyCalculator::GetForceStatic(const DBReader::TLinkRoutingData& link, bool dir) const
{
    return GradeForce(link, dir) + GetRollForce(link.unSurfaceType);
}

// The first elevation sample stands for the altitude of the whole link, in either direction.
// Without samples the air is taken at sea level.
float EBikeEnergyCalculator::GetForceDynamic(float speedMps, const DBReader::TLinkRoutingData& link, bool,
                                             bool side) const
{
    const float pressure = link.pElvSamples && link.unElvSampleCount > 0
                               ? GetAmbientPressurePA(link.pElvSamples[0], side)
                               : m_seaLevelPa;
    return DragForce(speedMps, pressure, side);
}

// Battery energy in watt-hours. At 18 km/h over 500 m the ride takes 0.0278 h at 5 m/s; 20 N with
// a factor of 1.25 need 125 W, and 5 W of auxiliary power make it 3.6 Wh.
float EBikeEnergyCalculator::Energy(float speedKmh, float lengthM, float gradeForce, const float* firstSample,
                                    const DBReader::TLinkRoutingData& link, bool dir, bool side) const
{
    if (IsEnergyFree(link))
        return 0.0f;
    // The speed must be above zero here. EnergyCost filters out other speeds before it calls.
    const float hours = lengthM / (1000.0f * speedKmh);
    const float v = speedKmh / 3.6f;
    const float pressure = firstSample ? GetAmbientPressurePA(*firstSample, side) : m_seaLevelPa;
    const float force = DragForce(v, pressure, side) + GetRollForce(link.unSurfaceType) + gradeForce;
    float power = force * m_powerFactor * v;
    // Downhill recovers nothing, and the rider is not credited.
    if (power < 0.0f)
        power = 0.0f;
    // Auxiliary power is added after the clamp, so a descent still drains the battery for as long
    // as it lasts.
    return hours * (power + AuxPower(link, dir, side));
}

float EBikeEnergyCalculator::GetEnergyForLinkWH(float speedKmh, const DBReader::TLinkRoutingData& link, bool dir,
                                                bool side) const
{
    const float* first = link.pElvSamples && link.unElvSampleCount > 0 ? link.pElvSamples : nullptr;
    return Energy(speedKmh, float(link.unLength), GradeForce(link, dir), first, link, dir, side);
}

// Prices a stretch of the given length with the link's surface and road type, but without grade
// and at sea-level pressure.
float EBikeEnergyCalculator::GetFlatEnergyWH(float speedKmh, float lengthM, const DBReader::TLinkRoutingData& link,
                                             bool dir, bool side) const
{
    return Energy(speedKmh, lengthM, 0.0f, nullptr, link, dir, side);
}

// Energy for rolling alone on surface 0, without grade, drag or auxiliary power. The speed cancels
// out: 10 N with a factor of 1 over 3600 m gives 10 Wh at any positive speed.
float EBikeEnergyCalculator::GetRefEnergy(unsigned distanceM, float speedMps) const
{
    if (!(speedMps > 0.0f))
        return 0.0f;
    const float hours = float(double(distanceM) / (double(speedMps) * 3600.0));
    return GetRollForce(0) * m_powerFactor * speedMps * hours;
}

// The evaluator owns its calculator.
CElectricBikeRoutingLinkEval::~CElectricBikeRoutingLinkEval()
{
    delete m_energyCalc;
}

bool CElectricBikeRoutingLinkEval::SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination,
                                           const IRoutePreferencesData* prefs,
                                           const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic,
                                           IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval,
                                           bool closuresAsRoadblocks)
{
    if (!CBikeRoutingLinkEval::SetInfo(start, destination, prefs, mapValues, traffic, roadblocks, cdmEval,
                                       closuresAsRoadblocks))
        return false;
    // A repeated SetInfo replaces the calculator of the previous request.
    delete m_energyCalc;
    // The platform heap answers null when it is exhausted.
    m_energyCalc = new
        EBikeEnergyCalculator(*m_params, *prefs, start, destination, mapValues ? mapValues->ELEVATION_STEP : 0);
    if (!m_energyCalc)
        return false;
    m_lastDir = true;
    // The pointer refers to a link of an earlier request; clearing it makes the penalty return 0
    // until a link has been priced.
    m_lastLink = nullptr;
    // The base class has a member of the same name, so the qualifier is needed to read that one.
    m_astarSpeedMps = float(CBikeRoutingLinkEval::m_astarSpeedMps);
    return true;
}

// The order of the tests decides: a link closed to bikes gets walking speed even if it is a ferry
// or stairs. The direction matters only for ferries.
float CElectricBikeRoutingLinkEval::GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const
{
    const float w = WalkSpeed();
    if (link.unAttributes & m_restrictedTypeMask)
        return w;
    if (link.unAttributes & kLinkFerry)
        return MapSpeed(link, dir);
    if (link.nbLinkDrawType == kRoadTypeStairs)
        return w * m_bikeParams->m_pushSpeedFactor;
    return SurfaceSpeed(link);
}

float CElectricBikeRoutingLinkEval::GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const
{
    return GetLinkCostSpeedF(link, dir);
}

// Turns energy into cost: 3.6 Wh become 1800. The length argument counts only when flat is set;
// otherwise the link's own length is used.
unsigned CElectricBikeRoutingLinkEval::EnergyCost(float speedKmh, float lengthM, const TLinkRoutingData& link,
                                                  bool dir, bool side, bool flat) const
{
    // Tested before the speed, so these road types cost 0 even when their speed is 0.
    if (IsEnergyFree(link))
        return 0;
    // A ferry without a speed, or a track speed rounded to nothing, takes forever.
    if (!(speedKmh > 0.0f))
        return kClosedCost;
    const float wh = flat ? m_energyCalc->GetFlatEnergyWH(speedKmh, lengthM, link, dir, side)
                          : m_energyCalc->GetEnergyForLinkWH(speedKmh, link, dir, side);
    return RoundCost(double(wh * 500.0f));
}

unsigned CElectricBikeRoutingLinkEval::GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                                                   const ICostListener& listener) const
{
    // Stored before the roadblock test, so that a later penalty refers to this link even if it is
    // blocked. Only the address is kept, so the link must stay alive until the penalty has been
    // asked for.
    m_lastSide = side;
    m_lastLink = &link;
    m_lastDir = dir;
    unsigned cost;
    if (UserRoadblockCost(link, dir, listener, 3, cost))
        return cost;
    const float speed = GetLinkCostSpeedF(link, dir);
    // The fraction is cut off, 17.9 becoming 17. The test keeps a negative speed out of the
    // conversion to unsigned.
    if (m_cdmEval)
        m_cdmEval->UpdateAverageSpeed(side, speed > 0.0f ? unsigned(speed) : 0u);
    return EnergyCost(speed, float(link.unLength), link, dir, side, false);
}

// The parameter is taken as a length in metres and priced as extra flat riding on the last link,
// so that the penalty is energy like the link costs. GetLinkCost must therefore run first.
unsigned CElectricBikeRoutingLinkEval::GetConnectionPenalty_ToNoThroughTraffic(bool entering) const
{
    if (!m_lastLink)
        return 0;
    // Only the length and the samples differ from the link priced last, so that link answers for
    // its flat stretch without a copy of its record.
    const float lengthM = float(m_params->GetPenaltyForEnteringNoThroughTrafficLinks(true, entering));
    return EnergyCost(GetLinkCostSpeedF(*m_lastLink, m_lastDir), lengthM, *m_lastLink, m_lastDir, m_lastSide, true);
}

// Puts a distance on the same scale as the link costs. Before a successful SetInfo there is no
// calculator and the result is 0.
unsigned CElectricBikeRoutingLinkEval::RollingCost(unsigned distanceM) const
{
    return m_energyCalc ? RoundCost(double(m_energyCalc->GetRefEnergy(distanceM, m_astarSpeedMps) * 500.0f)) : 0;
}

// A U-turn costs as much as rolling 2000 m: with 10 N and a factor of 1 that is 5.56 Wh, or 2778
// units.
unsigned CElectricBikeRoutingLinkEval::GetUTurnPenalty() const
{
    return RollingCost(2000);
}

unsigned CElectricBikeRoutingLinkEval::GetAstarCost(unsigned distanceM) const
{
    return RollingCost(distanceM);
}
