// The door binary on a node as a BBS sets it up: a directory with the screens, node.dat, a
// character record and a drop file; the caller on a pseudo-terminal line linked as COM2; the
// sysop's screen on a second pseudo-terminal. A scripted caller reads what arrives through an
// independent terminal emulator and answers it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace vk::testing {

enum class Drop { doorSys, chainTxt, dorinfo, door32, local };

/// How the caller's line reaches the door, as BBS packages hand it over.
enum class Via {
  comPort,       // a pseudo-terminal linked as COM2
  door32Socket,  // a socket handed down as descriptor 5, which a DOOR32.SYS names (telnet)
  stdioPty,      // --stdio on a pseudo-terminal
  stdioTcp,      // --stdio on the caller's TCP connection (telnet)
  connect,       // --connect to a listener of the test's, which is the BBS's bridge
  connectUnix,   // --connect to a Unix-domain socket the test listens on, by its path
};

/// Whether the line speaks telnet (255 goes out doubled).
bool telnetVia(Via via);

/// A record in the form the door writes it, with these hit points and reward total.
std::string sampleRecord(int hitPoints, long reward);

class DoorNode {
 public:
  /// A node with a drop file of `kind` for a caller at 38400 bit/s (none for local mode). It holds
  /// its own copy of all four screens, which win over any the machine has installed: the door
  /// under test is the one make builds, looking in the installation's share/vkarena, and what a
  /// test shows never depends on a door installed there. A test that takes a screen away sees
  /// the installed one where there is one, and so expects nothing of what is shown in its place.
  DoorNode(Drop kind, int hitPoints, long reward = 3000);
  /// The same in a directory that is not entered, for many nodes at once.
  DoorNode(Drop kind, int hitPoints, long reward, bool enterDirectory);

  /// Starts the door. With `lineIsControllingTty` the line is the door's controlling terminal.
  void start(bool lineIsControllingTty = false, const SpawnLimits& limits = {});
  ~DoorNode();

  Via via = Via::comPort;
  /// False: nobody reads the sysop's terminal, as a BBS package's unread pseudo-terminal.
  bool readSysopScreen = true;
  /// For Via::door32Socket: the BBS's own copy of the caller's socket, kept open as a BBS does.
  int bbsCopy = -1;

  TempDir dir;
  PtyPair line;
  /// The drop file's name and arguments as the door is started.
  std::vector<std::string> arguments;
  /// The drop file as the command line names it; empty: its bare name.
  std::string dropFileArgument;
  /// Where the door is started; empty: the node's directory.
  std::string startedIn;
  /// With a line on standard input and output: --stdio on the command line (false: the door must
  /// find the caller there by itself).
  bool stdioOption = true;
  PtyChild door;
  Drop kind;
  std::string recordBefore;

  // [SECTION] The caller's side
  /// Everything the caller has received so far.
  std::string received;
  /// Reads from the line (and keeps the sysop's screen drained) until `text` has arrived after
  /// the point last waited for; false when `millis` pass first. In local mode: until the sysop's
  /// screen shows `text` on one of its rows.
  bool waitFor(const std::string& text, int millis = 5000);
  /// Sends keys: from the caller, or in local mode from the sysop's keyboard.
  void press(const std::string& keys);
  /// The caller's screen as a terminal shows what arrived.
  std::unique_ptr<VtScreen> callerScreen() const;
  /// The sysop's terminal as it shows everything the door wrote to it so far (after the exit:
  /// the door's last screen, with the cursor on the line below it).
  std::unique_ptr<VtScreen> sysopScreen() const;
  /// Row `row` of the door's last screen on the sysop's terminal once the door has ended, found
  /// wherever what came after the end has scrolled it to (the screen drew nothing that scrolled
  /// before).
  std::string finalSysopRow(int row) const;
  /// The line the door wrote on standard error below its last screen once it had ended (what
  /// the sysop must read), empty when none.
  std::string sysopLastWord() const;

  // [SECTION] A whole game
  /// Plays through both arena screens: waits for the pause prompt, answers it, and waits until
  /// the arena is drawn.
  bool enterArena();
  /// One pass of the fight: sends the key and waits until the door has answered it (the hit
  /// points drawn, or a result screen begun). False when the fight ended.
  bool pass(char key);
  /// The same for a key of several bytes (an arrow key's sequence).
  bool pass(const std::string& key);
  /// Answers the pause prompts of the result screens until the door ends; its exit status.
  int finish();

  std::string record() const;

 private:
  void pump(int millis);
  /// In local mode: the sysop's terminal, fed as the door draws.
  VtScreen& liveScreen();
  /// Pumps until the door has drawn nothing for a moment (or `millis` pass).
  void settle(int millis = 2000);
  bool screenShows(const std::string& text);
  size_t mark_ = 0;
  std::unique_ptr<VtScreen> live_;
  size_t fed_ = 0;
};

/// Fights a node that is in the arena to a win: to the opponent, strikes until it falls, both
/// result prompts answered; true when the door ended with status 0 after the win.
bool winTheFight(DoorNode& node);
/// The whole game: both arena screens, then the fight won.
bool playToAWin(DoorNode& node);

}  // namespace vk::testing
