#pragma once
// What the plug-in and its editor library (Virmol.editor) agree on. The plug-in links no GUI library: at the
// first editor open it loads the editor library from its own folder and asks it for an editor. This header
// includes nothing of the GUI, so the plug-in may include it.

class AEffEditor;
class CPlugIn;

namespace editorlib
{
// File name of the editor library, beside the plug-in. Not "*.so": hosts that scan the plug-in folder for
// shared objects must not take it for a plug-in.
constexpr const char* kFileName = "Virmol.editor";
// The library's only export.
constexpr const char* kCreateSymbol = "virmolEditor_Create";
// Set in the environment (to anything) only by the X11 host tests: the editor then opens one floating window
// of its own at each open, since no control of the editor opens one yet.
constexpr const char* kTestFloatingWindowVariable = "VIRMOL_TEST_FLOATING_WINDOW";
// File name of the program that runs the editor in a process of its own, beside the plug-in, for hosts that
// cannot take the editor in theirs. No "*.so" either, for the same reason.
constexpr const char* kProcessFileName = "Virmol.editor-process";
// What the plug-in adds to the editor process's GLIBC_TUNABLES: its allocator asks the kernel for large
// pages, so that building its engine instance (tens of megabytes first written at once) takes a few hundred
// page faults instead of thousands. The process takes it out again at its start, for the programs it starts.
constexpr const char* kProcessMallocTunable = "glibc.malloc.hugetlb=1";
// Set in the environment only by the tests: the path of a program started instead of the editor process (a
// stand-in that speaks the link, or one that breaks it, to show how the plug-in meets it).
constexpr const char* kTestEditorProcessVariable = "VIRMOL_TEST_EDITOR_PROCESS";
// Room for the reason the editor could not be made.
constexpr int kReasonSize = 256;

// Starts the toolkit once per process on the calling thread (the host's GUI thread) and builds the editor of
// one instance; isWxHost tells that the host is a wxWidgets program whose application object serves;
// ownConsole that the application running now is the plug-in's console application, for the GUI application
// to replace. Returns null, with a one-line reason in reason, when the editor cannot be made (no display,
// toolkit start failed).
using CreateFunction = AEffEditor* (*)(CPlugIn* plugIn, int isWxHost, int ownConsole, char* reason,
                                       int reasonSize);
} // namespace editorlib
