// The columns of a frame: the sample words of one pass, `step` bytes apart, turned into the
// frame's points. Two codes compute the same points: a portable one, and one that takes eight
// columns at a time with AVX2 on processors that have it (the one RenderFrame uses there: at
// 20 bytes apart it computes a frame's columns in about two thirds of the time).
#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/ViewerState.h"

namespace recording {

enum class ColumnCode { Portable, Avx2 };

// Whether this processor (and this build) can run `code`.
bool ColumnCodeAvailable(ColumnCode code);

// The code RenderFrame uses: Avx2 where available, else Portable. Chosen once.
ColumnCode FastestColumnCode();

// Makes the points of `count` columns from `sample` on, `step` bytes apart (even, > 0), the first
// at x = `left`, in place at `point` (storage for `count` points, not read). The words are read
// two bytes at each column's place and nowhere else.
void ComputeColumns(ColumnCode code, const unsigned char* sample, std::size_t step, int32_t count, Point* point, int32_t left,
                    const ViewerState& state);

}  // namespace recording
