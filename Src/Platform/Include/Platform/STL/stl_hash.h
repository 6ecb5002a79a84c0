#pragma once
// Hashing helpers of the foundation: the general byte-string hash and the prime sizing of the
// open-addressing tables.
#include <Platform/Types.h>
#include <cstddef>

namespace pz {

// h = h * 31 + b over the bytes taken as unsigned, modulo 2^32; 0 for no bytes.
uint64 StrongHash2(const void* data, std::size_t length);

// The smallest prime that is at least n and at least 3: double hashing needs a prime slot count
// for its probe sequence to visit every slot.
std::size_t _shash_prime_at_least(std::size_t n);

} // namespace pz
