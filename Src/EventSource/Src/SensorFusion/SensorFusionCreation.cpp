// Creation of the fusion while this build carries no fusion engine: the fusion event source then
// runs its graph without one, dropping its records.
#include <EventSource/SensorFusion/ISensorFusion.h>

namespace esm {
namespace sf {

pz::shared_ptr<ISensorFusion> ISensorFusion::CreateSensorFusion()
{
    return pz::shared_ptr<ISensorFusion>();
}

} // namespace sf
} // namespace esm
