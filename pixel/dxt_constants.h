// Single-precision constants shared by DXT block decoding and encoding, so
// that the encoder's levels are exactly the ones the decoder produces.
#pragma once

constexpr float kInv31 = 0.032258064f;   // 1/31
constexpr float kInv63 = 0.015873017f;   // 1/63
constexpr float kInv15 = 0.06666667f;    // 1/15
constexpr float kInv255 = 0.003921569f;  // 1/255 (bit pattern 0x3B808081)
