#pragma once
// Seam: stands for the foundation's own shared ownership (control block with atomic strong and
// weak counts) until it is built; the standard one has the interface its callers use here.
#include <memory>
#include <utility>

namespace pz {
template <class T> using shared_ptr = std::shared_ptr<T>;
template <class T> using weak_ptr = std::weak_ptr<T>;
template <class T, class... A> inline shared_ptr<T> make_shared(A&&... args)
{
    return std::make_shared<T>(std::forward<A>(args)...);
}
} // namespace pz
