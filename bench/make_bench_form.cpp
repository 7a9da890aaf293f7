// Writes the benchmark form (bench/bench_form.h) as a form file: the form
// the end-to-end benchmark loads.
#include <cstdio>
#include <fstream>

#include "bench/bench_form.h"
#include "model/form_file.h"
#include "model/program_state.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_form OUT.CKF\n");
    return 2;
  }
  bench::FillBenchForm();
  std::ofstream(argv[1], std::ios::binary) << FormFileBytes();
  return 0;
}
