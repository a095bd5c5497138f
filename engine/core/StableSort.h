// StableSortInPlace: a stable insertion sort for the short lists sorted every frame (cameras by
// depth, canvases by order, the hits under a pointer). std::stable_sort takes a buffer from the
// heap at every call; this sorts in place, in O(n^2) moves, so keep it to lists of tens.
#pragma once

#include <algorithm>
#include <iterator>

namespace Engine {

template <class It, class Less>
void StableSortInPlace(It first, It last, Less less) {
    for (It it = first; it != last; ++it)
        std::rotate(std::upper_bound(first, it, *it, less), it, std::next(it));
}

}  // namespace Engine
