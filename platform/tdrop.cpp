/*
 * Reads one dropped file's name through a temporary buffer; a null drop or zero size gives an
 * empty string.
 */
#include "platform/tdrop.h"
#include <vector>

std::string TDropInfo::DragQueryFile(UINT index, UINT size) const
{
    if (!Drop || size == 0) return std::string();
    std::vector<char> buf(size, '\0');
    UINT n = ::DragQueryFileA(Drop, index, buf.data(), size);
    if (n >= size) n = size - 1;
    return std::string(buf.data(), n);
}
