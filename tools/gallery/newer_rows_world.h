#pragma once

#include <QString>

// The own account of the newer rows' scenes.
inline const QString kGalleryOwnUuid = QStringLiteral("gallery-own-uuid");

// What the newer rows read besides their messages: the repository, a friend with a remark (Alan) and the own
// account. Defined in newer_rows_shots.cpp.
void installNewerRowsWorld();
// Forgets the friend and the own account again.
void leaveNewerRowsWorld();
