#pragma once
// The five spline envelopes (containers 181..185, "ENV 1".."ENV 5", modulation sources 401..405) and the
// engine side of their editor window: the selected envelope and its data files and clipboard (module data
// "Data(Envelope)").
//
// Container 180 without parameters, created by the plug-in object; the envelopes are containers of their
// own. Host and GUI threads (the file and clipboard operations on the GUI thread).

#include "engine/core/params/CParamContainer.h"
#include "engine/modulation/envelope/CEnvelope.h"

class CEnvelopeMgr : public CParamContainer
{
public:
    static constexpr int kContainerId = 180;
    static constexpr int kEnvelopeCount = 5;
    static constexpr const char* kDataFormat = "Data(Envelope)";

    CEnvelopeMgr(CModuleEnv* pEnv, int id);

    void SetHelpLink(int kind, const std::string& path) override;
    CEnvelope* GetEnvelope(int index) const
    {
        return index >= 0 && index < kEnvelopeCount ? m_pEnvelopes[index] : nullptr;
    }
    int GetSelected() const { return m_selected; }
    void Select(int index);

    // The copy/paste bar's operations on the selected envelope; false when nothing was applied or written.
    bool ReadFile();
    bool WriteFile();
    bool Copy();
    bool Paste();

private:
    CEnvelope* m_pEnvelopes[kEnvelopeCount] = {};
    int m_selected = 0;
};
