#pragma once
// Where the recording's bytes go: a file (vmWavFileSink) or, in tests, anything that may fail on cue. The
// writer thread owns its sink from the start of a recording to its end and is its only user.

#include <cstddef>
#include <string>

#include <wx/file.h>

class vmWavSink
{
public:
    virtual ~vmWavSink() = default;

    // Appends the bytes at the current position. On failure `written` tells how many made it and GetError
    // why the rest did not.
    virtual bool Write(const void* data, std::size_t bytes, std::size_t& written) = 0;
    // Moves back to the start, where the header is rewritten at the end.
    virtual bool Rewind() = 0;
    // Releases the target; false when what was written may not all have reached it.
    virtual bool Close() = 0;
    // A recording that could not start: releases the target and removes what it left (a file that holds
    // not even a header). Sinks that leave nothing behind only close.
    virtual void Discard() { Close(); }
    virtual std::string GetError() const = 0;
};

class vmWavFileSink : public vmWavSink
{
public:
    // Creates the file or empties an existing one; false (with the reason in GetError) when it cannot.
    bool Open(const std::string& path);

    bool Write(const void* data, std::size_t bytes, std::size_t& written) override;
    bool Rewind() override;
    bool Close() override;
    // Removes the file only when it is a regular file: a device named as the target stays.
    void Discard() override;
    std::string GetError() const override { return m_error; }

private:
    bool Fail();

    wxFile m_file;
    std::string m_path;
    std::string m_error;
};
