#pragma once
// Tags shared by the containers: they tell a (count, value) pair from an iterator range when a
// two-argument insert or assign is called with two integers.

namespace pz {

struct _integer_type {};
struct _non_integer_type {};

} // namespace pz
