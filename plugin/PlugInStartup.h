#pragma once
// Process-wide start-up and shut-down of the plug-in module: wxWidgets is started once when the shared
// object is loaded and ended once when it is unloaded, under one lock.

enum class EToolkitState
{
    NotStarted,  // start-up failed; instances still work without an editor
    Gui,         // our own GUI application runs
    Console,     // no display: our own console application runs
    HostOwned,   // the host is a wxWidgets program; its application is used and never ended by us
};

// Performs the start-up once per process; returns true when a wxWidgets application object exists.
bool DllProcessAttach();
// Undoes DllProcessAttach; returns true.
bool DllProcessDetach();

// True when the host declared itself a wxWidgets program through orvelKade_SetWxApp.
bool GetWxApp();
// How the toolkit was started, for the editor and the log.
EToolkitState GetToolkitState();
