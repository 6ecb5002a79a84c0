// The SDK's factory of log uploaders of data acquisition. Not built yet: nothing is made (null
// and -45) until it lands here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::ILogUploader*& out, qor::Listener<qor::ILogUploaderListener>) { return Nothing(out); }

} // namespace qorImpl
