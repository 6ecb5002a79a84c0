#pragma once
// The engine-side listener of one API data source: it holds that source only weakly, so that the
// engine may outlive it. Made by the source's Init; it answers no engine notification yet.
#include <Platform/Alloc/MemMgr.h>

#include <memory>
#include <utility>

namespace qorImpl {

class SenseDataSource;

class ProxyListener : public pzAlloc {
public:
    explicit ProxyListener(std::weak_ptr<SenseDataSource> source) : m_source(std::move(source)) {}
    // The source served; empty once it is gone.
    std::shared_ptr<SenseDataSource> GetSource() const { return m_source.lock(); }

private:
    std::weak_ptr<SenseDataSource> m_source;
};

} // namespace qorImpl
