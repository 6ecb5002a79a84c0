#pragma once
// Seam: stands for the foundation's ordered map over its own red-black tree until it is built.
#include <map>

namespace pz {
template <class K, class V, class C = std::less<K>> using map = std::map<K, V, C>;
} // namespace pz
