#include "common/text.h"

namespace vk::common {

std::string stripColourCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool skip = false;
  for (char c : text) {
    if (c == kColourCode) {
      skip = true;
    } else if (skip) {
      skip = false;
    } else {
      out += c;
    }
  }
  return out;
}

std::string centreText(std::string_view text) {
  long visible = static_cast<long>(stripColourCodes(text).size());
  long blanks = 39 - visible / 2;
  if (blanks < 0) blanks = 0;
  std::string out(static_cast<size_t>(blanks), ' ');
  out += text;
  return out;
}

std::string upperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view trimTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

namespace {

// Characters, not bytes: a UTF-8 continuation byte starts none.
size_t columnsOf(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The byte at which the first `columns` characters of `text` end.
size_t byteAtColumn(std::string_view text, size_t columns) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == columns) break;
  }
  return at;
}

// Where a long line's rest goes on: under the text after its label's gap, or its own indent.
size_t hangingIndent(std::string_view line, size_t width) {
  size_t indent = line.find_first_not_of(' ');
  if (indent == std::string_view::npos) return 0;
  size_t gap = line.find("  ", indent);
  size_t text = gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
  if (text != std::string_view::npos && columnsOf(line.substr(0, text)) <= width / 2) {
    return columnsOf(line.substr(0, text));
  }
  // An indent that leaves less than half the width goes: the rest starts at the margin.
  size_t own = columnsOf(line.substr(0, indent));
  return own <= width / 2 ? own : 0;
}

void wrapLine(std::string_view line, size_t width, std::string& out) {
  size_t indent = hangingIndent(line, width);
  std::string_view rest = line;
  bool first = true;
  while (columnsOf(rest) + (first ? 0 : indent) > width) {
    size_t room = width - (first ? 0 : indent);
    size_t end = byteAtColumn(rest, room);  // the first byte that does not fit
    // The last blank that fits, past the line's own indent; none: the word is cut.
    size_t blank = rest.rfind(' ', end);
    size_t keep = blank != std::string_view::npos && blank > rest.find_first_not_of(' ') ? blank : end;
    if (!first) out.append(indent, ' ');
    out += trimTrailingBlanks(rest.substr(0, keep));
    out += '\n';
    size_t next = rest.find_first_not_of(' ', keep);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next);
    first = false;
    if (rest.empty()) return;
  }
  if (!first) out.append(indent, ' ');
  out += rest;
  out += '\n';
}

}  // namespace

std::string wrapLines(std::string_view text, size_t width) {
  if (width < 2) return std::string(text);  // no room to break anything in
  std::string out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (columnsOf(line) <= width) {
      out += line;
      if (end != std::string_view::npos) out += '\n';
    } else {
      wrapLine(line, width, out);
      if (end == std::string_view::npos) out.pop_back();
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace vk::common
