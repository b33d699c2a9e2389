#pragma once
// The editor's boundary between the toolkit's Unicode strings and the engine's texts. Programs store their
// texts (names, notes) as Latin-1 bytes, one byte a character, and the engine keeps them so; the toolkit
// shows and edits Unicode. Every text that crosses between the two goes through these two functions, so
// that "Grüße" stays five bytes in a program and reads back the same.

#include <wx/string.h>

#include <string>

// Each byte is the Latin-1 character of that code.
wxString Latin1ToWx(const std::string& latin1);

// Each character of Latin-1 (codes below 256) becomes its byte; one that Latin-1 cannot hold (pasted from
// elsewhere) becomes kUnstorableCharacter, so the text keeps its length and shows where something was.
std::string WxToLatin1(const wxString& text);

constexpr char kUnstorableCharacter = '?';
