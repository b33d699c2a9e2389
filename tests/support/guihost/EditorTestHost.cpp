/*
 * Drives one plug-in instance from two threads: the editor calls are dispatched on the caller's
 * thread, while RenderLoop sends parameters and renders blocks on m_audio. The two share m_plugin
 * and the atomics m_rendering, which ends the loop, and m_blocks.
 */
#include "tests/support/guihost/EditorTestHost.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace guihost
{
EditorTestHost::EditorTestHost(vsthost::PluginLibrary& library)
{
    vsthost::HostOptions options;
    options.blockSize = 256;
    m_plugin = vsthost::HostedPlugin::Create(library, options, m_error);
}

EditorTestHost::~EditorTestHost()
{
    // The thread must be joined before the members go, as it uses m_plugin.
    StopAudio();
}

bool EditorTestHost::GetRect(vst::ERect& rect)
{
    vst::ERect* answer = nullptr;
    if (m_plugin->Dispatch(vst::effEditGetRect, 0, 0, &answer) == 0 || answer == nullptr)
        return false;
    // Copied out, as the answer points to a rectangle the plug-in owns.
    rect = *answer;
    return true;
}

vst::intptr EditorTestHost::Open(unsigned long window)
{
    return m_plugin->Dispatch(vst::effEditOpen, 0, 0,
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)));
}

void EditorTestHost::Close()
{
    m_plugin->Dispatch(vst::effEditClose);
}

void EditorTestHost::Idle()
{
    m_plugin->Dispatch(vst::effEditIdle);
}

void EditorTestHost::IdleFor(int milliseconds)
{
    // The time is checked before each call, so 30 ms gives calls at about 0 and 20 ms and a return
    // near 40.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdlePeriodMs));
    }
}

void EditorTestHost::StartAudio(int automatedParameter)
{
    // A second start while audio runs does nothing, and its parameter is ignored.
    if (m_rendering.exchange(true))
        return;
    m_audio = std::thread(&EditorTestHost::RenderLoop, this, automatedParameter);
}

void EditorTestHost::StopAudio()
{
    m_rendering = false;
    if (m_audio.joinable())
        m_audio.join();
}

void EditorTestHost::RenderLoop(int automatedParameter)
{
    const int frames = m_plugin->Options().blockSize;
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)), silence(left);
    float* inputs[] = {silence.data(), silence.data()};
    float* outputs[] = {left.data(), right.data()};
    // One note-on for key 60, sent once and never released here.
    m_plugin->SendMidi({{0, 0x90, 60, 100}});
    while (m_rendering.load())
    {
        // Steps through 0.00 to 0.99 and starts again: block 250 sets 0.5.
        if (automatedParameter >= 0)
            m_plugin->SetParameter(automatedParameter, static_cast<float>(m_blocks.load() % 100) / 100.0f);
        m_plugin->ProcessBlock(inputs, outputs, frames);
        ++m_blocks;
        // About real time at 44.1 kHz, so the editor's thread gets its share of the machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
} // namespace guihost
