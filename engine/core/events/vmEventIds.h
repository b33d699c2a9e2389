#pragma once

// Numbers of the events that vmEventSource objects send. The value and sender that come with each event are
// described next to its constant.

// Mouse buttons in a window (value 0, sender the window) or on a parameter-bound control (value the
// control's id, sender null).
constexpr int kEventLeftButton = 10;
constexpr int kEventMiddleButton = 11;
constexpr int kEventRightButton = 12;

// The user asks to close a frame (value 0, sender the frame or null).
constexpr int kEventFrameCloseRequest = 21;

// A window is being destroyed (value 0, sender the window); a listener answering 1 keeps its children alive.
constexpr int kEventWindowDestroyed = 31;

// A text editor lost the keyboard focus after storing its text (value the control's id).
constexpr int kEventFocusLost = 40;

// Repaint because a colour changed (value 0, or the label's control id).
constexpr int kEventRepaint = 100;

// DSP data rebuilt (value 0, sender null).
constexpr int kEventWaveChanged = 1000;
constexpr int kEventShaperCurveChanged = 1002;
constexpr int kEventSequencerDataChanged = 1003;

// Tempo changed (value 0, sender null).
constexpr int kEventTempoChanged = 1004;

// Program events (value: index of the program being left, the new current program, or the renamed one).
constexpr int kEventProgramChanging = 1005;
constexpr int kEventProgramChanged = 1006;
constexpr int kEventProgramRenamed = 1007;

// Sample rate changed (value 0, sender null); listeners re-read CSampleRateInfo.
constexpr int kEventSampleRateChanged = 1008;
