#pragma once

// The filter's parameter ids and type codes. The filter module (an effect as well as a voice module) owns
// the parameters, while its per-voice channels decode the same ids; both read them from here, so the
// channels need nothing of the module's effect side.
struct CVcfIds
{
    static constexpr int kTypeId = 1;
    static constexpr int kOrderId = 2;
    static constexpr int kCutoffLId = 4;
    static constexpr int kCutoffRId = 5;
    static constexpr int kWidthId = 8;
    static constexpr int kInvertId = 64;
    static constexpr int kResonanceId = 128;
    static constexpr int kSenseId = 256;
    static constexpr int kSaturationId = 512;
    static constexpr int kOutputId = 1024;

    // Filter type codes: the low nibble the response, bits 4..7 hold 1, bit 8 the 24 dB form.
    static constexpr int kTypeOff = 0;
    static constexpr int kTypeLowPass12 = 0x11;
    static constexpr int kTypeHighPass12 = 0x12;
    static constexpr int kTypeBandPass12 = 0x13;
    static constexpr int kTypeBandStop12 = 0x14;
    static constexpr int kTypeLowPass24 = 0x111;
    static constexpr int kTypeHighPass24 = 0x112;
    static constexpr int kTypeBandPass24 = 0x113;
    static constexpr int kTypeBandStop24 = 0x114;
};
