/*
 * Passes the command line to RunProgram; if that returns, the status is 0.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { RunProgram(argc, argv); }
