// The two questions a program answers before the stand-in PC starts: a
// command line of exactly --help or --version.
#pragma once

// Prints the help text or the version line and returns the exit code (0, or 1
// when standard output cannot be written); -1 for any other command line,
// which the program takes as before.
int AnswerInfoRequest(int argc, char** argv, const char* name, const char* help);
