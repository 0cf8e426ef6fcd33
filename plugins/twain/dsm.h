// Our data source manager (plugins/twain/dsm.cpp), built as the library
// "TWAIN_32.so" that the Scangate plug-in loads at run time.
#pragma once

#include "plugins/twain/twain.h"

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                                                      TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                                                      TW_MEMREF data);

// For the tests: the state (2 loaded, 3 open, 4 source open, 5 enabled,
// 6 transfer ready, 7 transferring), and a return to state 2 that closes
// whatever is open.
int DsmState();
void DsmReset();
