#pragma once
// Stand-in for the search services' online reply decoding until they land here: a result record,
// a contour and the decoder of online search replies. Without a maker (the host's or a test's) no
// decoder can be made yet. Their owner replaces the bodies in this file.
#include <Engine/Navigation/RouteSys.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <functional>
#include <mutex>

using TAlgHints = uint32;

// One search result record.
struct TLocationData {
    pz::StringW m_Name;
    pz::Vec2<int> m_Pos;

    void Reset() { *this = TLocationData(); }
};

// An outline: cumulative part ends (entry k is one past the last point of part k) and the points.
struct TContour {
    pz::vector<unsigned int> m_Parts;
    pz::vector<pz::Vec2<int>> m_Points;
};

// The resumable decoder of one online search reply, over its caller's targets.
class TSearchDecoder : public pzAlloc {
public:
    virtual ~TSearchDecoder() = default;

    // The next chunk; false when the decoder rejects it.
    virtual bool Decode(const unsigned char* data, unsigned int size) = 0;
    // True once the reply's record has ended.
    virtual bool IsFinished() const = 0;

    // A new decoder over the targets (freed with delete); null when none can be made.
    using TCreateCallback =
        std::function<TSearchDecoder*(pz::deque<TLocationData>&, TContour&, TAlgErrors&, TAlgHints&)>;
    static TSearchDecoder* Create(pz::deque<TLocationData>& results, TContour& contour, TAlgErrors& error,
                                  TAlgHints& hint)
    {
        // Called on the transfer threads while the host may change the maker: copied under the
        // lock, called outside it.
        TCreateCallback create;
        {
            std::lock_guard<std::mutex> lock(CreateLock());
            create = CreateCallback();
        }
        return create ? create(results, contour, error, hint) : nullptr;
    }
    static void SetCreateCallback(const TCreateCallback& callback)
    {
        std::lock_guard<std::mutex> lock(CreateLock());
        CreateCallback() = callback;
    }
    static void RemoveCreateCallback() { SetCreateCallback(nullptr); }

private:
    static std::mutex& CreateLock()
    {
        static std::mutex lock;
        return lock;
    }
    static TCreateCallback& CreateCallback()
    {
        static TCreateCallback callback;
        return callback;
    }
};
