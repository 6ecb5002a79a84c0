#pragma once
// The body of a provider info request, written straight from its layout:
//
//   03 | 08 generic provider id | 10 provider parameter | 18 dataset time held (s) | 04
//
// Every field is written, zeros included: elevation (id 4), parameter 0 and no dataset yet give
// 03 08 04 10 00 18 00 04.
#include <cstdint>
#include <string>

namespace payloadwriter {

std::string WriteInfoRequest(uint8_t genericProviderId, uint32_t providerParam, uint32_t datasetTime);

} // namespace payloadwriter
