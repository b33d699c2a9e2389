#pragma once
// Whether this process can reach a graphical display at all. Headless machines (render servers, plug-in
// scanners, CI) have none; the editor is then not offered, but the engine still runs.

bool IsDisplayAvailable();
