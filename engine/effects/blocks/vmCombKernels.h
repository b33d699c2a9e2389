#pragma once
// Kernels of a pack of four damped comb filters (lanes) that add into one accumulator:
//   damped_i = (1 - d_i) x_i + d_i state_i,  state_i = damped_i       (x_i: lane i's delayed value)
//   stored_i = in_i + g_i damped_i  (lanes 0, 2)  or  in_i - g_i damped_i  (lanes 1, 3)
//   acc += (damped_0 + damped_1) - (damped_2 + damped_3)
// A stored value is bounded to +-kCombStoreLimit and a value that is not a number becomes 0: with a
// feedback of 1 (the reverb's freeze and build-up modes) the lanes would otherwise grow without end on
// sustained input and poison the output until a reset.

#include <cstdint>

// About +48 dB over full scale: far above what a normal tail reaches, low enough to stay finite forever.
constexpr float kCombStoreLimit = 256.0f;

struct alignas(16) vmCombLanes
{
    // Signed feedback (lanes 1 and 3 negative), damping d, its complement 1 - d and the damping state.
    float gain[4];
    float damping[4];
    float complement[4];
    float state[4];
    // Each lane's ring, its length and position in units (samples, or quads in the four-lane form).
    float* ring[4];
    int length[4];
    int position[4];
};

// Reference form: frames samples, the stored values flushed when their exponent is zero.
void CombPackScalar(vmCombLanes& lanes, float* acc, const float* in0, const float* in1, const float* in2,
                    const float* in3, int frames);
// Four-lane form: quads of four samples, the damping recursion runs over the four samples of each quad in
// order with the lanes side by side. frames is a multiple of 4, every array 16-byte aligned. Gives the
// scalar form's result for lengths of 4 x the quads; denormals are left to flush-to-zero mode.
void CombPackSse(vmCombLanes& lanes, float* acc, const float* in0, const float* in1, const float* in2,
                 const float* in3, int frames);
