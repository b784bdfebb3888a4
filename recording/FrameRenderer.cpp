// The frame renderer. A pass takes one whole chunk and its columns at p = 0, ColumnStep, ...
// inside it; the next chunk starts again at its own p = 0. A short read (end of file or read
// error) ends the loop after its pass; if that pass completed the frame, the last columns come
// from the stale bytes that the short read did not overwrite.
//
// A frame larger than the stream's buffer has its chunks read several at a time, straight into
// one buffer of the call, up to the passes the frame still needs: one read where the chunked
// reading made one per chunk, with the same bytes in every chunk (the stale rest of a short one
// included), the same end-of-file indicator, and the stream left at the same place. A smaller
// frame is read a chunk at a time.
#include "recording/FrameRenderer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "recording/FrameColumns.h"
#include "recording/RecordingFormat.h"

namespace recording {

void DrawFrameBorder(FrameCanvas& canvas, const ViewerState& state) {
  canvas.DrawPolyline(state.Border);
}

bool RenderFrame(ViewerState& state, FrameCanvas& canvas, int32_t ReadChunk, AfterDraw afterDraw) {
  assert(state.File != nullptr);
  assert(ReadChunk > 0 && ReadChunk <= MaxReadChunk && ReadChunk % 2 == 0);
  assert(state.ColumnStep > 0 && state.ColumnStep % 2 == 0);

  const auto step = static_cast<std::size_t>(state.ColumnStep);
  const auto chunkSize = static_cast<std::size_t>(ReadChunk);
  // The divisions below are done in 32 bits, which are enough for them: a 64-bit division takes
  // several times as long, and a one-chunk frame is short enough for that to show.
  const auto step32 = static_cast<uint32_t>(state.ColumnStep);
  const auto chunk32 = static_cast<uint32_t>(ReadChunk);
  const auto columnsPerPass = static_cast<int32_t>((chunk32 + step32 - 1) / step32);  // p = 0, step, ... < ReadChunk
  // The passes of a whole frame, known before the first read: the reads never go past them, so
  // the stream ends where the chunked reading leaves it.
  const int32_t passesPerFrame = (FrameColumns + columnsPerPass - 1) / columnsPerPass;
  // Several chunks are read at once only for a frame larger than the stream's buffer: stdio
  // reads most of such a read straight into the call's buffer, one copy instead of two. A frame
  // the stream's buffer holds is copied out of it either way, and a chunk at a time keeps each
  // copy in the processor's nearest cache while its columns are computed (at ColumnStep 20,
  // two chunks a frame, that is the faster way).
  const bool severalPerRead = static_cast<std::size_t>(passesPerFrame) * chunkSize > StreamBufferSize;
  const auto chunksPerRead = severalPerRead ? static_cast<int32_t>(static_cast<uint32_t>(ReadBlockSize) / chunk32) : 1;

  // The call's read buffer; never zero-filled as a whole: only what a short read leaves
  // unwritten is ever read without having been read into first, and that is set below. On a
  // page boundary, as the stream's buffer is: the copies between them are then equally fast in
  // every run, where the stack's place (which changes from one start of a program to the next)
  // otherwise made them up to a tenth slower or faster.
  alignas(StreamBufferAlignment) std::array<unsigned char, ReadBlockSize> block;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  unsigned char* const chunks = block.data();
  // FramePoints: storage for its points, not initialised either (zeroing its 5 KB took a tenth
  // of RenderFrame's own time in a one-chunk frame); every point drawn is made first.
  alignas(Point) std::array<std::byte, sizeof(Point) * FramePointsCapacity> pointStorage;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  Point* const FramePoints = reinterpret_cast<Point*>(pointStorage.data());
  const ColumnCode columnCode = FastestColumnCode();

  state.FrameDrawn = false;
  int32_t column = 0;
  int32_t passesDone = 0;
  int32_t previousLastChunk = -1;  // where the last chunk of the previous read lies; -1 before the first
  bool streamEnded = std::feof(state.File) != 0 || std::ferror(state.File) != 0;
  while (!streamEnded && !state.FrameDrawn) {
    const int32_t passes = std::min(chunksPerRead, passesPerFrame - passesDone);
    const std::size_t wanted = static_cast<std::size_t>(passes) * chunkSize;
    const std::size_t got = std::fread(chunks, 1, wanted, state.File);
    int32_t performed = passes;
    if (got < wanted) {
      // The pass whose own read came back short (or empty) is the last. What it did not read
      // keeps the bytes of the chunk read before it in this call, or zeros.
      streamEnded = true;
      const std::size_t shortChunk = got / chunkSize;
      const std::size_t read = got % chunkSize;
      unsigned char* const rest = chunks + shortChunk * chunkSize + read;
      if (shortChunk > 0) {
        std::memcpy(rest, rest - chunkSize, chunkSize - read);
      } else if (previousLastChunk > 0) {
        std::memcpy(rest, chunks + static_cast<std::size_t>(previousLastChunk) * chunkSize + read, chunkSize - read);
      } else if (previousLastChunk < 0) {
        std::memset(rest, 0, chunkSize - read);
      }  // previousLastChunk == 0: the bytes past the short read are that chunk's already
      performed = static_cast<int32_t>(shortChunk) + 1;
    }
    previousLastChunk = passes - 1;
    passesDone += performed;

    for (int32_t pass = 0; pass < performed && !state.FrameDrawn; ++pass) {
      // Columns past the 576th are neither stored nor drawn, so only the pass's columns up to
      // the 576th are computed (at ColumnStep 2 a chunk holds 4,401 columns); all are counted.
      const int32_t computed = std::min(columnsPerPass, FrameColumns - column);
      const unsigned char* sample = chunks + static_cast<std::size_t>(pass) * chunkSize;
      Point* point = FramePoints + column;
      ComputeColumns(columnCode, sample, step, computed, point, state.PlotLeft + column, state);
      column += columnsPerPass;
      if (column >= FrameColumns) {
        column = 0;
        canvas.ClearPaintBox();
        DrawFrameBorder(canvas, state);
        canvas.DrawPolyline(std::span<const Point>(FramePoints, FrameColumns));
        afterDraw();
        state.FrameDrawn = true;
      }
    }
  }
  return state.FrameDrawn;
}

}  // namespace recording
