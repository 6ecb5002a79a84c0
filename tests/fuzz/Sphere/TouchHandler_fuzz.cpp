// The touch controller over pointer sequences from outside bytes, on a stepped camera clock and
// main timer. Each record is 3 bytes: the first holds the event (bits 0-1: press, move, release,
// cancel), the pointer (bits 2-3: ids 1 to 3 or the mouse, -231) and the wait before it (bits
// 4-7, in 8 ms units); the next two are signed steps of 4 px in x and y from that pointer's last
// position. Nothing may crash or hang; every record stays under the key it holds, and once every
// pointer is cancelled and 3 s have passed, no record is left.
#include "support/CameraTimeline.h"
#include "support/FixedDpiTouchView.h"
#include "support/FuzzPlatform.h"

#include <Sphere/TouchHandler.h>

#include <cstdint>

namespace {

const long kTouchFuzzIds[4] = {1, 2, 3, -231};

void CheckTable(const CTouchController& c)
{
    std::size_t live = 0;
    for (auto it = c.GetPointerTable().begin(); it != c.GetPointerTable().end(); ++it) {
        qorfuzz::Check(it->second && it->second->m_key == it->first && it->second->m_pController == &c);
        live += it->first % 2 == 0;
    }
    qorfuzz::Check(live == c.GetPointerCount() && live <= 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qortest::ScopedCameraTimeline timeline;
    qortest::FixedDpiTouchView view;
    ITouchControllerObserver observer;
    CTouchController controller(&view, &observer);
    pz::Vec2<int> at[4] = {{200, 500}, {400, 500}, {600, 500}, {800, 500}};
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const uint8_t head = data[i];
        const int p = (head >> 2) & 3;
        timeline.AdvanceByMs(8 * (head >> 4));
        at[p] += pz::Vec2<int>(4 * static_cast<int8_t>(data[i + 1]), 4 * static_cast<int8_t>(data[i + 2]));
        controller.OnNewInputEvent(static_cast<TTchEvt>(head & 3), kTouchFuzzIds[p], at[p].x, at[p].y);
        CheckTable(controller);
    }
    for (long id : kTouchFuzzIds)
        controller.OnNewInputEvent(eTchCancel, id, 0, 0);
    for (int i = 0; i < 300; ++i)
        timeline.Advance(10);
    qorfuzz::Check(controller.GetPointerTable().empty());
    return 0;
}
