// Prints what the print tests check of a PDF the printers wrote: the page
// count, each page's size in points, and the colours of pixels of the
// first page's raster.
//   pdf_probe FILE [X Y]...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/win32/gdi/pdf_summary.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: pdf_probe FILE [X Y]...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pdf_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  PdfSummary pdf = summarisePdf(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  std::printf("pages %zu\n", pdf.pageSizes.size());
  for (size_t i = 0; i < pdf.pageSizes.size(); ++i) {
    std::printf("page %zu: %.2f x %.2f\n", i + 1, pdf.pageSizes[i].first, pdf.pageSizes[i].second);
  }
  if (!pdf.images.empty()) std::printf("raster %d x %d\n", pdf.images[0].width, pdf.images[0].height);
  for (int i = 2; i + 1 < argc; i += 2) {
    long colour = pdf.images.empty() ? -1 : pdf.images[0].pixel(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    std::printf("pixel %s %s: %06lx\n", argv[i], argv[i + 1], colour);
  }
  return 0;
}
