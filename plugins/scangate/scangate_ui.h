// Scangate's own message boxes: its errors (title "Scangate") and its About
// box, over the host's window. Where no windowing application runs they are
// written to the standard error stream.
#pragma once

void ShowScangateError(void* parent, const char* title, const char* text);
void ShowScangateAbout(void* parent, const char* title, const char* text);
