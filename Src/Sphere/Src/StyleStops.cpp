// Zoom-stop evaluation: a stops container's children are its stops, keyed by zoom level; the value
// at a zoom is the lower stop's, eased towards the upper stop's.
#include <Sphere/EasingFunctions.h>
#include <Sphere/StyleContainer.h>
#include <Platform/Types.h>

namespace {

// Each kind: how a stop's value is read, how an upper stop's is (false when the stop has no entry
// at all for id), and the blend.
struct DoubleKind {
    using TValue = double;
    static bool Read(const IStyleContainer& stop, int id, double& out) { return stop.GetDoubleValue(id, out); }
    static bool ReadUpper(const IStyleContainer& stop, int id, double& out) { return Read(stop, id, out); }
    static double Blend(double lower, double upper, double f) { return lower + (upper - lower) * f; }
};

struct UInt32Kind {
    using TValue = unsigned int;
    static bool Read(const IStyleContainer& stop, int id, unsigned int& out) { return stop.GetUInt32Value(id, out); }
    // An unset value reads as 0; the marker survives the read only when there is no entry.
    static bool ReadUpper(const IStyleContainer& stop, int id, unsigned int& out)
    {
        unsigned int value = IStyleContainer::kUnsetValue;
        if (!stop.GetUInt32Value(id, value) && value == IStyleContainer::kUnsetValue)
            return false;
        out = value;
        return true;
    }
    // The factor truncated: for the usual curves a step to the upper value at the upper key.
    static unsigned int Blend(unsigned int lower, unsigned int upper, double f)
    {
        const uint32 steps = static_cast<uint32>(static_cast<long long>(f));
        return lower + (upper - lower) * steps;
    }
};

struct ColorKind : UInt32Kind {
    // Alpha, red, green, blue, each eased on its own.
    static unsigned int Blend(unsigned int lower, unsigned int upper, double f)
    {
        unsigned int out = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const double low = static_cast<double>((lower >> shift) & 0xFF);
            const double high = static_cast<double>((upper >> shift) & 0xFF);
            const long long channel = static_cast<long long>(low + (high - low) * f);
            out |= static_cast<unsigned int>(channel & 0xFF) << shift;
        }
        return out;
    }
};

struct BoolKind {
    using TValue = bool;
    static bool Read(const IStyleContainer& stop, int id, bool& out) { return stop.GetBoolValue(id, out); }
    static bool ReadUpper(const IStyleContainer& stop, int id, bool& out) { return Read(stop, id, out); }
    static bool Blend(bool lower, bool upper, double f) { return f == 0.0 ? lower : lower || upper; }
};

} // namespace

template <class Kind>
bool IStyleContainer::ComputeFromStops(typename Kind::TValue& out, IStyleContainer* stops, int id, int zoom,
                                       int defaultEasing)
{
    if (!stops || stops->m_children.empty())
        return false;
    // A stored 0 selects the caller's default, as an absent or unset one does.
    unsigned int easing = 0;
    const int type = stops->GetUInt32Value(eComponentEasingType, easing) && easing != 0 ? static_cast<int>(easing)
                                                                                        : defaultEasing;
    const TChildren& children = stops->m_children;
    auto upper = children.lower_bound(zoom);
    if (upper == children.begin())
        return upper->second && Kind::Read(*upper->second, id, out);
    auto lower = upper;
    --lower;
    const bool found = lower->second && Kind::Read(*lower->second, id, out);
    if (upper == children.end())
        return found;
    // An upper stop without an entry for id keeps the lower value.
    typename Kind::TValue upperValue = typename Kind::TValue();
    if (!upper->second || !Kind::ReadUpper(*upper->second, id, upperValue))
        return found;
    const float t = static_cast<float>(zoom - lower->first) / static_cast<float>(upper->first - lower->first);
    const double f = EasingFunctions::tweenEasingFunction(static_cast<double>(t),
                                                          static_cast<ICameraView::easingType>(type));
    out = Kind::Blend(out, upperValue, f);
    return found;
}

bool IStyleContainer::ComputeDoubleValueFromStops(double& out, IStyleContainer* stops, int id, int zoom,
                                                  int defaultEasing)
{
    return ComputeFromStops<DoubleKind>(out, stops, id, zoom, defaultEasing);
}

bool IStyleContainer::ComputeUINT32ValueFromStops(unsigned int& out, IStyleContainer* stops, int id, int zoom,
                                                  int defaultEasing)
{
    return ComputeFromStops<UInt32Kind>(out, stops, id, zoom, defaultEasing);
}

bool IStyleContainer::ComputeBOOLValueFromStops(bool& out, IStyleContainer* stops, int id, int zoom,
                                                int defaultEasing)
{
    return ComputeFromStops<BoolKind>(out, stops, id, zoom, defaultEasing);
}

bool IStyleContainer::ComputeColorUINT32ValueFromStops(unsigned int& out, IStyleContainer* stops, int id, int zoom,
                                                       int defaultEasing)
{
    return ComputeFromStops<ColorKind>(out, stops, id, zoom, defaultEasing);
}
