// The formats of qtr export: the sample words of a recording read in large blocks, and written as
// WAV (libsndfile), EDF+ (EDFlib) or CSV. Each format carries every sample's level (0..8191, as
// recording::SampleLevel computes it) so that it can be recovered exactly:
//
// - WAV: mono, 44,100 Hz, 16-bit PCM; sample = level x 8 - 32768 (level = (sample + 32768) / 8).
//   That is the sample word with its three bits below the level cleared and read as signed
//   (offset binary to two's complement), so the level scale spans the whole PCM range.
// - EDF+: one signal at 44,100 Hz in data records of 0.1 s (4,410 samples); digital value =
//   level, with digital and physical minimum and maximum 0 and 8191, so the physical value is the
//   level too. A last partial record is filled up by repeating the last level; the annotation
//   "End of data: N samples" says how many samples are real.
// - CSV: "seconds,level", then one line per sample word: its time from the start of the
//   recording's sample data (index / 44,100, to the microsecond) and its level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "recording/SafeWrite.h"
#include "tools/qtr/Progress.h"

namespace qtr {

inline constexpr int32_t SamplesPerSecond = 44100;
inline constexpr int32_t EdfRecordSamples = 4410;  // one EDF data record: 0.1 s
// Sample words per read: whole EDF data records, about 256 KiB, so that a block read, converted
// and written stays in the processor's cache.
inline constexpr std::size_t BlockWords = std::size_t{EdfRecordSamples} * 30;

// The sample words [first, first + count) of a recording whose sample data starts at byte
// `dataStart`, read from `descriptor` in blocks of BlockWords.
class WordSource {
 public:
  WordSource(int descriptor, int64_t dataStart, int64_t first, int64_t count, Progress& progress);

  int64_t First() const { return first_; }  // the index of the first word from the data's start
  int64_t Count() const { return count_; }

  // Hands each block to `consume` (big-endian words, their number), which may change the block
  // in place: every block holds BlockWords words but the last. False when `consume` returns
  // false or a read fails.
  bool ForEachBlock(const std::function<bool(unsigned char* words, std::size_t count)>& consume);

  // After a failure of ForEachBlock: whether reading failed, and why.
  bool ReadFailed() const { return !readError_.empty(); }
  const std::string& ReadError() const { return readError_; }

 private:
  int descriptor_;
  int64_t dataStart_;
  int64_t first_;
  int64_t count_;
  Progress& progress_;
  std::string readError_;
};

// Each writes the words of `source` to `file` and returns false on failure, with errno set to
// the system's reason where there is one, or `why` (without errno) where a library gave only its
// own. `title` is the recording's title line as its Latin-1 bytes.
bool WriteWav(const recording::NewFile& file, WordSource& source, const std::string& title, std::string& why);
bool WriteEdf(const recording::NewFile& file, WordSource& source, const std::string& title, std::string& why);
bool WriteCsv(const recording::NewFile& file, WordSource& source, std::string& why);

}  // namespace qtr
