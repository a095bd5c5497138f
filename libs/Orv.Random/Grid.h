// A two-dimensional array stored row by row: what the calendar and chart layouts shuffle.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orv::Random {

template <class T>
class Grid {
  public:
    Grid() = default;
    Grid(std::size_t rows, std::size_t columns, const T& fill = T{})
        : rows_(rows), columns_(columns), cells_(rows * columns, fill) {}
    // Rows of equal length; a ragged list is refused.
    Grid(std::initializer_list<std::initializer_list<T>> rows) : rows_(rows.size()) {
        columns_ = rows_ ? rows.begin()->size() : 0;
        for (auto& row : rows) {
            if (row.size() != columns_)
                throw std::invalid_argument("Grid rows must all have the same length");
            cells_.insert(cells_.end(), row.begin(), row.end());
        }
    }

    std::size_t Rows() const { return rows_; }
    std::size_t Columns() const { return columns_; }
    std::size_t Size() const { return cells_.size(); }

    T& operator()(std::size_t row, std::size_t column) { return cells_.at(Index(row, column)); }
    const T& operator()(std::size_t row, std::size_t column) const { return cells_.at(Index(row, column)); }

    // The cells row by row (cell k is row k / Columns(), column k % Columns()).
    std::vector<T>& Cells() { return cells_; }
    const std::vector<T>& Cells() const { return cells_; }

    bool operator==(const Grid&) const = default;

  private:
    std::size_t Index(std::size_t row, std::size_t column) const {
        if (row >= rows_ || column >= columns_)
            throw std::out_of_range("Grid cell (" + std::to_string(row) + ", " + std::to_string(column) +
                                    ") is outside " + std::to_string(rows_) + " x " +
                                    std::to_string(columns_));
        return row * columns_ + column;
    }
    std::size_t rows_ = 0, columns_ = 0;
    std::vector<T> cells_;
};

}  // namespace Orv::Random
