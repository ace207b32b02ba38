// Hints to the kernel about how the program will use large blocks of memory.
#pragma once

#include <cstddef>

namespace kit {

// Asks for the whole 2 MiB pages inside [data, data + bytes) to be backed by huge pages
// when first touched. Fresh memory costs one page fault per 4 KiB page otherwise, which on
// some (virtual) machines makes filling tens of megabytes slower than computing them. Only
// memory not yet touched gains. Blocks under a few megabytes, and systems without huge
// pages, are left as they are; nothing changes for the block's contents or its owner.
void AdviseHugePages(void* data, size_t bytes);

}  // namespace kit
