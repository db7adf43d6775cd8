#include "entry/exports.h"

int IxoMain(HINSTANCE, HINSTANCE, const char*, int, HMODULE, HMODULE) { return 0; }
int IxoMainW(HINSTANCE, HINSTANCE, const WCHAR*, int, HMODULE, HMODULE) { return 0; }
int IxoProgramEntry() { return 0; }
