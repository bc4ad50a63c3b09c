// Guarded allocation: a request that the heap cannot meet releases the
// reserve block and ends the process with "Out of memory". Every
// allocation of the programs goes through operator new (standard
// containers, smart pointers), whose new-handler this installs.
#pragma once

// Holds a 1024-byte block from start-up, so that the report of an
// exhausted heap can still be written, and makes operator new fail with
// that report.
void init_reserve();

[[noreturn]] void out_of_memory();
