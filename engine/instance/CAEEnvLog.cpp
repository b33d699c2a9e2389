// CAEEnv: the log, two files per instance that a writer thread fills.

#include "engine/instance/CAEEnv.h"

#include "platform/os/FileClaim.h"

#include <ctime>

namespace
{
// Local date and time as the log header and footer show them.
void FormatNow(char* date, std::size_t dateSize, char* time, std::size_t timeSize)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    std::strftime(date, dateSize, "%x", &local);
    std::strftime(time, timeSize, "%X", &local);
}
} // namespace

// ---- Log -----------------------------------------------------------------------------------------------

FileClaim CAEEnv::OpenLogFile(const std::string& directory, const char* nameFormat, int number,
                              std::FILE*& pFile)
{
    char name[256];
    std::snprintf(name, sizeof(name), nameFormat, m_pDescriptor->m_productString.c_str(), number);
    // A file of the same number that no live instance writes (one of an earlier run) is overwritten.
    return OpenClaimedForWriting(directory + "/" + name, pFile);
}

void CAEEnv::WriteLogHeader(std::FILE* file)
{
    char date[64];
    char time[64];
    FormatNow(date, sizeof(date), time, sizeof(time));
    std::fprintf(file, "\n\nNEW LOG (id=%x, %d programs, %d parameters, %s, %s)\n",
                 static_cast<unsigned>(m_instanceNumber), m_pDescriptor->m_numPrograms,
                 m_pDescriptor->m_numParams, date, time);
}

void CAEEnv::WriteLogFooter(std::FILE* file)
{
    char date[64];
    char time[64];
    FormatNow(date, sizeof(date), time, sizeof(time));
    std::fprintf(file, "END LOG (id=%x, %s, %s)\n\n", static_cast<unsigned>(m_instanceNumber), date, time);
}

void CAEEnv::OpenLogFiles()
{
    ClaimLogFiles();
    if (m_pLogFile != nullptr)
        WriteLogHeader(m_pLogFile);
    if (m_pVstLogFile != nullptr)
        WriteLogHeader(m_pVstLogFile);
    if (m_pLogFile != nullptr || m_pVstLogFile != nullptr)
        m_logWriter.Start(m_pLogFile, m_pVstLogFile);
}

void CAEEnv::CloseLogFiles()
{
    m_logWriter.Stop(); // writes what is queued first
    for (std::FILE** file : {&m_pLogFile, &m_pVstLogFile})
    {
        if (*file == nullptr)
            continue;
        WriteLogFooter(*file);
        std::fclose(*file);
        *file = nullptr;
    }
}

namespace
{
// Initial-exec: in a module a host loads at run time, the default model would allocate this thread's block
// on its first call in, and a host's new audio thread makes that call from inside its first block.
VM_INITIAL_EXEC_TLS thread_local int t_realTimeCallDepth = 0;
} // namespace

CAEEnv::RealTimeCall::RealTimeCall()
{
    ++t_realTimeCallDepth;
}

CAEEnv::RealTimeCall::~RealTimeCall()
{
    --t_realTimeCallDepth;
}

bool CAEEnv::RealTimeCall::IsActive()
{
    return t_realTimeCallDepth > 0;
}

void CAEEnv::Log(const char* text, bool flush)
{
    m_logWriter.Push(text, CLogWriter::kLogFile, flush && !RealTimeCall::IsActive());
}

void CAEEnv::VstLog(const char* text)
{
    m_logWriter.Push(text, CLogWriter::kBothFiles, !RealTimeCall::IsActive());
}

void CAEEnv::FlushLog()
{
    m_logWriter.WaitUntilWritten();
}

void CAEEnv::LogV(bool flush, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    Log(line, flush);
}

void CAEEnv::VstLogF(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    VstLog(line);
}
