#pragma once
// The description of an envelope's curve, which renders the curve into a playback record's table.
// Owned by its CEnvelope; host and GUI threads.

#include "engine/core/programs/CStreamable.h"

class CModuleEnv;
struct CEnvelopePlayback;

class CEnvelopeDesc : public CStreamable
{
public:
    CEnvelopeDesc(CModuleEnv* pEnv, CEnvelopePlayback* pPlayback, int version)
        : CStreamable(version), m_pEnv(pEnv), m_pPlayback(pPlayback)
    {
    }

    // Renders into pPlayback, or into the description's own record when null.
    virtual void RenderTable(CEnvelopePlayback* pPlayback) = 0;

protected:
    CModuleEnv* m_pEnv;
    CEnvelopePlayback* m_pPlayback;
};
