#pragma once
// Builds the records one end of the editor link sends (EditorLinkFormat.h) into a byte buffer the caller
// sends as the socket takes it, and numbers them. A record is built field by field between Begin and End; a
// record longer than its kind allows is dropped at End, so the other end never has to refuse it. Threads: one
// at a time (the thread that owns the end of the link).

#include "engine/instance/link/EditorLinkFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CEditorLinkWriter
{
public:
    explicit CEditorLinkWriter(const editorlink::EngineIdentity& engine) : m_engine(engine) {}

    void Begin(editorlink::EKind kind);
    void PutU8(std::uint8_t value) { PutUnsigned(value, 1); }
    void PutI16(std::int16_t value) { PutUnsigned(static_cast<std::uint16_t>(value), 2); }
    void PutU32(std::uint32_t value) { PutUnsigned(value, 4); }
    void PutI32(std::int32_t value) { PutUnsigned(static_cast<std::uint32_t>(value), 4); }
    void PutU64(std::uint64_t value) { PutUnsigned(value, 8); }
    void PutF32(float value);
    void PutF64(double value);
    // A 't' field.
    void PutBytes(const void* bytes, std::size_t count);
    void PutBytes(const std::string& bytes) { PutBytes(bytes.data(), bytes.size()); }
    // Closes the record begun last: its length and sequence go into its header. False, and the record is gone
    // with its sequence number unused, when the payload is longer than its kind allows.
    bool End();

    // This end's Hello: the engine it was made with and the process it runs in.
    void WriteHello(std::uint32_t processId);

    // The bytes built and not yet sent; Consume forgets the first count of them once sent (never between
    // Begin and End).
    const std::uint8_t* GetPending() const { return m_buffer.data() + m_sent; }
    std::size_t GetPendingSize() const { return m_buffer.size() - m_sent; }
    void Consume(std::size_t count);
    // The sequence of the last record End accepted; 0 before the first.
    std::uint32_t GetLastSequence() const { return m_sequence; }

private:
    void PutUnsigned(std::uint64_t value, int byteCount);

    editorlink::EngineIdentity m_engine;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_sent = 0;
    std::size_t m_recordStart = 0;
    editorlink::EKind m_kind = editorlink::EKind::kHello;
    std::uint32_t m_sequence = 0;
};
