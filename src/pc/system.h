// The command line, the environment, the chain of exit handlers and the
// pseudo-random generator.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

class Memory;

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Exit handlers run in reverse order of installation when the program ends
// normally or through Halt (unless Halt was told to skip them).
using ExitHandler = std::function<void()>;

class System {
 public:
  // Lays the command line and environment into memory (the PSP's command
  // tail and an environment block) where a started program finds them.
  System(Memory& memory, std::vector<std::string> args, EnvironmentVariables environment);
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  int ParamCount() const { return static_cast<int>(args_.size()); }
  std::string ParamStr(int i) const;  // 1-based; "" outside the range

  std::string GetEnv(const std::string& name) const;  // "" when not set
  const EnvironmentVariables& Environment() const { return environment_; }

  int InstallExitHandler(ExitHandler handler);  // returns an id
  void RemoveExitHandler(int id);
  void RunExitHandlers();

  // Pseudo-random numbers, never seeded from the clock: the same sequence
  // in every run. Random(n) is uniform in 0 .. n-1.
  uint32_t Random(uint32_t n);
  void RandSeed(uint32_t seed) { seed_ = seed; }

 private:
  void LayCommandTail();
  void LayEnvironment();

  Memory& memory_;
  std::vector<std::string> args_;
  EnvironmentVariables environment_;
  std::vector<std::pair<int, ExitHandler>> exitHandlers_;
  int nextHandlerId_ = 1;
  uint32_t seed_ = 0;
};

}  // namespace pc
