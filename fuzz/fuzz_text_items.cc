// The item reader on arbitrary bytes: the first byte picks the kinds of item to read. The same
// bytes are read from memory and from a file on disk, as the door reads its files (through the
// reader's buffer refills, the input being larger than the buffer); both readings must give the
// same items and failures, and every text item must read the same whole and in pieces.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "items/text_items.h"
#include "platform/file.h"
#include "scratch_dir.h"

namespace {

bool entered = fuzzref::enterScratchDirectory("vkarena-fuzz-items");

// Every item of the data as a line of text ("t:...", "n:..." or "end"/"fail:kind").
std::vector<std::string> readAll(vk::platform::File& file, uint8_t pattern, size_t rounds) {
  std::vector<std::string> out;
  try {
    for (size_t i = 0; i < rounds; ++i) {
      switch ((pattern >> (i % 4 * 2)) & 3) {
        case 0: out.push_back("t:" + vk::items::readTextItem(file, 1 << 20)); break;
        case 1: out.push_back("n:" + std::to_string(vk::items::readNumberItem(file, 16))); break;
        case 2: out.push_back("n:" + std::to_string(vk::items::readNumberItem(file, 32))); break;
        case 3: out.push_back(vk::items::onlyBlanksLeft(file) ? "blank-end" : "more"); break;
      }
    }
  } catch (const vk::Failure& f) {
    out.push_back("fail:" + std::to_string(static_cast<int>(f.kind())));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || !entered) return 0;
  uint8_t pattern = data[0];
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Several copies make an input larger than the reader's buffer.
  if (pattern & 0x80) bytes = bytes + bytes + bytes;
  size_t rounds = bytes.size() / 2 + 2;
  {
    std::ofstream out("items.txt", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto memory = vk::platform::File::fromBytes(bytes);
  auto onDisk = vk::platform::File::open("items.txt", vk::platform::OpenMode::read);
  if (readAll(memory, pattern, rounds) != readAll(onDisk, pattern, rounds)) __builtin_trap();
  onDisk.close();

  // Text items whole and in pieces of a few bytes: the same text, and the reader at the same
  // place after each item.
  auto whole = vk::platform::File::fromBytes(bytes);
  auto pieces = vk::platform::File::fromBytes(bytes);
  size_t pieceSize = 1 + pattern % 7;
  for (size_t i = 0; i < rounds; ++i) {
    std::string a, b, piece;
    bool failedA = false, failedB = false;
    try {
      a = vk::items::readTextItem(whole, 1 << 20);
    } catch (const vk::Failure&) {
      failedA = true;
    }
    try {
      vk::items::ItemPieces state;
      while (vk::items::readTextItemPiece(pieces, state, piece, pieceSize)) {
        if (piece.size() > pieceSize) __builtin_trap();
        b += piece;
      }
      b += piece;
    } catch (const vk::Failure&) {
      failedB = true;
    }
    if (failedA != failedB || a != b) __builtin_trap();
    if (failedA) break;
  }
  return 0;
}
