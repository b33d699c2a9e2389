#pragma once
// Base of a plug-in editor as a VST 2.4 host sees it: the effect reaches it through the editor opcodes of
// its dispatcher (rectangle, open, close, idle, keys, knob mode). The base answers "no editor behaviour";
// the editor environment overrides what it supports.
//
// Owned by the effect it is registered with (AudioEffect::setEditor); that effect deletes it. Called on the
// host's GUI thread. parentWindow is the host's native window handle.

#include "platform/vst/VstAbi.h"

class AudioEffect;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect) : m_pEffect(effect) {}
    virtual ~AEffEditor();
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return m_pEffect; }
    // Hands the host the editor's size; the base has none to give.
    virtual bool getRect(vst::ERect** rect);
    // Remembers the host's window; the base shows nothing in it, hence false.
    virtual bool open(void* parentWindow);
    virtual void close() { m_pSystemWindow = nullptr; }
    virtual bool isOpen() { return m_pSystemWindow != nullptr; }
    virtual void idle() {}
    // Key handlers answer true when they consumed the key.
    virtual bool onKeyDown(vst::VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onKeyUp(vst::VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(vst::int32 /*mode*/) { return false; }

protected:
    AudioEffect* m_pEffect;
    void* m_pSystemWindow = nullptr; // host window we live in; null while closed
};
