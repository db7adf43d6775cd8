/* A library that the library and resource tests load with LoadLibraryW
   (built as library_probe.dll, with tests/fixtures/library_probe.ixo as its
   module resources). */
int ixoProbeAnswer(void) { return 42; }
