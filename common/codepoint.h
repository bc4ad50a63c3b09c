// A character value as both programs hold it: an unsigned 32-bit number.
#pragma once

#include <cstdint>

using CodePoint = std::uint32_t;
