#pragma once
// The records of the editor link that start, open and close an editor session, and the host's edit
// gestures the editor reports, written and read the same way by both ends (field order as
// EditorLinkFormat.h lays them out). The readers take records the link's reader has checked already.

#include "engine/instance/link/EditorLinkFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class CEditorLinkWriter;
struct EditorLinkRecord;

namespace editorlink
{
// Everything the editor process needs to mirror the plug-in when it starts.
struct FullState
{
    std::int32_t program = 0;
    float sampleRateHz = 44100.0f;
    double tempoBpm = 120.0;
    std::int32_t timeSignatureNumerator = 4;
    std::int32_t timeSignatureDenominator = 4;
    // The host's time flags as it gave them (kVstTempoValid, kVstTimeSigValid, ...); 0 when it gave none.
    std::uint32_t timeFlags = 0;
    // The last editor record the plug-in had applied when it built the state.
    std::uint32_t ack = 0;
    std::vector<std::uint8_t> bankChunk;
    // The global settings as a program stream (CProgram::WriteToStreamBytes, PAR_STORE_GLOBAL).
    std::vector<std::uint8_t> globalSettings;
};

struct OpenRequest
{
    std::uint64_t window = 0; // the host's X11 window
    std::uint32_t knobMode = 0;
};

// The editor's rectangle in the host's window, in pixels.
struct EditorRect
{
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

// One gesture of the host's automation protocol; value only for kAutomate.
struct HostEdit
{
    EKind kind = EKind::kBeginEdit;
    std::int32_t index = 0;
    float value = 0.0f;
};

// Each writer answers whether the record fit its kind's limit (a chunk too large for the link is dropped).
bool WriteFullState(CEditorLinkWriter& writer, const FullState& state);
bool WriteOpenEditor(CEditorLinkWriter& writer, const OpenRequest& request);
bool WriteOpened(CEditorLinkWriter& writer, const EditorRect& rect);
bool WriteOpenFailed(CEditorLinkWriter& writer, const std::string& reason);
bool WriteHostEdit(CEditorLinkWriter& writer, const HostEdit& edit);
// Records without fields: CloseEditor, Quit.
bool WriteEmpty(CEditorLinkWriter& writer, EKind kind);

FullState ReadFullState(const EditorLinkRecord& record);
OpenRequest ReadOpenEditor(const EditorLinkRecord& record);
EditorRect ReadOpened(const EditorLinkRecord& record);
std::string ReadOpenFailed(const EditorLinkRecord& record);
// For a BeginEdit, Automate or EndEdit record.
HostEdit ReadHostEdit(const EditorLinkRecord& record);
} // namespace editorlink
