#include "pc/runtime.h"
#include "unkraut/unkraut.h"

int main(int argc, char** argv) { return rt::Run({"unkraut", true, &ProgramMain}, argc, argv); }
