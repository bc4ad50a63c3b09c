// A character value as both programs hold it: an unsigned 32-bit number.
#pragma once

#include <cstdint>

using CodePoint = std::uint32_t;

// The largest value a decoder or a map file can give: 31 bits.
constexpr CodePoint MAX_CODE_POINT = 0x7FFFFFFF;
