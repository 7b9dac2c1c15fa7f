// The ring emblem: five interlocked rings on a grey screen and the title.
#pragma once

void DrawRings();
void DrawTitle();
// The main flow: graphics on, emblem, title, one key.
void RingeMain();
