/*
 * Supplies the refusing defaults; getRect clears the host's pointer so that no stale rectangle
 * remains.
 */
#include "platform/vst/AEffEditor.h"

AEffEditor::~AEffEditor() = default;

bool AEffEditor::getRect(vst::ERect** rect)
{
    if (rect != nullptr)
        *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* parentWindow)
{
    m_pSystemWindow = parentWindow;
    return false;
}
