#pragma once
// The process-wide objects of the standalone program (settings, audio system, MIDI system, engine manager):
// created by the first GetInstance, deleted by DeleteInstance in the order the program's exit needs. Main
// thread only; ExistingInstance never creates, for code that runs while the program ends.

template <typename T> class CHostSingleton
{
public:
    static T* GetInstance()
    {
        if (s_pInstance == nullptr)
            s_pInstance = new T;
        return s_pInstance;
    }
    static T* ExistingInstance() { return s_pInstance; }
    static void DeleteInstance()
    {
        delete s_pInstance;
        s_pInstance = nullptr;
    }

private:
    static inline T* s_pInstance = nullptr;
};
