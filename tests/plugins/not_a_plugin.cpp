// A shared library named like a plug-in that describes no acquire entry.
extern "C" __attribute__((visibility("default"))) int NotAnAcquireEntry() { return 1; }
