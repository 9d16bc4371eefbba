// Whether the terminal answers as the xterm family does, for a terminal
// whose TERM this system's terminal database lacks (newer terminal
// emulators name themselves so): the terminal host writes its own
// sequences, which the xterm family and its followers all understand.
#pragma once
#include <string>

namespace termhost {

// The description played by when TERM is unknown but the terminal answers
// as an xterm does.
inline constexpr char kFallbackTerm[] = "xterm-256color";

// A reply to the primary device attributes request (ESC [ c) as the xterm
// family gives it: ESC [ ? followed by digits and ';', ending in 'c'.
// Anything before the reply (keys typed meanwhile) is allowed.
bool IsXtermAttributesReply(const std::string& bytes);

// Asks the terminal on inFd/outFd for its device attributes and waits up to
// timeoutMs for the reply (in raw mode, the terminal's modes put back
// after). True when the reply is the xterm family's.
bool TerminalAnswersLikeXterm(int inFd, int outFd, int timeoutMs);

// The one-line note said when the fallback is taken, and what to do when
// it cannot be.
std::string FallbackNote(const std::string& term);
std::string UnknownTermAdvice(const std::string& term);

}  // namespace termhost
