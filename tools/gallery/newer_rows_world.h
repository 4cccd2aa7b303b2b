#pragma once

#include "tools/gallery/gallery_scenes.h"

// What the newer rows read besides their messages: the repository, a friend with a remark (Alan) and the own
// account. Defined in newer_rows_shots.cpp.
void installNewerRowsWorld();
// Forgets the friend and the own account again.
void leaveNewerRowsWorld();
