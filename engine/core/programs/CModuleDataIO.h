#pragma once
// The four operations of a module's copy/paste bar: read and write its data as a data file, copy it to and
// paste it from the clipboard. The data is a program over the module's container (or a parameter set
// spanning several), of version 1000 and named after its data format ("Data(Envelope)", "Data(WaveShaper)"
// ...) unless the format says otherwise. Data of another format, or whose values are no numbers, shows the
// module's error box and changes nothing.
//
// Owned by the module; GUI thread (or a test's thread), never the audio thread.

#include <memory>
#include <string>

class CModuleEnv;
class CFileMgr;
class CParamContainer;
class CParameterSet;
class CProgram;

class CModuleDataIO
{
public:
    static constexpr int kDataVersion = 1000;

    struct Texts
    {
        std::string formatName;   // the clipboard format, and the program's name unless programName is set
        std::string errorText;    // "Data not suitable for this ..."
        std::string errorCaption; // "... Error"
        std::string programName = std::string();
        int version = kDataVersion;
        std::string extension = "vmd";
        std::string readTitle = "Read Virmol data file";
        std::string writeTitle = "Write Virmol data file";
    };

    // pFileMgr: the module's own file manager (remembering its directory); null for one without a stored
    // directory.
    CModuleDataIO(CModuleEnv* pEnv, CParamContainer* pContainer, Texts texts, CFileMgr* pFileMgr = nullptr);
    CModuleDataIO(CModuleEnv* pEnv, CParameterSet* pSet, Texts texts, CFileMgr* pFileMgr = nullptr);
    ~CModuleDataIO();
    CModuleDataIO(const CModuleDataIO&) = delete;
    CModuleDataIO& operator=(const CModuleDataIO&) = delete;

    // True when data was applied (Read, Paste) or written (Write, Copy).
    bool Read();
    bool Write();
    bool Copy();
    bool Paste();

    // The module's data as a blob and back (what the clipboard holds).
    bool ApplyBlob(const void* bytes, std::size_t size);

private:
    std::unique_ptr<CProgram> MakeProgram(const std::string& name) const;
    // Applies a program read from outside when it is of this format and all its numbers are numbers.
    bool ApplyIfSuitable(CProgram& program);
    void ShowUnsuitable() const;

    CModuleEnv* m_pEnv;
    CParamContainer* m_pContainer = nullptr;
    CParameterSet* m_pSet = nullptr;
    Texts m_texts;
    std::unique_ptr<CFileMgr> m_pOwnFileMgr;
    CFileMgr* m_pFileMgr;
};
