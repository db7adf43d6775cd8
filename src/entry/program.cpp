// The thin executable of each deliverable: it holds only the program entry
// and hands over to the library, the way a launcher calls its machine.
#include "entry/exports.h"

int main() { return IxoProgramEntry(); }
