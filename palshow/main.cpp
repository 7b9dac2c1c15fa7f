#include "palshow/palshow.h"
#include "pc/runtime.h"

int main(int argc, char** argv) { return rt::Run({"palshow", false, &ProgramMain}, argc, argv); }
