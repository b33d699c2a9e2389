#pragma once
// A host for the editor as Linux hosts run it: the plug-in loaded from its file, the editor opened in an X11
// window of ours, effEditIdle every ~20 ms from the thread that opened it, audio rendered on a thread of its
// own. The plug-in's calls back (automate, beginEdit, endEdit) are recorded by vsthost::HostedPlugin.

#include "tools/vsthost/VstHost.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace guihost
{
class EditorTestHost
{
public:
    static constexpr int kIdlePeriodMs = 20;

    // Creates one instance of the plug-in in library; check Plugin() for null.
    explicit EditorTestHost(vsthost::PluginLibrary& library);
    ~EditorTestHost();
    EditorTestHost(const EditorTestHost&) = delete;
    EditorTestHost& operator=(const EditorTestHost&) = delete;

    vsthost::HostedPlugin* Plugin() const { return m_plugin.get(); }
    const std::string& Error() const { return m_error; }

    // effEditGetRect: false when the plug-in gives no rectangle.
    bool GetRect(vst::ERect& rect);
    // effEditOpen with the X11 window; the answer.
    vst::intptr Open(unsigned long window);
    void Close();
    void Idle();
    // Calls effEditIdle every kIdlePeriodMs for the given time.
    void IdleFor(int milliseconds);

    // Renders blocks on a thread of its own until StopAudio (and automates parameter `automate` when >= 0).
    void StartAudio(int automatedParameter = -1);
    void StopAudio();
    long RenderedBlocks() const { return m_blocks.load(); }

private:
    void RenderLoop(int automatedParameter);

    std::unique_ptr<vsthost::HostedPlugin> m_plugin;
    std::string m_error;
    std::thread m_audio;
    std::atomic<bool> m_rendering{false};
    std::atomic<long> m_blocks{0};
};
} // namespace guihost
