// The services a plug-in takes from the environment that hosts it: blocks
// of memory and a moment for the environment to run.
#pragma once

#include <cstddef>

// A block of `size` bytes, or nullptr when there is none.
void* NewPtr(size_t size);
void DisposPtr(void* block);
// Lets the environment run while the plug-in waits.
void DoYield(int how);
