#include "platform/line/line_choice.h"

namespace vk::platform {

namespace {

// A whole number as a drop file may write one: blanks around it, a sign before it.
bool isWholeNumber(const std::string& text) {
  size_t from = text.find_first_not_of(" \t"), to = text.find_last_not_of(" \t");
  if (from == std::string::npos) return false;
  if (text[from] == '-' || text[from] == '+') ++from;
  if (from > to) return false;
  for (size_t i = from; i <= to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::string describe(const HandleLook& look) {
  switch (look.kind) {
    case HandleKind::notOpen: return {};
    case HandleKind::connectedTcpSocket: return "a connected TCP socket";
    case HandleKind::connectedStreamSocket: return "a connected stream socket";
    case HandleKind::unconnectedSocket: return "an unconnected socket";
    case HandleKind::listeningSocket: return "a listening socket";
    case HandleKind::datagramSocket: return "a datagram socket";
    case HandleKind::terminal: return look.name.empty() ? "a terminal" : "a terminal (" + look.name + ")";
    case HandleKind::console: return "the console";
    case HandleKind::serialDevice: return "a serial device";
    case HandleKind::nonTerminalDevice: return "a device that is no terminal";
    case HandleKind::nonSerialDevice: return "a device that is no serial device";
    case HandleKind::pipe: return "a pipe";
    case HandleKind::plainFile: return "a plain file";
    case HandleKind::directory: return "a directory";
    case HandleKind::other: return "something that is no line";
  }
  return {};
}

bool handleIsNoNumber(const LineChoice& choice) {
  return !choice.handleText.empty() && !isWholeNumber(choice.handleText);
}

std::string handedDownName(const LineChoice& choice, const std::string& word) {
  return word + " " + (handleIsNoNumber(choice) ? "\"" + choice.handleText + "\"" : std::to_string(choice.handle));
}

std::string standardStreamsNamed(const std::string& in, const std::string& out, bool one) {
  if (one && !in.empty()) return "standard input and output: " + in;
  return "standard input: " + (in.empty() ? std::string("closed") : in) +
         "; standard output: " + (out.empty() ? std::string("closed") : out);
}

bool isSocketPath(const std::string& address) { return address.find_first_of("/\\") != std::string::npos; }

bool splitAddress(const std::string& address, std::string& host, std::string& port) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon + 1 >= address.size()) return false;
  host = address.substr(0, colon);
  port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return !host.empty();
}

}  // namespace vk::platform
