#pragma once

// Objects told when the host suspends and resumes the instance (effMainsChanged).
class CSuspendResumeListener
{
public:
    virtual ~CSuspendResumeListener() = default;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
};
