/*
 * Turns the session structs into link records and back. A writer opens a record with its kind,
 * puts the fields in layout order and returns what End answers; the matching reader takes them
 * from the payload in the same order. Fields are known by position alone, so a writer, its reader
 * and the kind's layout string have to change together.
 */
#include "engine/instance/link/EditorLinkSession.h"

#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"

namespace editorlink
{
bool WriteFullState(CEditorLinkWriter& writer, const FullState& state)
{
    writer.Begin(EKind::kFullState);
    writer.PutI32(state.program);
    writer.PutF32(state.sampleRateHz);
    writer.PutF64(state.tempoBpm);
    writer.PutI32(state.timeSignatureNumerator);
    writer.PutI32(state.timeSignatureDenominator);
    writer.PutU32(state.timeFlags);
    writer.PutU32(state.ack);
    // Each byte field is a u32 count and its bytes. The fields before these two take 32 bytes, so
    // a 100-byte chunk with 20 bytes of settings makes a payload of 32 + 104 + 24 = 160 bytes.
    writer.PutBytes(state.bankChunk.data(), state.bankChunk.size());
    writer.PutBytes(state.globalSettings.data(), state.globalSettings.size());
    return writer.End();
}

bool WriteOpenEditor(CEditorLinkWriter& writer, const OpenRequest& request)
{
    writer.Begin(EKind::kOpenEditor);
    writer.PutU64(request.window);
    writer.PutU32(request.knobMode);
    return writer.End();
}

bool WriteOpened(CEditorLinkWriter& writer, const EditorRect& rect)
{
    writer.Begin(EKind::kOpened);
    writer.PutI16(rect.top);
    writer.PutI16(rect.left);
    writer.PutI16(rect.bottom);
    writer.PutI16(rect.right);
    return writer.End();
}

bool WriteOpenFailed(CEditorLinkWriter& writer, const std::string& reason)
{
    writer.Begin(EKind::kOpenFailed);
    // Cut to 65536 bytes, the most this kind's text may hold, so a long reason arrives shortened
    // instead of exceeding the limit. The cut counts bytes and may fall inside a multi-byte
    // character.
    writer.PutBytes(reason.substr(0, kMaxTextBytes));
    return writer.End();
}

// The kind decides the payload: 4 bytes for a begin or end, 8 for kAutomate. A value put after the
// index of the other two would break the rule that a payload ends where its layout ends.
bool WriteHostEdit(CEditorLinkWriter& writer, const HostEdit& edit)
{
    writer.Begin(edit.kind);
    writer.PutI32(edit.index);
    if (edit.kind == EKind::kAutomate)
        writer.PutF32(edit.value);
    return writer.End();
}

// Fits only kinds whose layout string is empty.
bool WriteEmpty(CEditorLinkWriter& writer, EKind kind)
{
    writer.Begin(kind);
    return writer.End();
}

FullState ReadFullState(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    FullState state;
    state.program = in.I32();
    state.sampleRateHz = in.F32();
    state.tempoBpm = in.F64();
    state.timeSignatureNumerator = in.I32();
    state.timeSignatureDenominator = in.I32();
    state.timeFlags = in.U32();
    state.ack = in.U32();
    // The bytes end up in the state's own vector, so the state can outlive the record.
    const std::string chunk = in.Bytes();
    state.bankChunk.assign(chunk.begin(), chunk.end());
    const std::string settings = in.Bytes();
    state.globalSettings.assign(settings.begin(), settings.end());
    return state;
}

OpenRequest ReadOpenEditor(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    OpenRequest request;
    request.window = in.U64();
    request.knobMode = in.U32();
    return request;
}

EditorRect ReadOpened(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    EditorRect rect;
    rect.top = in.I16();
    rect.left = in.I16();
    rect.bottom = in.I16();
    rect.right = in.I16();
    return rect;
}

std::string ReadOpenFailed(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    return in.Bytes();
}

HostEdit ReadHostEdit(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    HostEdit edit;
    edit.kind = record.kind;
    edit.index = in.I32();
    // Only an Automate record has a float after the index; for the other gestures value stays 0.
    if (record.kind == EKind::kAutomate)
        edit.value = in.F32();
    return edit;
}
} // namespace editorlink
