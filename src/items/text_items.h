// Text item files: the character record, its pointer file and the screen files.
//
// Reading rules. A line ends at CR, with an LF right after it taken along; an LF anywhere else is
// ignored, and a byte 26 (Ctrl-Z) ends the data like the end of the file. Items are separated
// by commas or line ends; blanks and tabs before an item are skipped. A text item that starts
// with a double quote runs to the next double quote; any other runs to the next comma or line
// end and loses its trailing blanks. Bytes of code 0 are dropped from text items. A number item
// is the text up to the next blank, comma or line end, read as a decimal number with the
// fraction rounded half to even; an empty item is 0.
//
// Writing rules: every item on a line of its own, ended by CR LF; a text that would lose its
// outer blanks (one read from between double quotes) between double quotes again; a number as a
// minus sign or a blank, its digits and one blank. So whatever was read is read back the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace vk::items {

/// Longer text items are refused where they are read whole: no item of the door's files needs
/// more, and memory stays bounded whatever a file holds.
inline constexpr size_t kLongestItem = 64 * 1024;

/// The next item as text. Raises Failure(readPastEnd) when the data ends before an item begins,
/// Failure(tooLong) when the item is longer than `maxLength` bytes.
std::string readTextItem(platform::File& file, size_t maxLength = kLongestItem);

/// Where a text item read in pieces stands.
struct ItemPieces {
  bool begun = false;          // the item's first piece has been read
  bool quoted = false;         // it began with a double quote
  uint64_t heldBlanks = 0;     // blanks read but not handed out: trailing ones are dropped
};

/// The next piece of the text item `state` is reading (the next item, on a fresh state), in
/// `piece`: what readTextItem would give, cut where at most `inputBytes` of the file were read,
/// so that an item of any size costs no more memory than a piece. True when more of the item
/// follows; false when the item ended with this piece. Raises as readTextItem for a missing item.
bool readTextItemPiece(platform::File& file, ItemPieces& state, std::string& piece,
                       size_t inputBytes);

/// The next item as a number of `width` bits (16 or 32). Raises Failure(readPastEnd) as above,
/// Failure(overflow) when the value does not fit the width. Text that does not begin with a
/// number reads as 0.
int32_t readNumberItem(platform::File& file, int width);

/// True when nothing but ignored line feeds is left before the end of the file or a byte 26.
bool atEndOfData(platform::File& file);

/// Passes over blanks and tabs (which the next item would skip anyway) and tells whether the
/// data ends there: true for nothing but blanks, tabs and ignored line feeds left.
bool onlyBlanksLeft(platform::File& file);

/// Writes `text` and CR LF; between double quotes when it begins with a blank or a tab or ends
/// with a blank.
void writeTextItem(platform::File& file, std::string_view text);

/// Writes `value` as a minus sign or a blank, its digits, one blank and CR LF: 15 as " 15 ".
void writeNumberItem(platform::File& file, int32_t value);

}  // namespace vk::items
