#include <Engine/Searching/LandmarkDetailsGrabber.h>

CLandmarkDetailsGrabber::TPending CLandmarkDetailsGrabber::m_CancelableSearchCollection;

namespace {

// The object a handle designates, compared the same way for the pending handles: two handles
// whose listeners are gone and that have no raw pointer designate the same (none).
const qor::IProgressListener* Designated(const CLandmarkDetailsGrabber::TListener& listener)
{
    return listener.getRawPointer();
}

} // namespace

int CLandmarkDetailsGrabber::Start(qor::IList<qor::ILandmark>& landmarks, TListener listener)
{
    // An unrecorded request cannot be cancelled, but it still holds its list: the start goes on.
    m_CancelableSearchCollection.push_back(pz::make_pair(listener, this));
    landmarks.AddRef();
    if (m_pList)
        m_pList->Release();
    m_pList = &landmarks;
    return 0;
}

bool CLandmarkDetailsGrabber::Cancel(TListener listener)
{
    const qor::IProgressListener* target = Designated(listener);
    pz::vector<CLandmarkDetailsGrabber*> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_CancelableSearchCollection.size(); ++i) {
        auto& pending = m_CancelableSearchCollection[i];
        if (Designated(pending.first) == target)
            removed.push_back(pending.second);
        else if (kept != i)
            m_CancelableSearchCollection[kept++] = std::move(pending);
        else
            ++kept;
    }
    m_CancelableSearchCollection.resize(kept);
    // Once out of the collection a grabber is no request any more: it ends here. One grabber may
    // stand in several pairs (started twice): finished once.
    for (size_t i = 0; i < removed.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = removed[j] == removed[i];
        if (!seen)
            removed[i]->Finish();
    }
    return !removed.empty();
}

void CLandmarkDetailsGrabber::Finish()
{
    // Pairs of this grabber left (a refused start) would point at freed memory.
    size_t kept = 0;
    for (size_t i = 0; i < m_CancelableSearchCollection.size(); ++i) {
        if (m_CancelableSearchCollection[i].second != this) {
            if (kept != i)
                m_CancelableSearchCollection[kept] = std::move(m_CancelableSearchCollection[i]);
            ++kept;
        }
    }
    m_CancelableSearchCollection.resize(kept);
    if (m_pList)
        m_pList->Release();
    m_pList = nullptr;
    delete this;
}

void CLandmarkDetailsGrabber::FinishAll()
{
    while (!m_CancelableSearchCollection.empty())
        m_CancelableSearchCollection.back().second->Finish();
    TPending().swap(m_CancelableSearchCollection);
}
