#pragma once
// The bank of an instance as the environment's host calls see it: the program names, the current program,
// its dirty mark and the chunks. This is the environment's seam to the program store: programs, the bank
// archive and chunk reading and writing live behind these operations. Until that store exists no chunk is
// produced (GetChunk answers false and an empty chunk) and none is read (ReadZippedBuffer answers false);
// selecting and renaming programs works on the names.
//
// Owned by the environment. Host and GUI threads; SetDirty also from the audio thread (parameter changes
// from MIDI controllers), where it logs only when the mark changes.

#include "engine/core/vmEventSource.h"

#include <cstdint>
#include <string>
#include <vector>

class CAEEnv;

class CProgramMgr : public vmEventSource
{
public:
    CProgramMgr(CAEEnv* pEnv, int programCount, int version);

    int GetProgramCount() const { return static_cast<int>(m_names.size()); }
    int GetCurProgram() const { return m_curProgram; }
    int GetVersion() const { return m_version; }

    // Selects a program; false for an index out of range (nothing changes then).
    bool SetCurProgram(int index);
    // names[index]; out of range: the current program's name for a negative index while one is current,
    // else an empty text.
    std::string GetProgramName(int index) const;
    // Renames the current program; nothing while none is current.
    void SetProgramName(const std::string& name);
    void SetDirty(bool dirty);
    bool IsDirty() const { return m_dirty; }

    // Reads a chunk's archive (bank or current program); false when nothing was read.
    bool ReadZippedBuffer(const std::uint8_t* pBytes, long long size, bool isPreset);
    // The chunk header followed by the archive of the bank or of the current program; false and an empty
    // chunk when there is none.
    bool GetChunk(std::vector<std::uint8_t>& chunk, bool isPreset);
    // Bytes put in front of every chunk; null or size <= 0 removes them.
    void SetChunkHeader(const std::uint8_t* pBytes, int size);
    const std::vector<std::uint8_t>& GetChunkHeader() const { return m_chunkHeader; }

private:
    CAEEnv* m_pEnv;
    int m_version;
    std::vector<std::string> m_names;
    int m_curProgram = -1;
    std::vector<std::uint8_t> m_chunkHeader;
    bool m_dirty = true;
};
