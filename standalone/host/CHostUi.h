#pragma once
// Where the standalone program's boxes and choice dialogs go, and how work reaches the main thread. The
// program answers with the toolkit's modal dialogs (CHostWxDialogSink) and posts with the application's
// CallAfter; tests install a scripted sink and a queue they drain themselves, so no test hangs on a dialog.
//
// Boxes and dialogs only ever run on the main thread: the driver's thread posts its work (PostToMainThread);
// the MIDI inputs' callbacks only raise flags, which the MIDI system turns into boxes on the main thread.

#include "platform/audio/DriverPanel.h"

#include <functional>
#include <string>
#include <vector>

class CHostDialogSink
{
public:
    virtual ~CHostDialogSink() = default;
    // A modal box with an OK button and the error icon.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // A single-choice dialog; false when cancelled, else choice holds the chosen entry's index.
    virtual bool ChooseOne(const std::string& caption, const std::string& message,
                           const std::vector<std::string>& names, int preselected, int& choice) = 0;
    // A multiple-choice dialog; false when cancelled, else selected holds the chosen indices in list order.
    virtual bool ChooseMany(const std::string& caption, const std::string& message,
                            const std::vector<std::string>& names, std::vector<int>& selected) = 0;
    // An audio driver's control panel: its lines shown, those with choices changeable; false when
    // cancelled, else panel holds the values chosen.
    virtual bool EditDriverPanel(const std::string& caption, DriverPanel& panel) = 0;
};

namespace hostui
{
using Poster = std::function<void(std::function<void()>)>;

// Both default to null: boxes are then written to standard error, and posted work runs on the calling thread
// only when no poster is set (which only start-up and tests without a loop rely on).
void SetDialogSink(CHostDialogSink* sink);
CHostDialogSink* GetDialogSink();
void SetPoster(Poster poster);

// Main thread.
void ShowBox(const std::string& text, const std::string& caption);
// Any thread: the work runs on the main thread.
void PostToMainThread(std::function<void()> work);
} // namespace hostui
