// The run's own scratch files (the swap file, the disk touch's file) on the
// host: each lies where its DOS name leads, under that name with something
// unique to the run after it ("NAME.PID-RANDOM"), so that no second player
// and no other user can open the same file or foresee its name. It is made
// only afresh (never through a link, never over a file that is there) and
// readable by its owner alone; the ones that runs which died left behind are
// removed when a run first needs the name.
#pragma once
#include <string>
#include <sys/types.h>

namespace pc {

// base + "." + this process's id + "-" + random letters and digits.
std::string RunScratchName(const std::string& base);

// Whether `entry` (a file name) is a scratch name made of `base`, and if so
// the process id it names.
bool IsRunScratchName(const std::string& entry, const std::string& base, pid_t& pid);

// Creates hostPath afresh for reading and writing, mode 0600, never through
// a symbolic link nor over anything that is there: the descriptor, or -1
// with errno (EEXIST when a name is in the way).
int CreateScratchFile(const std::string& hostPath);

// Removes the scratch files of `base` in dir that belong to this user and
// name a process that is no longer there (regular files only).
void RemoveStaleScratch(const std::string& dir, const std::string& base);

}  // namespace pc
