#include "tools/qtr/ExportFormats.h"

#include <edflib.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "recording/RecordingFormat.h"
#include "recording/SafeWrite.h"
#include "tools/qtr/Input.h"

namespace qtr {
namespace {

using recording::WriteAll;

constexpr std::size_t BlockBytes = BlockWords * 2;

// errno as it was at a failure, kept across the clean-up calls that follow it.
class SavedErrno {
 public:
  void Save() {
    if (number_ == 0) number_ = errno;
  }
  // Sets errno back for WriteFileSafely and returns false, the writers' failure.
  bool Fail() const {
    errno = number_;
    return false;
  }

 private:
  int number_ = 0;
};

// --- WAV ---

// Turns each word, in place, into its PCM sample, little-endian: level x 8 - 32768 is the word
// with its three bits below the level cleared and its top bit flipped (offset binary to signed).
// Written as whole 16-bit values so that the compiler turns the loop into vector byte swaps.
void ToPcm(unsigned char* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto value = static_cast<uint16_t>((recording::SampleWordAt(words + 2 * i) & 0xFFF8) ^ 0x8000);  // now the sample's
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap16(value);
    std::memcpy(words + 2 * i, &value, 2);
  }
}

// --- EDF+ ---

constexpr int EdfLevelMax = 8191;
constexpr int EdfRecordDuration = 10000;  // in EDFlib's unit of 10 microseconds: 0.1 s
constexpr char EdfLabel[] = "Signal";
constexpr char EdfDimension[] = "level";
constexpr char EdfTransducer[] = "Quentral recording";

// The level of each word, as recording::SampleLevel computes it: the word divided by 8.
void ToLevels(const unsigned char* words, std::size_t count, short* levels) {
  for (std::size_t i = 0; i < count; ++i) {
    levels[i] = static_cast<short>(recording::SampleWordAt(words + 2 * i) >> 3);
  }
}

// Sets the signal and the header; false when EDFlib refuses any of it.
bool SetUpEdf(int handle, const std::string& title) {
  return edf_set_datarecord_duration(handle, EdfRecordDuration) == 0 &&
         edf_set_samplefrequency(handle, 0, EdfRecordSamples) == 0 &&  // samples per data record
         edf_set_digital_minimum(handle, 0, 0) == 0 && edf_set_digital_maximum(handle, 0, EdfLevelMax) == 0 &&
         edf_set_physical_minimum(handle, 0, 0) == 0 && edf_set_physical_maximum(handle, 0, EdfLevelMax) == 0 &&
         edf_set_label(handle, 0, EdfLabel) == 0 && edf_set_physical_dimension(handle, 0, EdfDimension) == 0 &&
         edf_set_transducer(handle, 0, EdfTransducer) == 0 &&
         // A recording holds no date: the date EDF+ uses for "unknown", so that the same
         // recording always gives the same file.
         edf_set_startdatetime(handle, 1985, 1, 1, 0, 0, 0) == 0 &&
         // The title as Latin-1, which EDFlib turns into the printable ASCII of an EDF header
         // (letters without their accents, other bytes as '.').
         edf_set_recording_additional(handle, title.c_str()) == 0;
}

// --- CSV ---

constexpr char CsvHeader[] = "seconds,level\n";
// The longest line: "24347.999977,8191\n" (the longest recording is 24,347 s).
constexpr std::size_t CsvLineMost = 18;
// Each piece of a line is copied with a fixed size, a little past its end; the next piece
// overwrites the excess.
constexpr std::size_t CsvSlack = 8;

// The text of every level followed by a newline, and the three-digit groups of the fraction,
// made once: a line is then a few copies of fixed size.
struct CsvTables {
  struct Level {
    std::array<char, 7> Text;
    unsigned char Size;
  };
  std::array<Level, 8192> Levels{};
  std::array<std::array<char, 4>, 1000> Digits{};  // three digits and one spare

  CsvTables() {
    for (int level = 0; level < 8192; ++level) {
      Level& entry = Levels[static_cast<std::size_t>(level)];
      char* end = std::to_chars(entry.Text.data(), entry.Text.data() + entry.Text.size(), level).ptr;
      *end++ = '\n';
      entry.Size = static_cast<unsigned char>(end - entry.Text.data());
    }
    for (int n = 0; n < 1000; ++n) {
      Digits[static_cast<std::size_t>(n)] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                                             static_cast<char>('0' + n % 10), '0'};
    }
  }
};

}  // namespace

WordSource::WordSource(int descriptor, int64_t dataStart, int64_t first, int64_t count, Progress& progress)
    : descriptor_(descriptor), dataStart_(dataStart), first_(first), count_(count), progress_(progress) {}

bool WordSource::ForEachBlock(const std::function<bool(unsigned char*, std::size_t)>& consume) {
  // Read ahead generously: the words are read once, from start to end.
  (void)::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<unsigned char> block(BlockBytes);
  int64_t done = 0;
  while (done < count_) {
    const auto words = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(BlockWords), count_ - done));
    const std::size_t bytes = words * 2;
    auto offset = static_cast<off_t>(dataStart_ + (first_ + done) * 2);
    for (std::size_t got = 0; got < bytes;) {
      const ssize_t n = ::pread(descriptor_, block.data() + got, bytes - got, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readError_ = n < 0 ? std::string("cannot be read: ") + std::strerror(errno) : "ended before its sample data did";
        return false;
      }
      got += static_cast<std::size_t>(n);
      offset += n;
    }
    if (!consume(block.data(), words)) return false;
    done += static_cast<int64_t>(words);
    progress_.Update(done);
  }
  return true;
}

bool WriteWav(const recording::NewFile& file, WordSource& source, const std::string& title, std::string& why) {
  SF_INFO info{};
  info.samplerate = SamplesPerSecond;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // libsndfile writes the header and the title; the descriptor stays WriteFileSafely's.
  SNDFILE* sound = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (sound == nullptr) {
    why = sf_strerror(nullptr);
    return false;
  }
  SavedErrno saved;
  bool ok = true;
  // The title as UTF-8, the text encoding of today's tools.
  const std::string utf8Title = Latin1ToUtf8(title);
  if (!utf8Title.empty() && sf_set_string(sound, SF_STR_TITLE, utf8Title.c_str()) != 0) {
    why = sf_strerror(sound);
    ok = false;
  }
  if (ok) {
    // The PCM is made here, in each block as it was read, and handed over raw: one system call
    // per block.
    ok = source.ForEachBlock([&](unsigned char* words, std::size_t count) {
      ToPcm(words, count);
      const auto bytes = static_cast<sf_count_t>(count * 2);
      if (sf_write_raw(sound, words, bytes) == bytes) return true;
      saved.Save();
      why = sf_strerror(sound);
      return false;
    });
  }
  // Closing writes the final header (the data's length).
  errno = 0;
  if (sf_close(sound) != 0 && ok) {
    saved.Save();
    why = "cannot complete the WAV header";
    ok = false;
  }
  return ok || saved.Fail();
}

bool WriteEdf(const recording::NewFile& file, WordSource& source, const std::string& title, std::string& why) {
  // EDFlib opens files by name: the file being written, through its reopening path.
  const std::string& path = file.ReopenPath();
  SavedErrno saved;
  errno = 0;
  const int handle = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, 1);
  if (handle < 0) {
    saved.Save();
    why = "EDFlib cannot create the file (error " + std::to_string(handle) + ")";
    return saved.Fail();
  }
  bool ok = SetUpEdf(handle, title);
  if (!ok) why = "EDFlib refuses the signal's settings";

  // The records: whole ones straight from each block, the last one filled up with its last level.
  std::vector<short> levels(BlockWords);
  int64_t records = 0;
  if (ok) {
    ok = source.ForEachBlock([&](unsigned char* words, std::size_t count) {
      ToLevels(words, count, levels.data());
      const std::size_t whole = (count + EdfRecordSamples - 1) / EdfRecordSamples * EdfRecordSamples;
      std::fill(levels.begin() + static_cast<std::ptrdiff_t>(count), levels.begin() + static_cast<std::ptrdiff_t>(whole),
                levels[count - 1]);
      for (std::size_t at = 0; at < whole; at += EdfRecordSamples) {
        errno = 0;
        if (edf_blockwrite_digital_short_samples(handle, levels.data() + at) != 0) {
          saved.Save();
          why = "EDFlib cannot write a data record";
          return false;
        }
        ++records;
      }
      return true;
    });
  }
  if (ok) {
    // Onsets are in EDFlib's unit of 100 microseconds: the end of the real data, rounded down.
    const int64_t count = source.Count();
    const long long onset = count * 10000 / SamplesPerSecond;
    const std::string end = "End of data: " + std::to_string(count) + " samples";
    if (edfwrite_annotation_utf8(handle, onset, -1, end.c_str()) != 0) {
      why = "EDFlib cannot write the annotation";
      ok = false;
    }
  }
  // Closing writes the header's number of records and the annotations.
  errno = 0;
  if (edfclose_file(handle) != 0 && ok) {
    saved.Save();
    why = "EDFlib cannot complete the file";
    ok = false;
  }
  if (!ok) return saved.Fail();

  // EDFlib does not report every failed write (one at closing may go unseen): the file is read
  // back by EDFlib's reader, which checks that its size agrees with its header, and must hold
  // every record.
  auto header = std::make_unique<edf_hdr_struct>();
  errno = 0;
  const int opened = edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS);
  const bool complete = opened == 0 && header->datarecords_in_file == records && header->edfsignals == 1;
  if (opened == 0) edfclose_file(header->handle);
  if (complete) return true;
  // The file is short of what was written: for want of room, or the file-size limit.
  why = "the written file is incomplete";
  return saved.Fail();
}

bool WriteCsv(const recording::NewFile& file, WordSource& source, std::string& why) {
  static const CsvTables tables;
  const int descriptor = file.Descriptor();
  (void)why;  // every failure here has the system's reason
  if (!WriteAll(descriptor, CsvHeader, sizeof CsvHeader - 1)) return false;
  // The lines of one block at a time.
  std::unique_ptr<char[]> buffer(new char[BlockWords * CsvLineMost + CsvSlack]);
  SavedErrno saved;

  // The whole seconds of the time change once in 44,100 lines: their text ("12.") is kept.
  std::array<char, 8> secondsText{};
  std::size_t secondsSize = 0;
  uint64_t seconds = ~uint64_t{0};

  auto index = static_cast<uint64_t>(source.First());
  const bool ok = source.ForEachBlock([&](unsigned char* words, std::size_t count) {
    char* out = buffer.get();
    for (std::size_t i = 0; i < count; ++i, ++index) {
      // index / 44,100 s in whole microseconds, to the nearest: index x 10^6 / 44,100, whose
      // remainder is never exactly one half (the divisor 441 is odd).
      const uint64_t micro = (index * 20000 + 441) / 882;
      const uint64_t whole = micro / 1000000;
      const auto fraction = static_cast<unsigned>(micro % 1000000);
      if (whole != seconds) {
        seconds = whole;
        char* end = std::to_chars(secondsText.data(), secondsText.data() + secondsText.size() - 1, whole).ptr;
        *end++ = '.';
        secondsSize = static_cast<std::size_t>(end - secondsText.data());
      }
      std::memcpy(out, secondsText.data(), secondsText.size());
      out += secondsSize;
      std::memcpy(out, tables.Digits[fraction / 1000].data(), 4);
      std::memcpy(out + 3, tables.Digits[fraction % 1000].data(), 4);
      out[6] = ',';
      out += 7;
      const CsvTables::Level& level = tables.Levels[static_cast<std::size_t>(recording::SampleLevel(words[2 * i], words[2 * i + 1]))];
      std::memcpy(out, level.Text.data(), sizeof level);  // the text and its size byte: 8 bytes
      out += level.Size;
    }
    if (WriteAll(descriptor, buffer.get(), static_cast<std::size_t>(out - buffer.get()))) return true;
    saved.Save();
    return false;
  });
  return ok || saved.Fail();
}

}  // namespace qtr
