#include "plugins/scangate/support.h"

#include <sched.h>

#include <cstdlib>

// Blocks of the C heap: the data source manager's capability containers are
// of the same heap, so a container it made is freed here.
void* NewPtr(size_t size) { return calloc(1, size); }
void DisposPtr(void* block) { free(block); }
void DoYield(int) { sched_yield(); }
