#pragma once
// One details request of the search service over a landmark list: it stays pending, holding the
// list, until the service cancels it by its listener; nothing completes details or tells the
// listener. API thread only, under the SDK lock.
#include <API/Landmark.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

class CLandmarkDetailsGrabber : public pzAlloc {
public:
    using TListener = qor::Listener<qor::IProgressListener>;
    using TPending = pz::vector<pz::pair<TListener, CLandmarkDetailsGrabber*>>;

    // Records the request (unrecorded when the collection cannot grow) and holds one reference on
    // the list: always 0.
    int Start(qor::IList<qor::ILandmark>& landmarks, TListener listener);
    // Removes and finishes every pending request of the listener's object (the weakly held
    // listener while it lives, else the raw pointer); false when there was none.
    static bool Cancel(TListener listener);
    // Drops the list, leaves the pending requests and frees the grabber.
    void Finish();
    // Shut-down: every pending request finished.
    static void FinishAll();

    const qor::IList<qor::ILandmark>* GetList() const { return m_pList; }
    static const TPending& GetPending() { return m_CancelableSearchCollection; }

private:
    ~CLandmarkDetailsGrabber() = default;

    qor::IList<qor::ILandmark>* m_pList = nullptr;
    static TPending m_CancelableSearchCollection;
};
