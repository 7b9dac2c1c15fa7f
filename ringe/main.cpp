#include "pc/runtime.h"
#include "ringe/ringe.h"

int main(int argc, char** argv) { return rt::Run({"ringe", true, &RingeMain}, argc, argv); }
