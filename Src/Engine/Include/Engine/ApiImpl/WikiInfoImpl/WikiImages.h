#pragma once
// The image list of an encyclopaedia chain. Until the image side exists it holds no images: a
// list request completes at once with an empty list.
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>

namespace qorImpl {

class WikiImagesManager : public pzAlloc {
public:
    WikiImagesManager(PWikiState state, uint32 generation) : m_pState(std::move(state)), m_nGeneration(generation) {}
    bool IsListCompleted() const { return m_bListCompleted.load(std::memory_order_acquire); }
    void SetListCompleted() { m_bListCompleted.store(true, std::memory_order_release); }
    uint32 GetGeneration() const { return m_nGeneration; }
    // The languages whose lists were asked for, in order.
    void AddRequested(const pz::StringA& language) { m_Requested.push_back(language); }
    const pz::vector<pz::StringA>& GetRequested() const { return m_Requested; }

private:
    PWikiState m_pState;
    uint32 m_nGeneration;
    std::atomic<bool> m_bListCompleted{false};
    pz::vector<pz::StringA> m_Requested;
};

} // namespace qorImpl
