// Shorthand for the rows of the packed layout tables: domains and channel
// fields as one- or two-letter names, so that each row reads as a format line.
#pragma once

#include "pixel/codecs_packed.h"

constexpr ValueDomain kU = ValueDomain::Unsigned;
constexpr ValueDomain kSc = ValueDomain::SignedColor;
constexpr ValueDomain kSa = ValueDomain::SignedAll;

// A channel the format does not have.
constexpr ChannelField kNone = {0, 0, false};

// An unsigned field of `bits` bits starting at bit `shift` of the pixel word.
constexpr ChannelField U(uint8_t shift, uint8_t bits)
{
    return ChannelField{shift, bits, false};
}

// A two's complement field of `bits` bits starting at bit `shift`.
constexpr ChannelField S(uint8_t shift, uint8_t bits)
{
    return ChannelField{shift, bits, true};
}
