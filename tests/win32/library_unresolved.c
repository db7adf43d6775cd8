/* A library that needs a function no library defines: loading it fails on
   the undefined symbol (built as library_unresolved.dll). */
int ixoProbeMissing(void);

int ixoProbeCallsMissing(void) { return ixoProbeMissing(); }
