/*
 * Turns a module's parameters into a short-lived CProgram for each operation and lets that program
 * do the encoding. Outgoing data is captured from the live parameters and then saved or copied.
 * Incoming data is first read into the program's own records, and both incoming routes meet in
 * ApplyIfSuitable, which checks it before the environment applies it.
 */
#include "engine/core/programs/CModuleDataIO.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CFileMgr.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramValue.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The name a program gets before a read: a read that does not replace it was not of this format.
const char* const kUnreadName = "#+~";
} // namespace

CModuleDataIO::CModuleDataIO(CModuleEnv* pEnv, CParamContainer* pContainer, Texts texts, CFileMgr* pFileMgr)
    : m_pEnv(pEnv), m_pContainer(pContainer), m_texts(std::move(texts)), m_pFileMgr(pFileMgr)
{
    if (m_texts.programName.empty())
        m_texts.programName = m_texts.formatName;
    // m_pFileMgr is used in both cases; m_pOwnFileMgr is filled only when the caller brings none.
    // A manager passed in is not owned and must outlive this object.
    if (m_pFileMgr == nullptr)
    {
        m_pOwnFileMgr = std::make_unique<CFileMgr>(pEnv, -1, "");
        m_pFileMgr = m_pOwnFileMgr.get();
    }
}

CModuleDataIO::CModuleDataIO(CModuleEnv* pEnv, CParameterSet* pSet, Texts texts, CFileMgr* pFileMgr)
    : CModuleDataIO(pEnv, static_cast<CParamContainer*>(nullptr), std::move(texts), pFileMgr)
{
    m_pSet = pSet;
}

// Defaulted here because the header only forward-declares CFileMgr, and unique_ptr needs the
// complete type to delete it.
CModuleDataIO::~CModuleDataIO() = default;

std::unique_ptr<CProgram> CModuleDataIO::MakeProgram(const std::string& name) const
{
    // The set is tested first because the set constructor leaves m_pContainer null.
    if (m_pSet != nullptr)
        return std::make_unique<CProgram>(m_pSet, m_texts.formatName, m_texts.version, name, 0);
    return std::make_unique<CProgram>(m_pContainer, m_texts.formatName, m_texts.version, name, 0);
}

void CModuleDataIO::ShowUnsuitable() const
{
    m_pEnv->GetUi().ShowMessage(m_texts.errorText, m_texts.errorCaption,
                                vmUiServices::kButtonOk | vmUiServices::kIconError);
}

bool CModuleDataIO::ApplyIfSuitable(CProgram& program)
{
    bool numbers = true;
    for (int i = 0; i < program.GetParameterCount() && numbers; ++i)
    {
        const CProgramValue* value = program.GetValue(i);
        if (value == nullptr || value->GetParameter() == nullptr)
            continue;
        const int kind = value->GetParameter()->GetKind();
        // Text and streamable values are exempt from the number test; for the rest, one NaN or
        // infinity rejects the whole program.
        if (kind != PAR_KIND_TEXT && kind != PAR_KIND_STREAMABLE && !std::isfinite(value->GetValue()))
            numbers = false;
    }
    // A successful read replaces the program's name with the stored one, cut to 23 characters, so
    // programName has to fit in that length to match.
    if (program.GetName() != m_texts.programName || !numbers)
    {
        ShowUnsuitable();
        return false;
    }
    m_pEnv->ApplyModuleData(program);
    return true;
}

bool CModuleDataIO::Read()
{
    // A cancelled or failed load changes nothing; the file manager reports file errors itself.
    std::vector<std::uint8_t> bytes;
    if (!m_pFileMgr->Load(bytes, m_texts.readTitle, m_texts.extension))
        return false;
    // A file that loads but holds another module's data must say so, not leave the user guessing.
    return ApplyBlob(bytes.data(), bytes.size());
}

bool CModuleDataIO::Write()
{
    auto program = MakeProgram(m_texts.programName);
    program->ReadParameterValues();
    return program->SaveToFile(*m_pFileMgr, m_texts.writeTitle, m_texts.extension);
}

bool CModuleDataIO::Copy()
{
    auto program = MakeProgram(m_texts.programName);
    program->ReadParameterValues();
    return program->CopyToClipboard();
}

bool CModuleDataIO::Paste()
{
    // Starting with the placeholder rather than programName means the later name check can pass
    // only on a name that came from the data.
    auto program = MakeProgram(kUnreadName);
    if (!program->PasteFromClipboard())
    {
        ShowUnsuitable();
        return false;
    }
    return ApplyIfSuitable(*program);
}

bool CModuleDataIO::ApplyBlob(const void* bytes, std::size_t size)
{
    auto program = MakeProgram(kUnreadName);
    if (!program->ReadFromBuffer(bytes, size))
    {
        ShowUnsuitable();
        return false;
    }
    return ApplyIfSuitable(*program);
}
