// What the terminal costs a running command. One step of an export (a
// counter written into the options box and a poll of the keyboard) on the
// real terminal machine, writing to /dev/null, against the same step on
// the in-memory machine; and one full present of a screen whose every
// cell has changed.
//
//   build-bench/bin/terminal_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fake/fake_machine.h"
#include "platform/terminal/terminal_machine.h"

namespace {

using namespace vestrope::platform;

// The terminal machine on /dev/null, with a keyboard that never has a key.
struct NullTerminal {
  NullTerminal() {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    int fds[2];
    if (pipe(fds) != 0) return;
    input = fdopen(fds[0], "r");
    writeEnd = fds[1];
    output = std::fopen("/dev/null", "w");
    machine = makeTerminalMachine(output, input, "tmux-256color");
  }
  ~NullTerminal() {
    machine.reset();
    close(writeEnd);
    std::fclose(input);
    std::fclose(output);
  }
  std::FILE* input = nullptr;
  std::FILE* output = nullptr;
  int writeEnd = -1;
  std::unique_ptr<Machine> machine;
};

void exportStep(Machine& machine, long& count) {
  Screen& screen = machine.screen();
  screen.setAttribute(0x1E);
  screen.moveCursor(23, 60);
  screen.write(std::to_string(++count));
  benchmark::DoNotOptimize(machine.pollKey());
}

void BM_ExportStepInMemory(benchmark::State& state) {
  FakeMachine machine;
  long count = 0;
  for (auto _ : state) exportStep(machine, count);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExportStepInMemory);

void BM_ExportStepOnTheTerminal(benchmark::State& state) {
  NullTerminal terminal;
  if (!terminal.machine) {
    state.SkipWithError("no terminal");
    return;
  }
  long count = 0;
  for (auto _ : state) exportStep(*terminal.machine, count);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExportStepOnTheTerminal);

// The tone presents a changed screen before the bell, so it stands for a
// present here.
void BM_FullScreenPresent(benchmark::State& state) {
  NullTerminal terminal;
  if (!terminal.machine) {
    state.SkipWithError("no terminal");
    return;
  }
  Screen& screen = terminal.machine->screen();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (int row = 1; row <= Screen::kRows; ++row) {
      screen.moveCursor(row, 1);
      screen.setAttribute(static_cast<std::uint8_t>(row * 16 + round));
      std::string line(80, ' ');
      for (int column = 0; column < 80; ++column) {
        line[column] = static_cast<char>((row * 80 + column + round) & 0xFF);
      }
      screen.write(line);
    }
    state.ResumeTiming();
    terminal.machine->tone(800, 0);
  }
}
BENCHMARK(BM_FullScreenPresent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
