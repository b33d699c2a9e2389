#pragma once
// The bank of the program's engine in its state file ("Virmol Solo.fxb" in the user data directory).
//
// A file that cannot be read (cut short, damaged, not a bank, empty, unreadable) is never overwritten: it is
// renamed beside itself to "<name>.damaged-<YYYYMMDD-HHMMSS>" (then "-2", "-3", ... when that name is taken,
// so that an earlier kept file is never replaced), the user is told once in a box that names both files,
// and the program starts from the factory bank. Should the rename fail, the file stays and nothing is
// written over it. A file whose bank was read but not every program as written (a damaged program, one of a
// later version) would lose those programs at the next save: a copy of it as it was is kept beside it first,
// as "<name>.kept-<YYYYMMDD-HHMMSS>" (numbered the same way), and one box names both files; should the copy
// fail, nothing is written over the file. Writes replace the file atomically (CProgramFileIO: a temporary
// file renamed over it); a write that fails is reported in a box, once, and again only after a write has
// succeeded.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CProgramFileIO;

class CHostStateFile
{
public:
    static constexpr const char* kCaption = "Bank";

    // io reads and writes the engine's bank files (its identity and program count).
    CHostStateFile(CProgramFileIO& io, std::string path);

    const std::string& GetPath() const { return m_path; }
    // The bank chunk the file holds; false when there is no file, and when it cannot be read (it was then
    // set aside).
    bool Read(std::vector<unsigned char>& chunk);
    // The file's bank could not be applied: it is set aside as a damaged file would be.
    void SetAside();
    // The file's bank was applied, but not every program as written: a copy of the file is kept. detail
    // (may be empty) ends the box's text.
    void KeepCopy(const std::string& detail);
    bool Write(const void* chunk, std::int32_t size);

    // The first of "<path>.<kind>-<stamp>", "<path>.<kind>-<stamp>-2", ... that names nothing yet; empty
    // when all of them are taken.
    static std::string FreeNameBeside(const std::string& path, const std::string& kind,
                                      const std::string& stamp);

private:
    CProgramFileIO& m_io;
    std::string m_path;
    // Set when a damaged or partly read file could not be kept: it must not be written over.
    bool m_keepFile = false;
    bool m_writeFailureReported = false;
};
