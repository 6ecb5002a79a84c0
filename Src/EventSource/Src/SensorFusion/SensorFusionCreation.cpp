#include <EventSource/SensorFusion/ISensorFusion.h>
#include <EventSource/SensorFusion/SFApiImpl.h>

namespace esm {
namespace sf {

pz::shared_ptr<ISensorFusion> ISensorFusion::CreateSensorFusion()
{
    // The object and its counts in one block.
    return pz::make_shared<SFApiImpl>();
}

} // namespace sf
} // namespace esm
