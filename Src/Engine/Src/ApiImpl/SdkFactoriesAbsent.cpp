// The factories of capabilities this SDK lacks: driver assistance, driver behaviour and ride
// sharing. Whatever the arguments, nothing is made: null and -45.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

// The type of out alone selects among the factories that take a network configuration and a flag,
// since those parameters are the same in each; Nothing deduces its interface from out as well. The
// configuration is never read, so its contents cannot change the answer.
int CSdk::Produce(qor::adas::IObjectLaneDetector*& out, const qor::adas::NeuralNetworkConfiguration&, bool)
{
    return Nothing(out);
}
int CSdk::Produce(qor::adas::IObjectDetector*& out, const qor::adas::NeuralNetworkConfiguration&, bool)
{
    return Nothing(out);
}
// The list itself is refused, not handed out empty, so a caller has to check the pointer before
// iterating.
int CSdk::Produce(qor::IList<qor::adas::DetectedObject>*& out) { return Nothing(out); }
int CSdk::Produce(qor::adas::ILaneDetector*& out, const qor::adas::NeuralNetworkConfiguration&, bool)
{
    return Nothing(out);
}
int CSdk::Produce(qor::adas::IBrakeClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool)
{
    return Nothing(out);
}
int CSdk::Produce(qor::adas::ITrafficSignClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool)
{
    return Nothing(out);
}
int CSdk::Produce(qor::adas::IVehicleClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool)
{
    return Nothing(out);
}
int CSdk::Produce(qor::adas::ISignClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool)
{
    return Nothing(out);
}
// Four overloads share this out type, so the third argument (a string or an
// InitializationConfiguration) and the listener's interface tell them apart. The data source
// arrives by value and is not stored: the parameter's reference goes away with the parameter, and
// nothing here keeps the source alive or calls the listener.
int CSdk::Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>, const qor::String&,
                  qor::Listener<qor::adas::IQorvaneADASListener>)
{
    return Nothing(out);
}
int CSdk::Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>, const qor::String&,
                  qor::Listener<qor::adas::IPellucorADASListener>)
{
    return Nothing(out);
}
// The configuration is neither read nor kept, so the caller need not keep it alive after the call.
int CSdk::Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>,
                  const qor::adas::InitializationConfiguration&, qor::Listener<qor::adas::IQorvaneADASListener>)
{
    return Nothing(out);
}
int CSdk::Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>,
                  const qor::adas::InitializationConfiguration&, qor::Listener<qor::adas::IPellucorADASListener>)
{
    return Nothing(out);
}
// Nothing overwrites out without releasing what it held, so a caller reusing a pointer must keep
// its own copy of the earlier object.
int CSdk::Produce(qor::adas::IADASBenchmark*& out) { return Nothing(out); }
int CSdk::Produce(qor::adas::IPerformanceStats*& out) { return Nothing(out); }
int CSdk::Produce(qor::adas::IPerformanceStatsUtils*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::adas::NNEngineType>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::adas::Line>*& out) { return Nothing(out); }

// As with the ADAS factories, the source is held only for the call and the flag has no effect.
int CSdk::Produce(qor::bh::IDriverBehaviour*& out, std::shared_ptr<qor::sense::IDataSource>, bool)
{
    return Nothing(out);
}
int CSdk::Produce(qor::bh::IMappedDrivingEvent*& out) { return Nothing(out); }
int CSdk::Produce(qor::bh::IDrivingScores*& out) { return Nothing(out); }
int CSdk::Produce(qor::bh::IDriverBehaviourAnalysis*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::bh::IMappedDrivingEvent>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::bh::IDriverBehaviourAnalysis>*& out) { return Nothing(out); }

int CSdk::Produce(qor::vrp::rs::IRide*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::rs::IRide>*& out) { return Nothing(out); }
// The result reports the lacking capability and says nothing about the preferences, which are not
// looked at; no driver exists to notify the listener.
int CSdk::Produce(qor::vrp::rs::IDriver*& out, const qor::vrp::rs::DriverPreferences&,
                  qor::Listener<qor::vrp::rs::IDriverListener>)
{
    return Nothing(out);
}
int CSdk::Produce(qor::vrp::rs::IRider*& out, qor::Listener<qor::vrp::rs::IRiderListener>) { return Nothing(out); }
int CSdk::Produce(qor::vrp::rs::IFleet*& out) { return Nothing(out); }

} // namespace qorImpl
