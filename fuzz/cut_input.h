// The fuzzers' input as the cutting ones read it: a byte that says how many of the bytes after it
// are the lengths of pieces (up to 15), the lengths, then the bytes to cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzref {

struct CutInput {
  const uint8_t* lengths = nullptr;
  size_t cuts = 0;
  std::string_view bytes;

  /// The pieces of `bytes` as the lengths give them (each at most what is left; a length the
  /// lengths do not give is `rest`), each handed to `piece`, until the bytes are used up or,
  /// with `rest` 0, the lengths are; then, with `rest` 0, what is left in one piece. Each length
  /// is taken modulo `wrap` where that is not 0.
  template <typename Piece>
  void inPieces(Piece piece, size_t rest = 0, size_t wrap = 0) const {
    size_t at = 0, c = 0;
    while (at < bytes.size()) {
      if (c >= cuts && rest == 0) break;
      size_t len = c < cuts ? (wrap ? lengths[c] % wrap : lengths[c]) : rest;
      ++c;
      len = len < bytes.size() - at ? len : bytes.size() - at;
      piece(bytes.substr(at, len), at + len);
      at += len;
    }
    if (rest == 0) piece(bytes.substr(at), bytes.size());
  }
};

/// The input from `data` (the first `skip` bytes left out): false when it is too short to hold
/// the lengths it names.
inline bool cutInput(const uint8_t* data, size_t size, CutInput& in, size_t skip = 0) {
  if (size <= skip) return false;
  in.cuts = data[skip] % 16;
  if (size < skip + 1 + in.cuts) return false;
  in.lengths = data + skip + 1;
  size_t from = skip + 1 + in.cuts;
  in.bytes = std::string_view(reinterpret_cast<const char*>(data) + from, size - from);
  return true;
}

}  // namespace fuzzref
