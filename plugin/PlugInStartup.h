#pragma once
// Process-wide start-up of the plug-in module. The plug-in starts no GUI toolkit: the engine uses only
// wxWidgets' base library (files, streams, threads, logs), started at load under a console application, and
// the editor library replaces that by the GUI application at the first editor open, on the host's GUI thread.

enum class EToolkitState
{
    NotStarted, // the base library's start failed; instances still work without an editor
    Console,    // our console application runs the base library; the editor library replaces it
    HostOwned,  // the host is a wxWidgets program; its application is used and never ended by us
};

// Performs the start-up once per process; returns true.
bool DllProcessAttach();
// Undoes DllProcessAttach; returns true.
bool DllProcessDetach();

// True when the host declared itself a wxWidgets program through orvelKade_SetWxApp.
bool GetWxApp();
// Whether the host brought its own wxWidgets application, for the editor and the log.
EToolkitState GetToolkitState();
