#pragma once
// The plug-in's wxWidgets application objects. The plug-in never runs an event loop of its own: all work
// happens inside host calls and wxWidgets timers on the host's GUI thread.
//
// vmPlugInWxApp is the GUI application, used when a display is reachable. vmPlugInConsoleApp stands in on
// headless machines so the engine's files, streams and paths still work; no editor is offered then.

#include <wx/app.h>

class vmPlugInWxApp : public wxApp
{
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

class vmPlugInConsoleApp : public wxAppConsole
{
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};
