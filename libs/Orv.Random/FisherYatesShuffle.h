// Shuffles that leave their input alone and return a shuffled copy, drawing from the generator
// the caller passes (Fisher-Yates from the end: for i = n-1 down to 1, swap a[i] with
// a[Next(0, i + 1)]). A sequence of n >= 2 elements costs exactly n - 1 draws, anything shorter
// none. A grid is shuffled as the row-by-row listing of its cells, so it gets the same
// permutation as the sequence shuffle of that listing from the same generator state.
#pragma once

#include <cstdint>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "libs/Orv.Random/Generator.h"
#include "libs/Orv.Random/Grid.h"

namespace Orv::Random {

namespace Detail {
template <class T>
struct IsGrid : std::false_type {};
template <class T>
struct IsGrid<Grid<T>> : std::true_type {};

template <class T>
void ShuffleInPlace(std::vector<T>& a, Generator& random) {
    for (std::size_t i = a.size(); i-- > 1;) {
        auto j = static_cast<std::size_t>(random.Next(0, static_cast<std::int32_t>(i + 1)));
        using std::swap;
        swap(a[i], a[j]);
    }
}
}  // namespace Detail

class FisherYatesShuffle {
  public:
    FisherYatesShuffle() = delete;

    template <std::ranges::input_range R>
    requires(!Detail::IsGrid<std::remove_cvref_t<R>>::value) static std::vector<
        std::ranges::range_value_t<R>> Shuffle(R&& collection, Generator& random) {
        std::vector<std::ranges::range_value_t<R>> a;
        for (auto&& element : collection) a.push_back(element);
        Detail::ShuffleInPlace(a, random);
        return a;
    }

    template <class T>
    static Grid<T> Shuffle(const Grid<T>& array, Generator& random) {
        Grid<T> copy = array;
        Detail::ShuffleInPlace(copy.Cells(), random);
        return copy;
    }
};

}  // namespace Orv::Random
