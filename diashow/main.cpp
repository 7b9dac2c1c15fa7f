#include "diashow/diashow.h"
#include "pc/runtime.h"

int main(int argc, char** argv) { return rt::Run({"diashow", false, &DiashowMain}, argc, argv); }
