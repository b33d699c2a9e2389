#pragma once
// The engine the editor link's reader tests and the fuzz target read records for: a few slots, so that the
// limits of the value batches are small, and the real program and host parameter counts. The fuzz seeds
// (tests/fuzz/seeds/link-*.bin) were written for it.

#include "engine/instance/link/EditorLinkFormat.h"

namespace testsupport
{
inline editorlink::EngineIdentity LinkTestEngine()
{
    editorlink::EngineIdentity engine;
    engine.plugInVersion = 1200;
    engine.slotCount = 4;
    engine.layoutHash = 0x5EEDF00Du;
    engine.programCount = 32;
    engine.hostParameterCount = 92;
    return engine;
}
} // namespace testsupport
