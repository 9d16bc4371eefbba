// The command line, the environment, the chain of exit handlers and the
// pseudo-random generator.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

int ParamCount();
std::string ParamStr(int i);  // 1-based; "" outside the range

std::string GetEnv(const std::string& name);  // "" when not set

// Exit handlers run in reverse order of installation when the program ends
// normally or through Halt (unless Halt was told to skip them).
using ExitHandler = std::function<void()>;
int InstallExitHandler(ExitHandler handler);  // returns an id
void RemoveExitHandler(int id);
void RunExitHandlers();

// Pseudo-random numbers, never seeded from the clock: the same sequence in
// every run. Random(n) is uniform in 0 .. n-1.
uint32_t Random(uint32_t n);
void RandSeed(uint32_t seed);

void InitSystem();

}  // namespace pc
