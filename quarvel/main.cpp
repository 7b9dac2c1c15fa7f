#include "quarvel/quarvel.h"

int main(int argc, char** argv) { return quarvel::Main(argc, argv); }
