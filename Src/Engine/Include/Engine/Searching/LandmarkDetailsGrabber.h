#pragma once
// Stand-in for the landmark details grabber until it lands here: it holds the landmark list of one
// details request and answers the start as a test says (0 without one); no request is ever found by
// its listener. Its owner replaces the bodies in this file.
#include <API/Landmark.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Platform/Alloc/MemMgr.h>

#include <functional>

class CLandmarkDetailsGrabber : public pzAlloc {
public:
    using TListener = qor::Listener<qor::IProgressListener>;
    using TStartAnswer = std::function<int(CLandmarkDetailsGrabber&, qor::IList<qor::ILandmark>&, const TListener&)>;

    // One reference on the list is held from the start to Finish.
    int Start(qor::IList<qor::ILandmark>& landmarks, TListener listener)
    {
        landmarks.AddRef();
        if (m_pList)
            m_pList->Release();
        m_pList = &landmarks;
        return StartAnswer() ? StartAnswer()(*this, landmarks, listener) : 0;
    }
    // Whether a pending request reported to listener was removed.
    static bool Cancel(TListener listener)
    {
        (void)listener;
        return false;
    }
    // Drops the list and frees the grabber.
    void Finish()
    {
        if (m_pList)
            m_pList->Release();
        m_pList = nullptr;
        delete this;
    }

    const qor::IList<qor::ILandmark>* GetList() const { return m_pList; }
    static TStartAnswer& StartAnswer()
    {
        static TStartAnswer answer;
        return answer;
    }

private:
    ~CLandmarkDetailsGrabber() = default;

    qor::IList<qor::ILandmark>* m_pList = nullptr;
};
