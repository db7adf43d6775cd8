// The build's native-method table: the rows of every group of natives that
// this build runs with (the console build's differ), handed to the machine.
#pragma once

// Installs the table; start-up calls it before anything binds a native.
void installNativeTable();
