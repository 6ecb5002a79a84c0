// The SDK's factories of the sound service and its preferences. The sound service is not built
// yet (null and -45); a single sound player is not supported (null and -4).
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::ISoundPlayingService*& out) { return Nothing(out); }
int CSdk::Produce(qor::ISoundPlayer*& out, int) { return Nothing(out, -4); }
int CSdk::Produce(qor::ISoundPlayingPreferences*& out) { return Nothing(out); }
int CSdk::Produce(qor::ISoundSessionRequestPreferences*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::SoundMark>*& out) { return Nothing(out); }

} // namespace qorImpl
