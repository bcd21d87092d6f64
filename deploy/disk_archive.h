// A disk's archive made from the package's one archive: the members it takes are copied with their
// compressed bytes as they are, so that each member takes on its disk exactly the bytes it was
// measured at, and nothing is compressed twice.
#pragma once

#include <QString>
#include <QStringList>

namespace zolva::deploy {

// Writes target with the members of source that names lists (by their stored names), in that
// order: under a temporary name beside it, renamed over target when whole. False, with why, when
// source cannot be read, lacks a member, or target cannot be written (no file is left then).
bool CopyArchiveMembers(const QString& source, const QStringList& names, const QString& target, QString* why);

}  // namespace zolva::deploy
