/*
 * The process's entry point; run_program's result becomes the exit status.
 */
#include "run/driver.h"

int main(int argc, char** argv) { return kavlo::run_program(argc, argv); }
