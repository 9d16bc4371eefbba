// The player's entry point and its outermost loop: start-up, the command
// line, the file lookup, the logo panel, the passes and the ending.
#pragma once

int PlayerMain();  // the program's exit code
