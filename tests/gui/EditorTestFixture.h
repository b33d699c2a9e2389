#pragma once
// An instance with its editor open in a frame of the test program (a wxWidgets host), and what the editor
// sends to the engine: the notes that reach the MIDI input's listeners in the next block, and the addresses
// the links hand to the desktop.

#include "engine/core/events/CMidiEventListener.h"
#include "engine/instance/CPlugIn.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/main/CPlugInWindow.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace guitest
{
class EditorTestFixture : public ::testing::Test
{
protected:
    EditorTestFixture() : m_plugIn(testsupport::MakePlugIn(true)), m_env(m_plugIn.get(), true)
    {
        m_env.GetLinkLauncher().SetLaunch(
            [this](const std::string& url)
            {
                m_launched.push_back(url);
                return true;
            });
        m_plugIn->GetMidi()->RegisterControllable(&m_receiver, CMidiEventListener::kRegisterNotes, 0);
    }
    ~EditorTestFixture() override
    {
        m_env.close();
        m_plugIn->GetMidi()->UnregisterControllable(&m_receiver, CMidiEventListener::kRegisterNotes);
    }

    void Open() { m_env.open(new CGuiPluginMainFrame(&m_env, nullptr, "host")); }
    CPlugInWindow* Main() { return static_cast<CPlugInWindow*>(m_env.GetMainWindow()); }
    // A click on a tab button.
    void Command(int id) { Main()->OnEvent(CGuiWindow::kLeftDownEvent, id, nullptr); }

    // One block: the editor's queued notes reach the listeners. What they heard, as "on 60 100" and
    // "off 60".
    std::vector<std::string> NotesOfNextBlock()
    {
        m_notes.clear();
        std::vector<float> left(512), right(512);
        float* outputs[2] = {left.data(), right.data()};
        m_plugIn->processReplacing(nullptr, outputs, 512);
        std::vector<std::string> notes;
        for (const std::string& line : m_notes)
        {
            int note = 0, velocity = 0;
            if (std::sscanf(line.c_str(), "n:on %d %d", &note, &velocity) == 2)
                notes.push_back("on " + std::to_string(note) + " " + std::to_string(velocity));
            else if (std::sscanf(line.c_str(), "n:off %d", &note) == 1)
                notes.push_back("off " + std::to_string(note));
        }
        return notes;
    }

    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    std::vector<std::string> m_launched;
    std::vector<std::string> m_notes;
    miditest::RecordingControllable m_receiver{m_notes, "n"};
};
} // namespace guitest
