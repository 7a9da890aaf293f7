// Writes a benchmark form as a form file: the 125 x 200 benchmark form
// (bench/bench_form.h) that the end-to-end benchmark loads, or with
// "invoice" the invoice form of the fill benchmark (bench/invoice_form.h).
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench/bench_form.h"
#include "bench/invoice_form.h"
#include "model/form_file.h"
#include "model/program_state.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "invoice") != 0)) {
    std::fprintf(stderr, "usage: make_bench_form OUT.CKF [invoice]\n");
    return 2;
  }
  if (argc == 3)
    bench::FillInvoiceForm();
  else
    bench::FillBenchForm();
  std::ofstream(argv[1], std::ios::binary) << FormFileBytes();
  return 0;
}
