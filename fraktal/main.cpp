#include "fraktal/fraktal.h"
#include "pc/runtime.h"

int main(int argc, char** argv) { return rt::Run({"fraktal", true, &ProgramMain}, argc, argv); }
