#pragma once
// The four operations of a module's copy/paste bar: read and write its data as a "vmd" data file, copy it
// to and paste it from the clipboard. The data is a program of version 1000 over the module's container (or
// a parameter set spanning several) named after its data format ("Data(Envelope)", "Data(WaveShaper)"...).
// Data of another format, or whose values are no numbers, shows the module's error box and changes nothing.
//
// Owned by the module; GUI thread (or a test's thread), never the audio thread.

#include <memory>
#include <string>

class CAEEnv;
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
        std::string formatName;   // the program's name and clipboard format
        std::string errorText;    // "Data not suitable for this ..."
        std::string errorCaption; // "... Error"
    };

    CModuleDataIO(CAEEnv* pEnv, CParamContainer* pContainer, Texts texts,
                  const std::string& extension = "vmd");
    CModuleDataIO(CAEEnv* pEnv, CParameterSet* pSet, Texts texts, const std::string& extension = "vmd");
    ~CModuleDataIO();
    CModuleDataIO(const CModuleDataIO&) = delete;
    CModuleDataIO& operator=(const CModuleDataIO&) = delete;

    // True when data was applied (Read, Paste) or written (Write, Copy).
    bool Read(const std::string& title = "Read Virmol data file");
    bool Write(const std::string& title = "Write Virmol data file");
    bool Copy();
    bool Paste();

    // The module's data as a blob and back (what the clipboard holds).
    bool ApplyBlob(const void* bytes, std::size_t size);

private:
    std::unique_ptr<CProgram> MakeProgram(const std::string& name) const;
    // Applies a program read from outside when it is of this format and all its numbers are numbers.
    bool ApplyIfSuitable(CProgram& program);
    void ShowUnsuitable() const;

    CAEEnv* m_pEnv;
    CParamContainer* m_pContainer = nullptr;
    CParameterSet* m_pSet = nullptr;
    Texts m_texts;
    std::string m_extension;
    std::unique_ptr<CFileMgr> m_pFileMgr;
};
