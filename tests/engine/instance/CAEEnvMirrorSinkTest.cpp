// An instance with a mirror sink reports each edit its editor makes, after making it; the notes and the
// record button go only to the sink. Without a sink (every instance but a mirror) nothing changes.

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// Turns each notification into one short text in a single list, so the order between different
// kinds of calls can be checked, not just their presence.
class RecordingSink : public CEditorMirrorSink
{
public:
    void OnValueStored(const CParameter& parameter, bool markDirty) override
    {
        // The suffix makes the flag part of the text: an expected "stored 7 dirty" is not met by
        // "stored 7".
        calls.push_back("stored " + std::to_string(parameter.GetId()) + (markDirty ? " dirty" : ""));
    }
    void OnEditorValue(const CParameter& parameter) override
    {
        // The value is read when the sink is called, so a report sent before the edit would show
        // the old number.
        calls.push_back("editor " + std::to_string(parameter.GetId()) + " at " +
                        std::to_string(parameter.GetValue()));
    }
    void OnMidiRequest(const CParameter& parameter, CModuleEnv::EMidiRequest request) override
    {
        // The request appears as its enum value: 1 for kToggleLearn, and 2 for what a reset sends.
        calls.push_back("midi " + std::to_string(parameter.GetId()) + " " +
                        std::to_string(static_cast<int>(request)));
    }
    void OnProgramSelected(int program) override { calls.push_back("program " + std::to_string(program)); }
    void OnChunkLoaded(const std::vector<std::uint8_t>& chunk, bool isPreset) override
    {
        // An empty chunk gets a suffix, so the expected "preset" is met just by a chunk with bytes
        // in it.
        calls.push_back(std::string(isPreset ? "preset" : "bank") + (chunk.empty() ? " empty" : ""));
    }
    void OnModuleDataLoaded(const CProgram&) override { calls.push_back("module data"); }
    void OnNote(bool on, int note, int velocity) override
    {
        calls.push_back(std::string(on ? "note on " : "note off ") + std::to_string(note) + " " +
                        std::to_string(velocity));
    }
    void OnRecorderToggle() override { calls.push_back("recorder"); }

    bool Has(const std::string& call) const
    {
        for (const std::string& made : calls)
            if (made == call)
                return true;
        return false;
    }

    std::vector<std::string> calls;
};

// A clipboard in memory; every dialog is cancelled.
class MemoryUi : public vmUiServices
{
public:
    void ShowMessage(const std::string&, const std::string&, int) override {}
    bool SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data) override
    {
        m_clipboard[format] = data;
        return true;
    }
    ClipboardRead GetClipboardData(const std::string& format, std::vector<std::uint8_t>& data) override
    {
        const auto found = m_clipboard.find(format);
        // Without an entry the caller's vector is left alone; the result code alone tells that
        // nothing was found.
        if (found == m_clipboard.end())
            return ClipboardRead::kNoData;
        data = found->second;
        return ClipboardRead::kOk;
    }
    bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, std::string&,
                    const std::string&) override
    {
        return false;
    }

private:
    std::map<std::string, std::vector<std::uint8_t>> m_clipboard;
};
} // namespace

TEST(CAEEnvMirrorSinkTest, EachEditOfTheMirrorsEditorReachesTheSinkAfterItIsMade)
{
    // One instance serves all the cases, so each starts from the state the previous one left. The
    // reset, for example, follows the case that moved the parameter off its default.
    const auto plugIn = testsupport::MakePlugIn();
    MemoryUi ui;
    plugIn->SetUiServices(&ui);
    CParameter* parameter = plugIn->GetParamContainerMgr()->GetAutomatableParameter(4);
    ASSERT_NE(parameter, nullptr);
    const int id = parameter->GetId();
    const std::string idText = std::to_string(id);
    // Picks an end of the range that differs from the default, so the edit is a real change. With
    // a default equal to the maximum it takes the minimum, otherwise the maximum.
    const float value = parameter->GetDefault() == parameter->GetMaximum() ? parameter->GetMinimum()
                                                                           : parameter->GetMaximum();
    std::string valueText = std::to_string(value);

    struct Case
    {
        const char* what;
        std::function<void(CPlugIn&)> edit;
        std::vector<std::string> expected; // in this order, others may come between
    };
    // The reset lists its MIDI request before the stored value. The end of a note is expected with
    // velocity 0, as SendNoteOff is given none.
    const Case cases[] = {
        {"a value",
         [&](CPlugIn& p) { p.SetParameterFromEditor(parameter, value); },
         {"stored " + idText + " dirty", "editor " + idText + " at " + valueText}},
        {"a reset",
         [&](CPlugIn& p) { p.ResetParameterFromEditor(parameter); },
         {"midi " + idText + " 2", "stored " + idText + " dirty",
          "editor " + idText + " at " + std::to_string(parameter->GetDefault())}},
        {"learning",
         [&](CPlugIn& p) { p.RequestMidiFromEditor(parameter, CModuleEnv::EMidiRequest::kToggleLearn); },
         {"midi " + idText + " 1"}},
        {"a text",
         [](CPlugIn& p) { p.GetDescriptionParameter()->SetText("words", true); },
         {"stored " + std::to_string(101) + " dirty"}},
        {"a program", [](CPlugIn& p) { p.setProgram(3); }, {"program 3"}},
        {"a preset pasted",
         [](CPlugIn& p)
         {
             // Copying fills the memory clipboard and reports nothing that is expected here; the
             // paste then loads those bytes and yields "preset".
             p.CopyProgramChunkToClipboard(true);
             p.PasteProgramChunkFromClipboard(true);
         },
         {"preset"}},
        {"module data",
         [](CPlugIn& p)
         {
             CProgram settings(p.GetParamContainerMgr(), 1, "Settings", 0, PAR_STORE_GLOBAL);
             // Takes over the current values first, so applying the settings afterwards brings
             // back what is already set.
             settings.ReadParameterValues();
             p.ApplyModuleData(settings);
         },
         {"module data"}},
        {"a note", [](CPlugIn& p) { p.GetMidi()->SendNoteOn(60, 100); }, {"note on 60 100"}},
        {"a note's end", [](CPlugIn& p) { p.GetMidi()->SendNoteOff(60); }, {"note off 60 0"}},
        {"the record button", [](CPlugIn& p) { p.ToggleRecording(); }, {"recorder"}},
    };
    for (const Case& c : cases)
    {
        RecordingSink sink;
        // The sink is a local of this round, so it is detached right after the edit, before it is
        // destroyed.
        plugIn->SetMirrorSink(&sink);
        c.edit(*plugIn);
        plugIn->SetMirrorSink(nullptr);
        // Walks the recorded calls once. For the reset it stops at the "midi" text, goes on from
        // there to "stored" and then to "editor"; calls in between are passed over.
        std::size_t at = 0;
        for (const std::string& call : c.expected)
        {
            while (at < sink.calls.size() && sink.calls[at] != call)
                ++at;
            // Reaching the end means the text was missing or came too early. The position stays
            // there, so the entries after it are reported too.
            EXPECT_LT(at, sink.calls.size()) << c.what << ": no \"" << call << "\" in order";
        }
    }
    EXPECT_FALSE(plugIn->GetRecorder().IsRecording()) << "a mirror started a recording of its own";
    // The clipboard was declared after the instance and is destroyed before it, so the instance
    // must let go of it here.
    plugIn->SetUiServices(nullptr);
}
